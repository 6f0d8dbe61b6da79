// The three jog blocks against the drive model. The axes have 10 drive units a user unit.
#include "tests/mc_library/core/fixture.h"

#include <cmath>

namespace vrd7::host {
namespace {

// Sets the inputs of the jog blocks as a program would and compares their outputs, the axis state
// and the writes that reach the drive. enabled() makes and triggers an instance with standard
// values, hold() raises one input until an output is set, and letGo() drops both directions and
// expects an axis at rest under a block that is still active. The instance stays enabled between
// these calls, so a test can chain them, each starting where the last one left the axis. The
// derived fixtures exchange the axis and keep these helpers.
struct JogTest : AxisTest {
    using AxisTest::AxisTest;

    // Axis, velocity and both ramps are overwritten whatever the caller passes. A test that needs
    // other values has to set them on the returned instance, when the block is already enabled.
    template <typename Instance>
    Instance& enabled(void (*function)(Instance*), std::type_identity_t<Instance> inputs = {})
    {
        inputs.Axis = &axis;
        inputs.Velocity = 100;
        inputs.Acceleration = 2000;
        inputs.Deceleration = 4000;
        Instance& jog = machine.block(function, inputs);
        machine.trigger(jog);
        return jog;
    }

    // Holds the one input until the output is set.
    void hold(bool& input, const bool& output)
    {
        // The input stays set on return, so the jog goes on until the test drops it. A failed
        // assertion leaves this helper but not the calling test.
        input = true;
        ASSERT_TRUE(machine.runUntil([&] { return output; }));
    }

    template <typename Instance>
    void letGo(Instance& jog)
    {
        // The standard values need 100 / 4000 s = 25 ms to stop, well within the 100 ms. A test
        // that lowers the deceleration cannot use this helper: at 50 the same stop takes 2 s.
        jog.JogPositive = jog.JogNegative = false;
        machine.runFor(100ms);
        EXPECT_FALSE(jog.Jogging);
        EXPECT_TRUE(jog.Active);
        expectRest();
    }

    void expectRest()
    {
        EXPECT_FALSE(driveAxis().isMoving());
        EXPECT_EQ(stateOf(axis), AxisState::standstill);
    }
};

// The period is 360 user units, or 3600 drive units. The position in the drive model runs on
// beyond it, so tests add or subtract multiples of 3600.
struct PeriodicJogTest : JogTest, testing::WithParamInterface<NcObjectType> {
    PeriodicJogTest() : JogTest{periodicAxis(GetParam())} {}
};

INSTANTIATE_TEST_SUITE_P(RealAndVirtual, PeriodicJogTest, testing::Values(ncAXIS, ncV_AXIS));

TEST_F(JogTest, FollowsItsInputsWithoutAStopAndHaltsWhenReleased)
{
    // Both directions together count as none: the block is active, but not even the speeds and
    // ramps may reach the drive yet.
    auto& jog = enabled(MC_QV_JogVelocity, {.JogPositive = true, .JogNegative = true});
    machine.runFor(20ms);
    EXPECT_TRUE(jog.Active && jog.Busy && !jog.Jogging);
    EXPECT_THAT(drive.writes(), IsEmpty());

    jog.JogNegative = false;
    machine.runFor(200ms);
    EXPECT_TRUE(jog.Jogging);
    EXPECT_EQ(stateOf(axis), AxisState::continuousMotion);
    // The whole parameter set goes out with the first start, for both directions and with the
    // start itself last. Values are ten times the inputs: 100 becomes 1000, 2000 becomes 20000 and
    // 4000 becomes 40000.
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::moveSpeedPos, 1000), write(ParId::moveSpeedNeg, 1000),
                                            write(ParId::moveAccelPos, 20000), write(ParId::moveDecelPos, 40000),
                                            write(ParId::moveAccelNeg, 20000), write(ParId::moveDecelNeg, 40000),
                                            write(ParId::startPositive, 1000)));
    jog.Velocity = 50;
    machine.runFor(200ms);
    EXPECT_EQ(driveAxis().speed(), 500);
    std::swap(jog.JogPositive, jog.JogNegative);
    machine.runFor(200ms);
    EXPECT_EQ(driveAxis().speed(), -500);

    letGo(jog);
    // The log has not been cleared since the beginning, so a single halt, the one from letGo(),
    // shows that neither the new velocity nor the reversal stopped the axis on the way.
    EXPECT_THAT(drive.writesOf(ParId::halt), ElementsAre(write(ParId::halt, 40000)));
}

