// The locks, the list transaction and the precondition checks that all blocks stand on.
#include "mc_library/core/runtime/checks.h"
#include "mc_library/core/runtime/list_transaction.h"
#include "tests/support/mc_machine.h"

#include <thread>

namespace vrd7::mc {
namespace {

using namespace host;
using testing::ElementsAre;
using testing::IsEmpty;

// Runs the try-locks, parameter list transfers and input checks directly, without a whole block
// around them, except in the last test. The list tests share one machine, axis and ticket: a list
// is opened, filled and sent inside a controller call, then polled while the machine runs, and the
// drive's write log shows what really went out. The check tests bring axes into a known state
// first and then pass hand-built inputs.
TEST(KeyedLock, IsReleasedOnlyByItsHolderAndNeverGrantsNoTicket)
{
    KeyedLock lock;
    Ticket parked = Ticket::none;
    // Every pass uses up tickets of the same lock, so a ticket that came round to none would be
    // caught here.
    for (int grant = 0; grant < 600; ++grant) {
        Ticket holder = Ticket::none;
        ASSERT_TRUE(lock.take(holder));
        ASSERT_NE(holder, Ticket::none);
        // The lock is held, so take must fail, and none must not pass as the holder's ticket. All
        // three calls run only because each gives false.
        ASSERT_FALSE(lock.take(parked) || lock.retake(parked) || lock.release(parked));
        Ticket stale = holder;
        // Retaking puts a new ticket into holder, so the copy made before it no longer opens the
        // lock.
        ASSERT_TRUE(lock.retake(holder));
        ASSERT_FALSE(lock.release(stale));
        ASSERT_TRUE(lock.release(holder));
        ASSERT_FALSE(lock.isHeld() || lock.release(holder));
    }
}

TEST(KeyedLock, DoesNotObeyAHolderThatWasCutOff)
{
    KeyedLock lock;
    Ticket old = Ticket::none;
    Ticket next = Ticket::none;
    lock.take(old);
    // The lock is freed without its ticket. The late release by the old holder must then not open
    // it under the new one.
    lock.breakOpen();
    EXPECT_TRUE(lock.take(next));
    EXPECT_FALSE(lock.release(old));
    EXPECT_TRUE(lock.isHeld());
}

TEST(TryLocks, ExcludeRealThreads)
{
    constexpr int rounds = 20000;
    PlainLock plain;
    KeyedLock keyed;
    // Plain ints on purpose: if a lock let both threads in, increments could be lost and the sum
    // would fall short of 40000.
    int underPlain = 0;
    int underKeyed = 0;
    const auto work = [&] {
        // The round counts only when the lock was taken, so a failed try is repeated. The guard
        // ends with the if, before the yield, which gives the other thread its chance.
        for (int round = 0; round < rounds; std::this_thread::yield()) {
            if (const LockGuard guard{plain}) {
                ++underPlain;
                ++round;
            }
        }
        Ticket ticket = Ticket::none;
        for (int round = 0; round < rounds; std::this_thread::yield()) {
            if (keyed.take(ticket)) {
                ++underKeyed;
                ++round;
                keyed.release(ticket);
            }
        }
    };
    std::thread other{work};
    work();
    // The join has to come before the counters are read, as it makes the other thread's last
    // increments visible here.
    other.join();
    EXPECT_EQ(std::pair(underPlain, underKeyed), std::pair(2 * rounds, 2 * rounds));
}

struct ListTest : testing::Test {
    // Fills and sends a list as a block would, and waits for its end.
    ListOutcome transfer(const std::function<void(ListBuilder&)>& fill, ListOptions options = {})
    {
        machine.drive().clearLog();
        EXPECT_TRUE(send(fill, options));
        ListOutcome outcome = ListOutcome::pending;
        machine.runUntil([&] { return (outcome = pollList(axis, ticket)) != ListOutcome::pending; });
        // Checked after each transfer, so a failed list must give back its locks just as a
        // finished one does.
        EXPECT_THAT(heldLocks(axis.user()), IsEmpty());
        return outcome;
    }

    // False means either that the transaction did not open, in which case fill never ran, or that
    // the list was not sent.
    bool send(const std::function<void(ListBuilder&)>& fill, ListOptions options = {})
    {
        bool sent = false;
        machine.controller().callAs(1, [&] {
            if (ListTransaction list{axis, ticket}) {
                fill(list);
                sent = list.send(FbId::halt, options);
            }
        });
        return sent;
    }

