/*
 * Runs MC_Phasing on a slave geared 1:1 to its master and checks both the ordered writes that
 * reach the drive and where the slave then stands. The fixture couples the axes and empties the
 * log, so that the phasing's own writes come first in it. The tests then follow the generator that
 * makes the shift: set up by one block, taken over by the next, kept from a second block
 * meanwhile, and left unlocked after a refusal. The last test uses its own machine, where another
 * block wants the cyclic data too.
 */
#include "mc_library/core/cyclic/slots.h"
#include "tests/mc_library/coupling/fixture.h"

namespace vrd7::host {
namespace {

// The first generator of a channel is the instance in slot 7.
constexpr u16 generatorMode = 0x8C07;
// The other parameters of the instance lie multiples of 8 above its mode, so the low three bits
// stay 7: the status is 0x8C07 + 5 * 8 = 0x8C2F.
constexpr u16 generatorTarget = 0x8C0F;
constexpr u16 generatorOutput = 0x8C17;
constexpr u16 generatorStatus = 0x8C2F;
constexpr u16 generatorMaxSpeed = 0x8C47;
constexpr u16 generatorMaxAccel = 0x8C4F;

struct Phasing : CouplingTest {
    Phasing()
    {
        // gearIn is declared further down, but as a member its initializer has run before this
        // body starts.
        EXPECT_EQ(machine.execute(gearIn), done);
        drive.clearLog();
    }

    // In master units: ten drive units each.
    MC_Phasing_typ& phasing(f32 shift, f32 velocity = 100, f32 acceleration = 1000)
    {
        return machine.block(MC_Phasing, {&master, &slave, shift, velocity, acceleration});
    }

    bool readsStatus() const
    {
        const mc::AxisView axis = recordOf(slave);
        // The first group with a slot for the status decides; a slot that is found but not valid
        // counts as no read.
        for (u8 group = 0; group < axis->mc_node->profile->groups; ++group)
            if (const mc::CyclReadSlot* slot = mc::findReadSlot(axis, group, ParId{generatorStatus}))
                return slot->valid;
        return false;
    }