TEST_F(JogTest, StopsWheneverTheInputOrEnableFalls)
{
    auto& jog = enabled(MC_QV_JogVelocity);
    // The growing number of cycles lets the input fall at a different stage of the start in each
    // pass, from its first cycle to a jog in motion.
    for (u32 cycles = 1; cycles < 40; ++cycles) {
        SCOPED_TRACE(cycles);
        // A velocity that no earlier pass has used, so that a pass cannot rest on the values the
        // drive already has.
        jog.Velocity += 1;
        jog.JogPositive = true;
        machine.runCycles(cycles);
        letGo(jog);

        jog.JogNegative = true;
        machine.runCycles(cycles);
        // Here Enable falls while the direction input is still set. The input is taken back
        // further down before the next pass, where it would otherwise cancel JogPositive and
        // prevent the start.
        machine.release(jog);
        ASSERT_EQ(machine.await(jog, 100ms), idle);
        expectRest();
        jog.JogNegative = false;
        jog.Enable = true;
    }
}

TEST_F(JogTest, StartsAgainWhileItIsStillStopping)
{
    auto& jog = enabled(MC_QV_JogVelocity, {.JogPositive = true});
    // A stop from 100 now takes 2 s. After 200 ms the axis has lost about 50 * 0.2 = 10, so it
    // still runs at roughly 900 drive units when the block is enabled again.
    jog.Deceleration = 50;
    machine.runFor(200ms);
    EXPECT_EQ(machine.release(jog), busy);
    EXPECT_FALSE(jog.Active);
    machine.runFor(200ms);
    EXPECT_THAT(driveAxis().speed(), testing::AllOf(testing::Gt(0), testing::Lt(1000)));

    jog.Enable = true;
    machine.runFor(200ms);
    EXPECT_TRUE(jog.Active && jog.Jogging);
    EXPECT_EQ(driveAxis().speed(), 1000);
}

TEST_F(JogTest, DropsAStartThatHasWaitedBeyondItsInput)
{
    auto& jog = enabled(MC_QV_JogVelocity);
    Ticket ticket{};
    // Holding the list lock from outside keeps the block from sending its start, which makes the
    // wait as long as the test wants.
    ASSERT_TRUE(recordOf(axis)->lockMcObjParArray.take(ticket));
    jog.JogPositive = true;
    machine.runCycles(5);
    // No cycle may run between this line and the release, or the start would rightly go out while
    // its input is still set.
    jog.JogPositive = false;
    recordOf(axis)->lockMcObjParArray.release(ticket);
    machine.runFor(100ms);
    EXPECT_THAT(drive.writes(), IsEmpty());
}

TEST_F(JogTest, AStartThatWaitsGoesWhereTheInputsPointNow)
{
    auto& jog = enabled(MC_QV_JogVelocity);
    mc::KeyedLock& list = recordOf(axis)->lockMcObjParArray;
    Ticket ticket{};
    ASSERT_TRUE(list.take(ticket));
    jog.JogPositive = true;
    machine.runCycles(2);
    // The direction must be taken from the inputs when the list comes free, not when the start was
    // first wanted. Hence no positive start may appear in the log at all.
    std::swap(jog.JogPositive, jog.JogNegative);
    list.release(ticket);
    machine.runFor(100ms);
    EXPECT_THAT(drive.writesOf(ParId::startPositive), IsEmpty());
    EXPECT_LT(driveAxis().speed(), 0);
}

