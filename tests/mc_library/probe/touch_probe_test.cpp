// MC_TouchProbe and MC_AbortTrigger against the drive model's latches.
#include "tests/mc_library/core/fixture.h"

namespace vrd7::host {
namespace {

constexpr ProbeTrigger numbered(u8 number)
{
    return {TriggerSource::trigger1, TriggerEdge::rising, ProbedValue::actualPosition, number};
}

// The first latch that a channel gives out is the one in slot 7.
Write latchWrite(u16 parameter, f64 value)
{
    // Each latch parameter has one ID per slot, so 0x9E10 becomes 0x9E17 for slot 7.
    return write(ParId{static_cast<u16>(parameter + 7)}, value);
}

struct ProbeTest : AxisTest {
    ProbeTest() : AxisTest{periodicAxis()} {}

    MC_TouchProbe_typ& armed(MC_TouchProbe_typ inputs = {.TriggerInput = numbered(1)})
    {
        inputs.Axis = &axis;
        auto& probe = machine.block(MC_TouchProbe, inputs);
        arm(probe);
        return probe;
    }

    // Clears the log first, so that a test sees the writes of this arming alone. An armed probe
    // waits for its edge, so it has to be still busy after 200 ms.
    void arm(MC_TouchProbe_typ& probe)
    {
        drive.clearLog();
        EXPECT_EQ(machine.execute(probe, 200ms), busy);
    }

    void setLevelAt(i32 position, bool level, StatusBit input = StatusBit::trigger1)
    {
        driveAxis().displace(position - driveAxis().position());
        // These cycles let the new position take effect before the input changes; otherwise the
        // edge could be recorded at the old position.
        machine.runCycles(3);
        drive.setInput(input, level);
        machine.runCycles(10);
    }

    // The input falls 7 drive units after it rises, so a probe that takes the wrong edge shows
    // 124.1 instead of 123.4 and is found out.
    void pulseAt(i32 position)
    {
        setLevelAt(position, true);
        setLevelAt(position + 7, false);
    }

