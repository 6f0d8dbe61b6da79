// The way out of a block that has changed the drive: its list first, then the error or the end it left for.
#include "mc_library/drive_fb_apps/way_out.h"
#include "tests/mc_library/core/fixture.h"

namespace vrd7::host {
namespace {

using namespace mc;

// A block that switches the drive's torque limiter to mode 2 while enabled, and back to mode 1 on its way out.
// The test latches its axis itself.
struct Switcher_typ {
    AxisRef axis_latched;
    vrd7::Error ErrorID, int_ErrorID, deferred;
    vrd7::Error Fault;  // an error to leave with, when set
    vrd7::Error Fault2; // one more, on the way out, in one call
    u8 step, after;
    Ticket list_ticket;
    u8 lists_done;
    f32 StopDecel; // drive units; 0: no stop on the way out
    bool Enable, Settled, Busy, Valid, Error;
};

// The steps from firstWayOutStep on belong to the way out: run() hands them to runWayOut() before
// its own switch, which therefore has no case for them.
enum class SwitcherStep : u8 { idle, send, awaitList, active, leave = firstWayOutStep, error = errorStep };

constexpr u8 switchedOn = 2;
constexpr u8 standard = 1;

struct Switcher : Block<Switcher_typ, SwitcherStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::beforeSteps;

    Next run(Step step)
    {
        fb.Busy = step != Step::idle && step != Step::error;
        // This comes before the switch because a leaving block must no longer act on Enable or
        // Fault. The exchange empties Fault2, so the second leaveBy() happens in one call only and
        // the calls after it carry on with the way out.
        if (isLeaving(step)) {
            if (fb.Fault2 != vrd7::Error::none)
                return leaveBy(*this, Step::error, std::exchange(fb.Fault2, vrd7::Error::none));
            return runWayOut(*this, step);
        }
        switch (step) {
        case Step::idle: return fb.Enable ? Step::send : endCall;
        case Step::send: return send();
        case Step::awaitList: return awaitList();
        case Step::active: return active();
        case Step::error: return holdError();
        default: return endCall;
        }
    }

    Next send()
    {
        ListTransaction list{axis, fb.list_ticket};
        // Without a list the step stays at send, and the next call tries again.
        if (!list)
            return endCall;
        list.add(ParId::torqueLimiterMode, switchedOn);
        if (!list.send(id))
            return endCall;
        return nextCall(Step::awaitList);
    }

    Next awaitList()
    {
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::done: return Step::active;
        default: return fail(vrd7::Error::listTransferFailed);
        }
    }

    Next active()
    {
        // Fault is looked at before Enable, so a block that has both leaves with the error and not
        // as idle. Neither branch changes the drive here: they only choose the step that follows
        // the way out.
        if (fb.Fault != vrd7::Error::none)
            return leaveBy(*this, Step::error, fb.Fault);
        if (!fb.Enable)
            return leaveBy(*this, Step::idle);
        fb.Valid = true;
        return endCall;
    }

    WayOutState<u8> wayOut() { return {fb.deferred, fb.after}; }
    void addWayOut(ListBuilder& list) { list.add(ParId::torqueLimiterMode, standard); }
    bool hasSettled() const { return fb.Settled; }
    // A deceleration of 0 gives nullopt, and the way out then starts with the list. Any positive
    // value asks for a stop first, and the list waits for the axis to stand.
    std::optional<f32> stopDeceleration() const
    {
        return fb.StopDecel > 0.0F ? std::optional{fb.StopDecel} : std::nullopt;
    }
    // Counts how often the way out reports that the drive has its list. The tests expect exactly
    // 1, also when the list had to be sent several times.
    void leftDrive() { ++fb.lists_done; }
};

struct WayOutTest : AxisTest {
    // Settled starts as true, so only the test that clears it has to wait for the drive after the
    // list.
    Switcher_typ& block = machine.block<Switcher_typ>(
        [](Switcher_typ* instance) { callBlock<Switcher>(*instance, FbId::qvVelocityControl); },
        {.axis_latched = &axis, .Settled = true});

    // The block is active, with the limiter switched.
    void switchOn()
    {
        ASSERT_EQ(machine.execute(block), done);
        ASSERT_EQ(drive.value(ParId::torqueLimiterMode).as<u8>(), switchedOn);
        // Drops the write of mode 2, so that waysOut() counts only what is sent on the way out.
        drive.clearLog();
    }