    MC_GearIn_typ& gearIn = machine.block(MC_GearIn, gear(1, 1));
};

TEST_F(Phasing, ShiftsTheMasterThatTheSlaveFollowsAndMovesOnFromThere)
{
    auto& first = phasing(10);
    ASSERT_EQ(machine.execute(first), done);
    const std::vector<Write> sent = drive.writes();
    // Two writes for the generator, three for the read of its status, four for the link and the
    // profile. The slices below need all nine.
    ASSERT_EQ(sent.size(), 9U);
    EXPECT_THAT(std::vector(sent.begin(), sent.begin() + 2), ElementsAreArray(writes({{777, 0x8C07}, {0x8C07, 1}})));
    // The read of the status: its group, its place in the group and what it reads.
    EXPECT_EQ(sent[2].parId, ParId{234});
    EXPECT_EQ(sent[3].parId, ParId{235});
    EXPECT_EQ(sent[4], write(ParId{236}, generatorStatus));
    EXPECT_THAT(
        std::vector(sent.begin() + 5, sent.end()),
        ElementsAreArray(writes(
            {{579, generatorOutput}, {generatorMaxSpeed, 1000}, {generatorMaxAccel, 10000}, {generatorTarget, 100}})));
    EXPECT_TRUE(readsStatus());
    EXPECT_EQ(drive.number(ParId{generatorOutput}), 100);
    machine.runCycles(10);
    EXPECT_EQ(slaveModel.position(), 100);
    EXPECT_TRUE(first.Done);
    EXPECT_THAT(heldLocks(slave), ElementsAre("phase shift")) << "until Execute falls";
    EXPECT_EQ(machine.release(first), idle);

    // The same generator, its link and its read serve the next shift, which goes from 100 to -50.
    drive.clearLog();
    auto& second = phasing(-5, 50, 500);
    ASSERT_EQ(machine.execute(second), done);
    // No read and no link this time. The target is absolute: -5 units give -50, not 100 - 50 = 50.
    EXPECT_THAT(drive.writes(), ElementsAreArray(writes({{777, 0x8C07},
                                                         {0x8C07, 1},
                                                         {generatorMaxSpeed, 500},
                                                         {generatorMaxAccel, 5000},
                                                         {generatorTarget, -50}})));
    machine.runCycles(10);
    EXPECT_EQ(slaveModel.position(), -50);
    EXPECT_EQ(machine.release(second), idle);
}

TEST_F(Phasing, LetsOneBlockAtATimeShiftThePhase)
{
    auto& first = phasing(1);
    auto& second = phasing(2);
    ASSERT_EQ(machine.execute(first), done);
    // The first block is done, but its Execute is still set and so keeps the lock.
    EXPECT_EQ(machine.execute(second), Error::phaseShiftInUse);
    EXPECT_EQ(machine.release(second), idle);
    EXPECT_EQ(machine.release(first), idle);
    EXPECT_EQ(machine.execute(second), done);
    EXPECT_EQ(machine.release(second), idle);
}

TEST_F(Phasing, RefusesWhatItCannotDoAndSendsNothing)
{
    struct Case {
        const char* what;
        std::function<void(MC_Phasing_typ&)> spoil;
        Error error;
    };
    const Case cases[] = {
        {"a slave that stands",
         [this](MC_Phasing_typ&) { ASSERT_EQ(machine.execute(MC_Halt, {.Axis = &slave}), done); },
         Error::movementNotAllowed},
        {"a shift beyond 32 bits", [](MC_Phasing_typ& block) { block.PhaseShift = 3e9F; }, Error::invalidInput},
        {"a velocity that is no number", [](MC_Phasing_typ& block) { block.Velocity = NAN; }, Error::invalidInput},
    };
    // Nothing couples the slave again after the first case has halted it, so the other two also
    // show that bad inputs are reported ahead of the missing movement.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto& block = phasing(1);
        c.spoil(block);
        // Cleared only after spoil, since the halt of the first case writes to the drive as well.
        drive.clearLog();
        EXPECT_EQ(machine.execute(block), c.error);
        EXPECT_THAT(drive.writes(), IsEmpty());
        EXPECT_THAT(heldLocks(slave), IsEmpty());
        EXPECT_EQ(machine.release(block), idle);
    }
}

TEST_F(Phasing, GivesBackTheReadOfAListThatTheDriveRefused)
{
    drive.refuse(Requests{ParId{generatorTarget}}.once());
    auto& block = phasing(1);
    EXPECT_EQ(machine.execute(block), Error::invalidInput);
    EXPECT_THAT(heldLocks(slave), IsEmpty());
    // The target goes out after the read has been set up, so the slot has to be given back here;
    // the next start sets it up anew.
    EXPECT_FALSE(readsStatus());
    EXPECT_EQ(machine.release(block), idle);
    EXPECT_EQ(machine.execute(block), done);
    EXPECT_TRUE(readsStatus());
    EXPECT_EQ(machine.release(block), idle);
}

// A block of the channel's other axis that sets up a read while the drive is being told of the status read would move
// that read, and the phasing would take its Done from another value. It waits instead.
TEST(PhasingOnAChannel, HoldsTheCyclicDataUntilTheDriveHasItsRead)
{
    Rig rig{0, "Master", "Virtual"};
    ASSERT_EQ(rig.machine.execute(MC_GearIn, rig.gear(1, 1)), done);
    auto& block = rig.machine.block(MC_Phasing, {&rig.master, &rig.slave, 10, 100, 1000});
    auto& torque = rig.machine.block(MC_ReadActualTorque, {.Axis = &rig.master});
    EXPECT_EQ(rig.machine.trigger(block), busy);
    torque.Enable = true;
    EXPECT_EQ(rig.machine.await(block), done);
    EXPECT_EQ(rig.drive.number(ParId{generatorOutput}), 100);
    rig.machine.runUntil([&torque] { return torque.Valid; }, 1s);
    EXPECT_EQ(outcomeOf(torque), done);
    torque.Enable = false;
    EXPECT_EQ(rig.machine.release(block), idle);
    rig.machine.runCycles(5);
}

} // namespace
} // namespace vrd7::host