TEST_F(JogTest, AChangedAxisLeavesATrueStateAndDropsNoHalt)
{
    auto& jog = enabled(MC_QV_JogVelocity);
    // Takes the axis away from the block after the given time and watches for 200 ms what the axis
    // does without it. JogPositive is dropped before the new trigger, so that enabling the block
    // again starts no motion.
    const auto changeAxisAfter = [&](u32 cycles) {
        machine.runCycles(cycles);
        jog.Axis = nullptr;
        EXPECT_EQ(machine.await(jog), Error::axisChanged);
        machine.runFor(200ms);
        jog.Axis = &axis;
        jog.JogPositive = false;
        machine.trigger(jog);
    };
    for (u32 cycles = 1; cycles < 25; ++cycles) {
        SCOPED_TRACE(cycles);
        jog.JogPositive = true;
        changeAxisAfter(cycles);
        // A start that was under way is completed even if the block lost its axis after one cycle,
        // and the axis state has to tell of that motion.
        ASSERT_TRUE(driveAxis().isMoving());
        ASSERT_EQ(stateOf(axis), AxisState::continuousMotion);

        // The second half needs a jog in motion again, so that this time the axis is taken away
        // during the halt.
        hold(jog.JogPositive, jog.Jogging);
        jog.JogPositive = false;
        changeAxisAfter(cycles);
        ASSERT_FALSE(driveAxis().isMoving());
        ASSERT_EQ(stateOf(axis), AxisState::standstill);
    }
}

TEST_F(JogTest, HaltsTheAxisBeforeItShowsARefusal)
{
    for (const ParId refused : {ParId::startPositive, ParId::halt}) {
        auto& jog = enabled(MC_QV_JogVelocity, {.JogPositive = true});
        machine.runFor(200ms);
        // Refused a single time, so what the block sends after a refused halt gets through and can
        // still bring the axis to rest.
        drive.refuse(Requests{refused}.once());
        jog.Velocity = 50;
        // The new velocity calls for another start as long as the input is set; dropping the input
        // calls for a halt. Each case thus provokes the very request that is refused.
        jog.JogPositive = refused != ParId::halt;
        EXPECT_EQ(machine.await(jog, 1s), refused == ParId::halt ? Error::driveError : Error::invalidInput);
        expectRest();
        EXPECT_EQ(machine.release(jog), idle);
    }
}

TEST_F(JogTest, GivesWayToAStopAndWaitsForItsEnd)
{
    auto& jog = enabled(MC_QV_JogVelocity, {.JogPositive = true});
    machine.runFor(200ms);
    auto& stop = machine.block(MC_Stop, {.Axis = &axis});
    EXPECT_EQ(machine.execute(stop), done);
    EXPECT_EQ(outcomeOf(jog), aborted);
    EXPECT_FALSE(jog.Jogging || jog.Active);

    // Without a direction the block waits, busy but not active, while the stop has the axis. A
    // direction given in that phase ends in an error instead of a longer wait.
    jog.JogPositive = false;
    EXPECT_EQ(machine.trigger(jog), busy);
    EXPECT_FALSE(jog.Active);
    jog.JogPositive = true;
    EXPECT_EQ(machine.await(jog), Error::movementNotAllowed);
}

TEST_F(JogTest, ReportsAFault)
{
    // Enabled without a direction, this instance leaves the axis to the second one. It sends
    // nothing that could fail, so it reports the state of the axis where the moving one reports
    // the drive's error.
    auto& waiting = enabled(MC_QV_JogVelocity);
    auto& jog = enabled(MC_QV_JogVelocity, {.JogPositive = true});
    machine.runFor(200ms);
    driveAxis().raiseFault();
    EXPECT_EQ(machine.await(jog), Error::driveError);
    EXPECT_EQ(outcomeOf(waiting), Error::wrongState);
}

struct VirtualJogTest : JogTest {
    VirtualJogTest() : JogTest{virtualAxis()} {}

    // A virtual axis has no controller whose loss would tell of the fault.
    template <typename Instance>
    void seeFaultWhileAway(Instance& jog)
    {
        hold(jog.JogPositive, jog.Jogging);
        faultWhileAway(machine, drive, driveAxis());
        EXPECT_EQ(machine.await(jog, 1s), Error::driveError);
        EXPECT_FALSE(jog.Jogging);
        EXPECT_EQ(stateOf(axis), AxisState::errorStop);
        // The reset and the release below leave a usable axis and an idle block, so the helper can
        // run again with another jog block.
        EXPECT_EQ(machine.reset(axis), done);
        EXPECT_EQ(stateOf(axis), AxisState::standstill);
        EXPECT_EQ(machine.release(jog), idle);
    }
};

TEST_F(VirtualJogTest, SeesAFaultWhoseStopCameAndWentWhileTheDriveWasAway)
{
    seeFaultWhileAway(enabled(MC_QV_JogVelocity));
    // At 100 a second the limits are 10 s away, so the fault comes long before the jog could end
    // by itself.
    seeFaultWhileAway(enabled(MC_QV_JogLimitPosition, {.FirstPosition = -1000, .LastPosition = 1000}));
}

