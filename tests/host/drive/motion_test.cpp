/*
 * Checks the motion of a simulated axis against positions, speeds and status bits worked out by
 * hand. The fixture boots the drive, gives the real and the virtual axis the same dynamics and
 * switches the controller on, so a test can start a move at once. Requests go out through send,
 * run advances the cycles and cyclesWhile waits for a status bit to drop. A cycle is 1 ms, so full
 * speed is one unit per cycle.
 */
#include "tests/host/drive/bench.h"

#include <random>

namespace vrd7::host {
namespace {

using enum StatusBit;

// 1000 units/s; 100 ms and 50 units to speed up, 200 ms and 100 units to brake; the limits brake in 25 units.
class DriveMotion : public DriveBench {
protected:
    DriveMotion()
    {
        boot();
        for (const AxisIds& ids : {realAxisIds, virtualAxisIds}) {
            for (const DynamicsIds& dynamics : {ids.dynamics.positive, ids.dynamics.negative}) {
                send(dynamics.speed, 1000);
                send(dynamics.accel, 10000);
                send(dynamics.decel, 5000);
            }
        }
        send(ParId::maxDecelPos, 20000);
        send(ParId::controllerCommand, 258);
    }

    i32 position() const { return inputAt<i32>(monitor); }
    f32 speed() const { return inputAt<f32>(monitor + 4); }

    // Returns how many cycles passed until the bit dropped, 0 if it was already clear. The cap
    // keeps a bit that stays set from hanging the test.
    int cyclesWhile(StatusBit bit)
    {
        int cycles = 0;
        for (; shows(bit) && cycles < 100000; ++cycles)
            run();
        return cycles;
    }

    void homeAt(i32 value, u8 mode = 0)
    {
        ASSERT_EQ(send(ParId::startHoming, Value::of(value, mode)), 0);
        cyclesWhile(moving);
    }