    Outcome abortTrigger(u8 number) { return machine.execute(MC_AbortTrigger, {&axis, numbered(number)}); }
};

TEST_F(ProbeTest, WiresALatchAndThenSendsOnlyWhatChanges)
{
    auto& probe = armed();
    const std::vector<Write> writes = drive.writes();
    // Stops the test here, since begin() + 6 would run past the end of a shorter list.
    ASSERT_GE(writes.size(), 6U);
    EXPECT_THAT(std::vector(writes.begin(), writes.begin() + 6),
                ElementsAre(write(ParId::createInstance, 0x9E07), latchWrite(0x9E08, 111), latchWrite(0x9E10, 463),
                            latchWrite(0x9E18, 0), latchWrite(0x9E60, INT32_MIN + 1), latchWrite(0x9E00, 4)));
    pulseAt(1234);
    EXPECT_EQ(outcomeOf(probe), done);
    EXPECT_FLOAT_EQ(probe.RecordedPosition, 123.4F);

    arm(probe);
    EXPECT_EQ(probe.RecordedPosition, 0);
    // The 1241 is where pulseAt(1234) left the axis, 7 units past the edge.
    EXPECT_THAT(drive.writes(), ElementsAre(latchWrite(0x9E60, INT32_MIN + 1 + 1241)));

    probe.TriggerInput = {TriggerSource::trigger2, TriggerEdge::falling, ProbedValue::actualPosition, 1};
    arm(probe);
    // ElementsAre checks the order too: 0x9E00 goes to 0 before the input and edge change, and
    // back to 4 as the last write.
    EXPECT_THAT(drive.writes(), ElementsAre(latchWrite(0x9E00, 0), latchWrite(0x9E10, 464), latchWrite(0x9E18, 1),
                                            testing::_, latchWrite(0x9E00, 4)));
    pulseAt(1500);
    setLevelAt(2000, true, StatusBit::trigger2);
    // The pulse on trigger1 and the rise of trigger2 must leave the probe waiting. The fall at
    // 3650 lies 50 past the period, which is 5 user units.
    setLevelAt(3600 + 50, false, StatusBit::trigger2);
    EXPECT_FLOAT_EQ(probe.RecordedPosition, 5);
}

TEST_F(ProbeTest, EveryNumberHasItsOwnLatch)
{
    std::vector<MC_TouchProbe_typ*> probes;
    for (u8 number = 1; number <= 8; ++number)
        probes.push_back(&armed({.TriggerInput = numbered(number)}));
    for (const i32 position : {100, 200}) {
        pulseAt(position);
        // A reference to the pointer, since each finished probe is replaced by a new block with
        // the same number.
        for (MC_TouchProbe_typ*& probe : probes) {
            EXPECT_FLOAT_EQ(probe->RecordedPosition, static_cast<f32>(position) / 10);
            probe = &armed({.TriggerInput = probe->TriggerInput});
        }
    }
}

TEST_F(ProbeTest, DoesNotTakeTheLastResultForANewOneWhenFramesAreSlow)
{
    auto& probe = armed();
    pulseAt(100);
    ASSERT_EQ(outcomeOf(probe), done);
    // With slow frames the result of the first edge can still be in the received data after the
    // second arming, and the probe must not show that 10 again.
    recordOf(axis).channel().cyclic.divider = 20;
    arm(probe);
    pulseAt(200);
    EXPECT_EQ(machine.await(probe), done);
    EXPECT_FLOAT_EQ(probe.RecordedPosition, 20);
}

TEST_F(ProbeTest, ShowsItsResultForOneCallWhenExecuteHasFallen)
{
    auto& probe = armed();
    EXPECT_EQ(machine.release(probe), busy);
    // From 0 the move goes to -30, which is 3570 within the period and so 357.
    driveAxis().displace(-30);
    drive.setInput(StatusBit::trigger1, true);
    EXPECT_EQ(machine.await(probe), done);
    EXPECT_FLOAT_EQ(probe.RecordedPosition, 357);
    EXPECT_EQ(machine.release(probe), idle);
    EXPECT_EQ(probe.RecordedPosition, 0);
}

TEST_F(ProbeTest, PassesOverEdgesOutsideItsWindow)
{
    struct Case {
        f32 first, last;
        i32 outside, inside;
    };
    // The bounds belong to the window: 99 and 201 are passed over, 100 and 200 count. From 350 to
    // 10 the window runs across the end of the period, so both 355 and 5 lie inside.
    for (const Case& c : {Case{10, 20, 99, 100}, {10, 20, 201, 200}, {350, 10, 2000, 3550}, {350, 10, 2000, 50}}) {
        auto& probe =
            armed({.TriggerInput = numbered(1), .FirstPosition = c.first, .LastPosition = c.last, .WindowOnly = true});
        pulseAt(c.outside);
        EXPECT_EQ(outcomeOf(probe), busy);
        pulseAt(c.inside);
        EXPECT_FLOAT_EQ(probe.RecordedPosition, static_cast<f32>(c.inside) / 10);
    }
}

TEST_F(ProbeTest, RefusesInvalidInputs)
{
    const auto changed = [](auto member, u8 value) {
        ProbeTrigger trigger = numbered(1);
        trigger.*member = static_cast<std::remove_reference_t<decltype(trigger.*member)>>(value);
        return trigger;
    };
    for (const ProbeTrigger trigger : {changed(&ProbeTrigger::EventSource, 21), changed(&ProbeTrigger::Edge, 2),
                                       changed(&ProbeTrigger::ValueSource, 12), numbered(0), numbered(9)})
        EXPECT_EQ(machine.execute(MC_TouchProbe, {&axis, trigger}), Error::invalidTriggerInput);
    // A position of 360 is one full period and the same place as 0, so it is refused as a bound.
    EXPECT_EQ(machine.execute(MC_TouchProbe,
                              {.Axis = &axis, .TriggerInput = numbered(1), .LastPosition = 360, .WindowOnly = true}),
              Error::invalidProbeWindow);
    EXPECT_EQ(abortTrigger(9), Error::invalidTriggerInput);

    auto& probe = armed();
    probe.TriggerInput = numbered(2);
    EXPECT_EQ(machine.execute(probe), Error::invalidTriggerInput);
}

TEST_F(ProbeTest, ANumberBelongsToTheLastProbeThatStartedWithIt)
{
    auto& first = armed();
    ProbeTrigger falling = numbered(1);
    falling.Edge = TriggerEdge::falling;
    auto& second = armed({.TriggerInput = falling});
    EXPECT_EQ(outcomeOf(first), aborted);
    EXPECT_THAT(drive.writesOf(ParId::createInstance), IsEmpty());

    arm(first);
    EXPECT_EQ(outcomeOf(second), aborted);
    pulseAt(100);
    EXPECT_FLOAT_EQ(first.RecordedPosition, 10);
    EXPECT_EQ(abortTrigger(1), Error::touchProbeNotEnabled);
}

TEST_F(ProbeTest, CanBeAbortedAtAnyMoment)
{
    for (u32 cycles = 0; cycles < 32; ++cycles) {
        SCOPED_TRACE(cycles);
        // Four waiting times in a row share a number, so cycles 4 to 7 use number 2. The first of
        // each four meets a number without a latch, which puts aborts into the first wiring at
        // longer waits too.
        auto& probe = machine.block(MC_TouchProbe, {&axis, numbered(static_cast<u8>(cycles / 4 + 1))});
        machine.trigger(probe);
        machine.runCycles(cycles);
        EXPECT_EQ(abortTrigger(probe.TriggerInput.TriggerNumber), done);
        EXPECT_EQ(machine.await(probe), aborted);
        EXPECT_THAT(heldLocks(axis), IsEmpty());
        arm(probe);
        // A new position in each round keeps an older result from passing for the new one.
        pulseAt(static_cast<i32>(cycles + 1) * 10);
        EXPECT_FLOAT_EQ(probe.RecordedPosition, static_cast<f32>(cycles + 1));
    }
}

TEST_F(ProbeTest, WiresTheLatchAnewAfterARefusalAndAfterARestartOfTheDrive)
{
    auto& probe = machine.block(MC_TouchProbe, {&axis, numbered(1)});
    drive.refuse(Requests{ParId::createInstance}.once());
    EXPECT_EQ(machine.execute(probe), Error::listTransferFailed);
    EXPECT_EQ(abortTrigger(1), Error::touchProbeNotEnabled);
    arm(probe);

    drive.powerCycle();
    EXPECT_EQ(machine.await(probe), Error::communicationLost);
    machine.release(probe);
    ASSERT_TRUE(machine.runUntil([&] { return axis.network.init != 0; }));
    machine.takeErrorRecords(axis);
    ASSERT_TRUE(machine.runUntil([&] { return recordOf(axis)->init_done; }));
    arm(probe);
    pulseAt(70);
    EXPECT_FLOAT_EQ(probe.RecordedPosition, 7);
}

TEST(Probe, MayStartBeforeTheDriveIsUpAndFollowsItsAxis)
{
    McMachine machine{{.drives = {{.axes = {{.name = "Axis"}, {.name = "Virtual", .type = ncV_AXIS}}}}}};
    auto& probe = machine.block(MC_TouchProbe, {&machine.axis("Axis"), numbered(1)});
    // The drive has not been brought up yet, so the block has to wait for it rather than fail.
    EXPECT_EQ(machine.trigger(probe), busy);
    machine.initialisedAxis();
    machine.driveAxis("Axis").displace(11);
    machine.driveAxis("Virtual").displace(22);
    for (const f32 position : {11.0F, 22.0F}) {
        // The first pass leaves the input high, and a new rising edge needs it low first.
        machine.drive().setInput(StatusBit::trigger1, false);
        EXPECT_EQ(machine.await(probe, 200ms), busy);
        machine.drive().setInput(StatusBit::trigger1, true);
        EXPECT_EQ(machine.await(probe), done);
        EXPECT_EQ(probe.RecordedPosition, position);
        machine.release(probe);
        probe.Axis = &machine.axis("Virtual");
        machine.trigger(probe);
    }
}

} // namespace
} // namespace vrd7::host