    // Counts the attempts, since refused writes are in the log too. mode() shows what the drive
    // has really taken.
    std::size_t waysOut() const { return drive.writesOf(ParId::torqueLimiterMode).size(); }
    u8 mode() { return drive.value(ParId::torqueLimiterMode).as<u8>(); }
};

TEST_F(WayOutTest, EnableFallingSendsTheListAndEndsWithoutError)
{
    switchOn();
    EXPECT_EQ(machine.release(block), busy);
    EXPECT_EQ(machine.await(block), idle);
    EXPECT_EQ(mode(), standard);
    EXPECT_EQ(waysOut(), 1U);
    EXPECT_EQ(block.lists_done, 1);
}

TEST_F(WayOutTest, TheErrorShowsOnlyOnceTheDriveHasItsListDoneAndTheFirstErrorStays)
{
    switchOn();
    drive.delay(Requests{ParId::torqueLimiterMode}.once(), 50ms);
    block.Fault = vrd7::Error::invalidInput;
    // In this cycle the block leaves its active step with the first error, so Fault2 meets it
    // already on its way out.
    machine.runCycles(1);
    block.Fault2 = vrd7::Error::axisChanged;
    machine.runFor(20ms);
    // About 20 ms have passed and the drive answers after 50 ms: the error must not show while the
    // limiter is still in mode 2.
    EXPECT_EQ(outcomeOf(block), busy);
    EXPECT_EQ(mode(), switchedOn);

    EXPECT_EQ(machine.await(block), vrd7::Error::invalidInput);
    EXPECT_EQ(mode(), standard);
    EXPECT_EQ(block.lists_done, 1);
    EXPECT_EQ(block.deferred, vrd7::Error::none);
}

TEST_F(WayOutTest, AListThatFailsIsSentAgainUntilItIsDone)
{
    switchOn();
    // Two refusals and the write that is accepted make the 3 attempts expected below, while the
    // list counts as done once.
    drive.refuse(Requests{ParId::torqueLimiterMode}.times(2));
    block.Fault = vrd7::Error::invalidInput;
    machine.runCycles(1);
    EXPECT_EQ(machine.await(block), vrd7::Error::invalidInput);
    EXPECT_EQ(waysOut(), 3U);
    EXPECT_EQ(block.lists_done, 1);
    EXPECT_EQ(mode(), standard);
}

TEST_F(WayOutTest, TheBlockWaitsUntilTheDriveHasSettled)
{
    switchOn();
    block.Settled = false;
    block.Fault = vrd7::Error::invalidInput;
    machine.runCycles(1);
    // The list is through and the drive is back in mode 1, yet the block stays busy. It holds no
    // lock meanwhile, so the wait for the drive keeps no other block from the axis.
    EXPECT_EQ(machine.await(block, 100ms), busy);
    EXPECT_EQ(mode(), standard);
    EXPECT_EQ(block.lists_done, 1);
    EXPECT_THAT(heldLocks(axis), IsEmpty());

    block.Settled = true;
    EXPECT_EQ(machine.await(block), vrd7::Error::invalidInput);
    EXPECT_EQ(waysOut(), 1U);
}

TEST_F(WayOutTest, AStopGoesFirstAndTheListOnlyOnceTheAxisStands)
{
    switchOn();
    auto& move = machine.block(MC_MoveVelocity, moveAt(axis, 100));
    ASSERT_EQ(machine.execute(move), done);
    ASSERT_TRUE(driveAxis().isMoving());
    drive.clearLog();

    block.StopDecel = 1000.0F; // 100 units/s²: a second to stand
    block.Fault = vrd7::Error::invalidInput;
    // Half of the second has passed, so the axis still moves at about half its speed and the list
    // must not have gone out yet.
    machine.runFor(500ms);
    EXPECT_EQ(outcomeOf(block), busy);
    EXPECT_TRUE(driveAxis().isMoving());
    EXPECT_EQ(mode(), switchedOn);

    EXPECT_EQ(machine.await(block), vrd7::Error::invalidInput);
    EXPECT_FALSE(driveAxis().isMoving());
    EXPECT_EQ(mode(), standard);
    EXPECT_EQ(waysOut(), 1U);
}

} // namespace
} // namespace vrd7::host