TEST_F(JogTest, ReportsALostDrive)
{
    auto& jog = enabled(MC_QV_JogVelocity);
    hold(jog.JogPositive, jog.Jogging);
    drive.unplug();
    EXPECT_EQ(machine.await(jog), Error::communicationLost);
    EXPECT_FALSE(jog.Jogging);
}

TEST_F(JogTest, KeepsWithinTheLimitsThatEnableTook)
{
    auto& jog = enabled(MC_QV_JogLimitPosition, {.FirstPosition = -20.5F, .LastPosition = 30});
    // Too late to count: the jog has to end at 300 drive units, from the 30 given with Enable, and
    // not at 600.
    jog.LastPosition = 60;
    hold(jog.JogPositive, jog.LimitReached);
    EXPECT_EQ(driveAxis().position(), 300);
    EXPECT_FALSE(jog.Jogging);
    expectRest();

    std::swap(jog.JogPositive, jog.JogNegative);
    machine.runFor(100ms);
    EXPECT_TRUE(jog.Jogging && !jog.LimitReached);
    // A jog with limits is a movement to a position, so the state differs from the continuous
    // motion of the velocity jog.
    EXPECT_EQ(stateOf(axis), AxisState::discreteMotion);
    hold(jog.JogNegative, jog.LimitReached);
    EXPECT_EQ(driveAxis().position(), -205);
    letGo(jog);
    EXPECT_FALSE(jog.LimitReached);
    // The jog runs into its limit by its target position. Releasing the input there finds the axis
    // at rest and needs no halt.
    EXPECT_THAT(drive.writesOf(ParId::halt), IsEmpty());

    // Released soon after leaving -205, the axis stops between the limits, where LimitReached must
    // stay false. Braking from full speed takes no more than 1000 * 1000 / (2 * 40000) = 12.5
    // drive units.
    hold(jog.JogPositive, jog.Jogging);
    letGo(jog);
    EXPECT_LT(driveAxis().position(), 0);
    EXPECT_FALSE(jog.LimitReached);
}

TEST_F(JogTest, JogsOnlyInwardFromBeyondALimit)
{
    // The axis stands above both limits, so a positive jog would lead further out and is refused.
    // The negative one passes -10 and ends at -20, which is -200 in the drive.
    auto& jog = enabled(MC_QV_JogLimitPosition, {.FirstPosition = -20, .LastPosition = -10, .JogPositive = true});
    EXPECT_EQ(outcomeOf(jog), Error::invalidInput);
    jog.JogPositive = false;
    machine.trigger(jog);
    hold(jog.JogNegative, jog.LimitReached);
    EXPECT_EQ(driveAxis().position(), -200);
}

TEST_F(JogTest, AnAdditiveMoveCountsFromTheLimit)
{
    auto& jog = enabled(MC_QV_JogLimitPosition, {.LastPosition = 300});
    hold(jog.JogPositive, jog.Jogging);
    // The move adds to the target of the jog, not to the place the axis has reached: 300 + 5 user
    // units give 3050.
    EXPECT_EQ(machine.execute(MC_MoveAdditive, moveBy(axis, 5)), done);
    EXPECT_EQ(driveAxis().position(), 3050);
    EXPECT_EQ(outcomeOf(jog), aborted);
}

TEST_F(JogTest, RefusesPositionsItCannotUse)
{
    // An empty range, a reversed one, a value too large for a 32-bit position, and NaN, which a
    // plain comparison of the two limits would not catch.
    for (const f32 last : {5.0F, 4.0F, 1e12F, NAN})
        EXPECT_EQ(outcomeOf(enabled(MC_QV_JogLimitPosition, {.FirstPosition = 5, .LastPosition = last})),
                  Error::invalidInput);
    EXPECT_EQ(outcomeOf(enabled(MC_QV_JogTargetPosition)), Error::noPeriod);
}