    // Must stay ahead of axis, whose initialiser uses it.
    McMachine machine;
    AxisView axis = recordOf(machine.initialisedAxis());
    Ticket ticket = Ticket::none;
};

TEST_F(ListTest, SendsWhatHasChangedOrIsUnknownOrIsForced)
{
    f32 speed = 5;
    // Has no known value yet, so the first entry for it counts as changed whatever is wanted.
    Shadow<u8> direction;
    u8 wanted = 255;
    const auto fill = [&](ListBuilder& list) {
        list.addChanged(ParId::moveSpeedPos, 7.0F, speed);
        list.addChanged(ParId::periodDirection, wanted, direction);
    };
    // With keepShadows the values are sent but not noted: speed stays 5, so the next transfer
    // sends 7 again.
    EXPECT_EQ(transfer(fill, {.keepShadows = true}), ListOutcome::done);
    EXPECT_THAT(machine.drive().writes(),
                ElementsAre(write(ParId::moveSpeedPos, 7), write(ParId::periodDirection, 255)));
    EXPECT_EQ(speed, 5);

    wanted = 1;
    EXPECT_EQ(transfer(fill), ListOutcome::done);
    EXPECT_EQ(machine.drive().writes().size(), 2U);
    // The transfer before noted 7 and 1, so nothing differs any more and the list writes nothing.
    EXPECT_EQ(transfer(fill), ListOutcome::done);
    EXPECT_THAT(machine.drive().writes(), IsEmpty());

    transfer([&](ListBuilder& list) { list.addForced(ParId::moveSpeedPos, 7.0F, speed); });
    EXPECT_THAT(machine.drive().writes(), ElementsAre(write(ParId::moveSpeedPos, 7)));

    // An entry without a shadow must not write through the one that its place last had.
    transfer([&](ListBuilder& list) {
        list.add(ParId::moveSpeedPos, 9.0F);
        list.addForced(ParId::periodDirection, u8{1}, direction);
    });
    EXPECT_EQ(speed, 7);
}

TEST_F(ListTest, Reads)
{
    machine.drive().setValue(ParId::joltTime, 0.25);
    f32 value = 0;
    // The value arrives through the pointer while the list is polled, so the target has to outlive
    // the transfer.
    EXPECT_EQ(transfer([&](ListBuilder& list) { list.addRead(ParId::joltTime, &value); }), ListOutcome::done);
    EXPECT_EQ(value, 0.25F);
}

TEST_F(ListTest, FailsAsAWholeWhenItDoesNotFit)
{
    const auto entries = [](int count) {
        return [count](ListBuilder& list) {
            for (int index = 0; index < count; ++index)
                list.add(ParId::moveSpeedPos, 1.0F);
        };
    };
    // Sending still succeeds for 131 entries; the failure shows only in the polled outcome, and
    // not even the first 130 are written.
    EXPECT_EQ(transfer(entries(131)), ListOutcome::failed);
    EXPECT_THAT(machine.drive().writes(), IsEmpty());
    EXPECT_EQ(transfer(entries(130)), ListOutcome::done);
    EXPECT_EQ(machine.drive().writes().size(), 130U);
}

TEST_F(ListTest, WaitsWithoutHoldingAnythingForWhateverIsInItsWay)
{
    const auto fill = [](ListBuilder& list) { list.add(ParId::moveSpeedPos, 1.0F); };
    {
        // The inner scope frees this lock again, so that the next refusal can only come from the
        // setup lock.
        const LockGuard record{axis->lockMcObj};
        EXPECT_FALSE(send(fill));
    }
    Ticket setup = Ticket::none;
    axis->setup_sema.take(setup);
    EXPECT_FALSE(send(fill));
    axis->setup_sema.release(setup);

    axis->nc_obj->obj_flags = nc_obj_head::reservedAgainstLibrary;
    EXPECT_FALSE(send(fill));
    axis->nc_obj->obj_flags = 0;
    EXPECT_THAT(heldLocks(axis.user()), IsEmpty());

    // A list whose block has given up is still under way.
    EXPECT_TRUE(send(fill));
    releaseParList(axis, ticket);
    EXPECT_FALSE(send(fill));
    // Gives the abandoned list time to end, after which the same ticket can be used for a new one.
    machine.runCycles(10);
    EXPECT_TRUE(send(fill));
}

TEST(Checks, GiveTheFirstErrorOfASingleAxis)
{
    McMachine machine{{.drives = {{.axes = {{.name = "Axis"}, {.name = "Virtual", .type = ncV_AXIS}}}}}};
    machine.start();
    const AxisRef real = &machine.axis("Axis");
    const AxisRef virtualAxis = &machine.axis("Virtual");
    const auto errorOn = [](AxisRef axis, Check flags) {
        // in_b differs from its latched value, which is left at its default, while in_a and in_c
        // are left equal to theirs.
        return CheckFunctSingle({.axis = axis, .axis_latched = axis, .in_b = 1}, flags).error;
    };
    // Before initialisation the check asks the block to wait and reports no error.
    const CheckResult early = CheckFunctSingle({real, real}, readyToMove);
    EXPECT_TRUE(early.waiting && early.error == Error::none);

    machine.initialisedAxis();
    machine.initialisedAxis("Virtual");
    EXPECT_EQ(errorOn(real, readyToMove), Error::controllerOff);
    EXPECT_EQ(errorOn(real, Check::switchedOff | Check::controllerOff | Check::notMoving), Error::none);
    EXPECT_EQ(errorOn(virtualAxis, readyToMove | Check::switchedOff), Error::none);
    EXPECT_EQ(errorOn(virtualAxis, Check::realAxis), Error::wrongAxisType);

    machine.poweredAxis();
    // The axis breaks both conditions, being switched on and not homed. The missing homing is
    // reported ahead of wrongState.
    EXPECT_EQ(errorOn(real, readyToMove | Check::switchedOff), Error::notHomed);
    EXPECT_EQ(errorOn(real, Check::switchedOff), Error::wrongState);
    EXPECT_EQ(errorOn(real, Check::controllerOff), Error::wrongState);
    EXPECT_EQ(errorOn(real, Check::sameInputA | Check::sameInputC), Error::none);
    EXPECT_EQ(errorOn(real, Check::sameInputB), Error::inputChangedWhileEnabled);
    EXPECT_EQ(errorOn(real, Check::sendingPosition), Error::positionTransferAborted);
}

TEST(Checks, LetACouplingToAParIdDoWithoutAMasterInput)
{
    McMachine machine{drivesWithAxes({{.name = "Slave"}, {.name = "Master"}})};
    const AxisRef slave = &machine.initialisedAxis("Slave");
    const AxisRef master = &machine.initialisedAxis("Master");
    const auto errorOf = [&](AxisRef input, AxisRef latched, ParId parId = ParId::none) {
        const CheckFunctRec inputs{
            .axis = slave, .axis_latched = slave, .master = input, .master_latched = latched, .master_par_id = parId};
        return CheckFunctMulti(inputs, PairCheck::sameMaster | PairCheck::masterSendingPosition).error;
    };
    // Without a master input, the slave itself as latched master means that nothing has changed.
    // No master has to send its position then.
    EXPECT_EQ(errorOf(nullptr, slave), Error::none);
    // The latched parameter is left at its default, so setPosition counts as a change.
    EXPECT_EQ(errorOf(nullptr, slave, ParId::setPosition), Error::masterParIdChanged);
    EXPECT_EQ(errorOf(master, slave), Error::axisChanged);
    EXPECT_EQ(errorOf(nullptr, master), Error::axisChanged);
    EXPECT_EQ(errorOf(master, master), Error::positionTransferAborted);
    // Marks the master as sending its position, the one condition that failed in the call before.
    recordOf(*master).channel().pos_send[0].state = true;
    EXPECT_EQ(errorOf(master, master), Error::none);
}

TEST(BlockErrors, WithoutAnAxisAreEnteredIntoTheManagerObject)
{
    McMachine machine;
    machine.initialisedAxis();
    ncNET_GLOBAL& manager = machine.netGlobal();
    // Drops what the start has entered, so that the records read below come from the two calls
    // alone.
    machine.takeErrorRecords(&manager, manager.message);
    EXPECT_EQ(machine.execute(MC_Power, {.Axis = nullptr}), Error::invalidAxis);
    // Not null, yet no axis of the machine, so a test for null alone would let it through.
    EXPECT_EQ(machine.execute(MC_Reset, {.Axis = AxisRef::fromBits(0xFFFFFFFF)}), Error::invalidAxis);
    EXPECT_THAT(machine.takeErrorRecords(&manager, manager.message),
                ElementsAre(err_rec{{}, Error::invalidAxis, raw(FbId::power)},
                            err_rec{{}, Error::invalidAxis, raw(FbId::reset)}));
    EXPECT_THAT(machine.takeErrorRecords(machine.axis("Axis")), IsEmpty());
}

} // namespace
} // namespace vrd7::mc