    // Leaves the axis at full speed, and at position 0 at the end of the next cycle.
    void cruise()
    {
        send(ParId::controllerCommand, 258);
        ASSERT_EQ(send(ParId::startPositive, 1000), 0);
        run(200);
        // At one unit per cycle the axis goes from -1 to 0 in the cycle that follows, so where it
        // comes to rest after a stop is the braking distance itself.
        drive.axis().definePosition(-1);
    }
};

TEST_F(DriveMotion, AMoveFollowsItsTrapezoid)
{
    EXPECT_EQ(send(ParId::startAbsolute, 1000), 0);
    EXPECT_TRUE(shows(moving));
    run(100);
    EXPECT_EQ(position(), 50);
    EXPECT_FLOAT_EQ(speed(), 1000);
    // Speeding up used 50 units and braking needs 100, which leaves 850 at one unit per cycle; the
    // braking adds 200 cycles.
    EXPECT_NEAR(cyclesWhile(moving), 850 + 200, 1);
    EXPECT_EQ(position(), 1000);
    EXPECT_TRUE(shows(inPosition));

    send(ParId::startRelative, 0);
    EXPECT_TRUE(shows(moving) && !shows(inPosition));
    run();
    EXPECT_TRUE(!shows(moving) && shows(inPosition));

    send(ParId::startRelativeVirtual, -300);
    cyclesWhile(movingVirtual);
    EXPECT_EQ(inputAt<i32>(monitor + 8), -300);
    EXPECT_TRUE(shows(inPositionVirtual));
    EXPECT_EQ(position(), 1000);
}

TEST(DriveKinematics, AnyApproachEndsAtItsTargetWithinItsDynamics)
{
    std::mt19937 random{1};
    const auto between = [&random](f64 low, f64 high) { return std::uniform_real_distribution{low, high}(random); };
    for (int round = 0; round < 300; ++round) {
        const Dynamics dynamics{between(500, 1e4), between(1e3, 1e6), between(1e3, 1e6)};
        Kinematics state{between(-2e9, 2e9), between(-3e3, 3e3)};
        // Odd rounds aim within 2 units, where many starts are too fast to stop in time; even
        // rounds aim up to 2000 units away.
        const f64 target = std::round(state.position + between(-1, 1) * (round % 2 != 0 ? 2 : 2000));
        // The start can be faster than the limit, up to 3000 against as little as 500, so the
        // larger one bounds the step.
        const f64 fastest = std::max(dynamics.speed, std::abs(state.speed));
        bool arrived = false;
        for (int cycle = 0; cycle < 20000 && !arrived; ++cycle) {
            const Kinematics before = state;
            arrived = approach(state, target, {dynamics, dynamics}, 1e-3);
            ASSERT_LE(std::abs(state.position - before.position), fastest * 1e-3 + 2e-3) << round;
            ASSERT_LE(std::abs(state.speed - before.speed), std::max(dynamics.accel, dynamics.decel) * 1.001e-3);
        }
        ASSERT_TRUE(arrived) << round;
        ASSERT_EQ(state.position, target);
    }
}

TEST_F(DriveMotion, EndlessMovesObeyOverridesTurnRoundAndWrap)
{
    homeAt(INT32_MAX - 10);
    send(ParId::startPositive, 333.5);
    run(100);
    EXPECT_EQ(speed(), 333.5F);
    // The axis covers about 27 units in 100 ms but had 10 left to INT32_MAX, so its position
    // wraps.
    EXPECT_LT(position(), 0);
    // The first value halves a commanded speed, 800 to 400. A start at the current speed must then
    // keep -400, not halve it again.
    send(ParId::overrides, Value::of(u16{5000}, u16{10000}));
    send(ParId::startNegative, 800);
    run(200);
    EXPECT_EQ(speed(), -400);
    send(ParId::startAtCurrentSpeed);
    run(10);
    EXPECT_EQ(speed(), -400);
    send(ParId::startPositive, 0);
    run(200);
    EXPECT_EQ(speed(), 0);
    EXPECT_TRUE(shows(moving) && !shows(inPosition));
}

TEST_F(DriveMotion, StartsAreRefusedForWhatTheAxisCannotDo)
{
    // Each write is accepted and only the start fails: controller off, no speed, a deceleration
    // above the limit of 20000, a speed limit below 1000, a software end before the target. Each
    // old value is put back so that causes don't mix.
    const std::vector<Write> causes = {write(ParId::controllerCommand, 259), write(ParId::moveSpeedPos, 0),
                                       write(ParId::moveDecelPos, 20001), write(ParId::maxSpeedPos, 999),
                                       write(ParId::swEndPos, 99)};
    for (const Write& cause : causes) {
        const Value before = drive.value(cause.parId);
        EXPECT_EQ(send(cause), 0);
        EXPECT_NE(send(ParId::startAbsolute, 100), 0) << cause;
        EXPECT_FALSE(shows(moving));
        send(cause.parId, before);
    }
    send(ParId::swEndPos, 99);
    send(ParId::ignoreSwEnds, 1);
    EXPECT_EQ(send(ParId::startAbsolute, 100), 0);
    EXPECT_THAT(drive.axis().messages(), IsEmpty());

    drive.overrideStatus(ready, false);
    EXPECT_NE(send(ParId::controllerCommand, 258), 0);
}

TEST_F(DriveMotion, TargetsInAPeriodTakeTheChosenWay)
{
    struct Case {
        int direction, target, origin, reached;
    };
    send(ParId::period, 360);
    // From 820, which is 100 into the third period.
    for (const Case& c : {Case{0, 50, 0, 1130},
                          {0, 100, 0, 820},
                          {1, 150, 0, 510},
                          {2, 50, 0, 770},
                          {3, 290, 0, 650},
                          {3, 280, 0, 1000},
                          {8, 400, 0, 1120},
                          {0, 0, 800, 1160}}) {
        homeAt(820);
        if (c.origin != 0)
            send(ParId::periodOffset, c.origin);
        EXPECT_EQ(read(ParId::periodOffset).as<i32>(), c.origin);
        send(ParId::periodDirection, c.direction);
        EXPECT_EQ(send(ParId::startInPeriod, c.target), 0);
        EXPECT_EQ(read(ParId::targetPosition).as<i32>(), c.reached);
        cyclesWhile(moving);
        EXPECT_EQ(position(), c.reached);
    }
}

TEST_F(DriveMotion, ATriggerEdgeMovesTheTarget)
{
    struct Case {
        u8 variant, event;
        int distance, reached;
    };
    // The edge comes at position 250.
    for (const Case& c : {Case{1, 20, 200, 450}, {1, 20, 900, 1000}, {2, 23, 900, 1150}, {0, 20, 200, 1000}}) {
        const StatusBit trigger = c.event < 22 ? trigger1 : trigger2;
        const bool rising = c.event % 2 == 0;
        homeAt(0);
        // The input has to rest at the opposite level first, or setting it later would make no
        // edge.
        drive.setInput(trigger, !rising);
        send(ParId::triggerStop, Value::of(c.distance, c.event));
        send(ParId::startAbsolute, Value::of(1000, c.variant));
        run(300);
        drive.setInput(trigger, rising);
        cyclesWhile(moving);
        EXPECT_EQ(position(), c.reached);
    }
}

TEST_F(DriveMotion, StopsUseTheirRampAndAreNoFaults)
{
    struct Case {
        Write stop;
        int distance;
        bool staysOn;
    };
    send(ParId::stopConfigIndex, 2);
    send(ParId::stopControllerState, 0);
    // The distance is the speed squared over twice the deceleration, so 2000 gives 1000000 / 4000
    // = 250. A deceleration of 0 brakes at the limit, and switching the controller off ends the
    // motion at once.
    for (const Case& c : {Case{write(ParId::halt, 1000), 500, true},
                          {write(ParId::stopWithDecel, 2000), 250, true},
                          {write(ParId::stopWithDecel, 0), 25, true},
                          {write(ParId::haltWithMoveDecel), 100, true},
                          {write(ParId::quickstop), 25, false},
                          {write(ParId::stopWithConfig, 1), 25, true},
                          {write(ParId::stopWithConfig, 2), 25, false},
                          {write(ParId::controllerCommand, 259), 0, false}}) {
        SCOPED_TRACE(c.stop);
        cruise();
        EXPECT_EQ(send(c.stop), 0);
        EXPECT_FALSE(shows(stoppingAfterFault));
        cyclesWhile(moving);
        EXPECT_EQ(position(), c.distance);
        EXPECT_EQ(shows(controllerOn), c.staysOn);
        EXPECT_FALSE(shows(inPosition));
    }
}

TEST_F(DriveMotion, AFaultShowsUntilRestAndForItsShortestTime)
{
    send(ParId::minStopBitTime, 8000);
    cruise();
    drive.axis().raiseFault(Error{4007}, 9);
    EXPECT_NE(send(ParId::startPositive, 10), 0);
    EXPECT_TRUE(shows(errorQueued) && shows(controllerOn));
    // Braking at the limit takes 50 ms, longer than the shortest time of 8 ms. The virtual axis
    // below is at rest, so there the shortest time decides.
    EXPECT_NEAR(cyclesWhile(stoppingAfterFault), 49, 1);
    EXPECT_FALSE(shows(moving) || shows(controllerOn));
    EXPECT_EQ(read(ParId::errorRecord), Value::of(u16{4007}, u32{9}));
    EXPECT_FALSE(shows(errorQueued));

    drive.virtualAxis().raiseFault();
    run();
    EXPECT_EQ(cyclesWhile(stoppingAfterFaultVirtual), 9);
    EXPECT_TRUE(shows(errorQueuedVirtual));
}

TEST_F(DriveMotion, HomingTakesItsTimeAndCanBeStopped)
{
    drive.encoder().setShaft(3, 1U << 23);
    homeAt(7);
    EXPECT_TRUE(shows(homed));
    EXPECT_EQ(read(ParId::homingOffset).as<i32>(), 7 - 3500);

    send(ParId::minStopBitTime, 30000);
    send(ParId::controllerCommand, 259);
    EXPECT_NE(send(ParId::startHoming, Value::of(0, u8{2})), 0);
    // Mode 5 adds its value to the encoder's 3500, giving 3400, and works with the controller off,
    // where mode 2 is refused. It shows moving for the shortest time.
    EXPECT_EQ(send(ParId::startHoming, Value::of(-100, u8{5})), 0);
    EXPECT_FALSE(shows(homed));
    EXPECT_EQ(cyclesWhile(moving), 30);
    EXPECT_EQ(position(), 3400);

    send(ParId::startHoming, 0);
    send(ParId::halt, 1);
    run(100);
    EXPECT_FALSE(shows(homed) || shows(moving));
    EXPECT_EQ(position(), 3400);

    send(ParId::startHomingVirtual, 55);
    EXPECT_EQ(inputAt<i32>(monitor + 8), 55);
}

TEST_F(DriveMotion, TheEncoderFollowsTheAxisAndWraps)
{
    drive.encoder().revolutionRange = 8;
    drive.encoder().incrementsPerRevolution = 4000;
    send(ParId::unitsPerLoadRev, 200);
    send(ParId::encoderRevsPerLoadRev, 2);
    send(ParId::countDirection, 255);
    homeAt(1000);
    send(ParId::startRelative, 125);
    cyclesWhile(moving);

    // 1.25 revolutions backwards from 0.
    using Words = std::array<u32, 8>;
    // A turn of the encoder is 200 / 2 = 100 units, so 125 units are 5000 increments. Back from 0
    // they wrap at 8 * 4000 = 32000 to 27000, which is 6 turns and 3000.
    EXPECT_EQ(load<Words>(readBlock(ParId::encoderDataBlock)), (Words{3000, 6, 1125, 8, 2, 200, 4000, 255}));
    // The wrapped 6.75 turns are 675 units, negative because the count direction is reversed.
    EXPECT_EQ(drive.encoder().position(), -675);
}

} // namespace
} // namespace vrd7::host