TEST_P(PeriodicJogTest, TakesTargetsFromZeroToThePeriodItself)
{
    // The check applies to rounded drive units: -0.04 is -0.4 and becomes 0, while -0.06 becomes
    // -1. In the same way 360.06 becomes 3601, one more than the period.
    const std::pair<f32, Outcome> cases[] = {{360, busy},
                                             {-0.04F, busy},
                                             {360.06F, Error::targetOutsidePeriod},
                                             {-0.06F, Error::targetOutsidePeriod},
                                             {NAN, Error::invalidInput}};
    for (const auto& [target, outcome] : cases)
        EXPECT_EQ(outcomeOf(enabled(MC_QV_JogTargetPosition, {.TargetPosition = target})), outcome) << target;
}

TEST_P(PeriodicJogTest, ComesToItsTargetFromEitherSideOrPassesIt)
{
    auto& jog = enabled(MC_QV_JogTargetPosition, {.TargetPosition = 90, .GoToTarget = true});
    hold(jog.JogNegative, jog.MovingToTarget);
    hold(jog.JogNegative, jog.TargetReached);
    // Going down from 0, the first place that shows 90 within the period is -270, or -2700 in the
    // drive.
    EXPECT_EQ(driveAxis().position(), 900 - 3600);
    EXPECT_FALSE(jog.MovingToTarget || jog.Jogging);
    letGo(jog);
    EXPECT_FALSE(jog.TargetReached);

    jog.GoToTarget = false;
    jog.JogPositive = true;
    // Passing 1000 proves that the target at 900 was crossed without a stop. When GoToTarget is
    // set after that, the next place in this direction is 4500, which splits into the offset 3600
    // and the position 900.
    machine.runUntil([&] { return driveAxis().position() > 1000; });
    EXPECT_EQ(stateOf(axis), AxisState::continuousMotion);
    hold(jog.GoToTarget, jog.TargetReached);
    EXPECT_EQ(driveAxis().position(), 900 + 3600);
    EXPECT_EQ(recordOf(axis)->modulo.cmd_offset, 3600);
    EXPECT_EQ(recordOf(axis)->modulo.cmd_pos, 900);
}

TEST_P(PeriodicJogTest, BindsItsLimitsToThePeriodInWhichItWasEnabled)
{
    // 730 lies in the period that begins at 720, so the limits are 620 and 1120. The upper one is
    // already in the next period, and the way back must still use the lower one of the first.
    ASSERT_EQ(machine.execute(MC_MoveAdditive, moveBy(axis, 730)), done);
    auto& jog = enabled(MC_QV_JogLimitPosition, {.FirstPosition = -100, .LastPosition = 400});
    hold(jog.JogPositive, jog.LimitReached);
    EXPECT_EQ(driveAxis().position(), 7200 + 4000);
    letGo(jog);
    hold(jog.JogNegative, jog.LimitReached);
    EXPECT_EQ(driveAxis().position(), 7200 - 1000);
}

TEST_P(PeriodicJogTest, KeepsItsLimitWhenANewStartCrossesTheEndOfThePeriod)
{
    ASSERT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 330)), done);
    auto& jog = enabled(MC_QV_JogLimitPosition, {.FirstPosition = 330, .LastPosition = 390});
    // The changes of velocity fall on both sides of 3600, where a new period begins. A limit
    // worked out afresh from the current period would move from 3900 to 7500.
    for (i32 changeAt = 3560; changeAt < 3610; changeAt += 2) {
        jog.JogPositive = true;
        machine.runUntil([&] { return driveAxis().position() >= changeAt; });
        jog.Velocity += 0.01F;
        hold(jog.JogPositive, jog.LimitReached);
        ASSERT_EQ(driveAxis().position(), 3900) << changeAt;
        letGo(jog);
        // Brings the axis back to 3300, so that the next pass crosses the end of the period again.
        hold(jog.JogNegative, jog.LimitReached);
        letGo(jog);
    }
}

TEST_P(PeriodicJogTest, HaltsWhenTheTargetCannotBeReadBack)
{
    // The target's parameter is refused but not the start, so the axis can already be moving when
    // the block gives up. It must be at rest by the time the error shows.
    drive.refuse(recordOf(axis).parIds().targetPosition);
    auto& jog = enabled(MC_QV_JogTargetPosition, {.TargetPosition = 300, .GoToTarget = true, .JogPositive = true});
    EXPECT_EQ(machine.await(jog, 1s), Error::driveError);
    expectRest();
}

} // namespace
} // namespace vrd7::host
