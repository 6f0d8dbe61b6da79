// The drive's event start, with a CMP instance that turns a value into events.
#include "host/drive/units/torque_control.h"
#include "tests/host/drive/bench.h"

namespace vrd7::host {
namespace {

enum EventStartMode : u16 { off = 0, once = 1, afterEachMove = 2, atEveryEvent = 3 };
constexpr u16 countRises = 10;
constexpr u16 countFalls = 12;
constexpr ParId trigger = ParId::tuneOptions; // a plain parameter that the test sets
constexpr u8 slot = 1;

// 1000 units/s, 10000 units/s^2 and 5000 units/s^2 to brake, in both directions.
class DriveEventStart : public DriveBench {
protected:
    DriveEventStart()
    {
        boot();
        for (const DynamicsIds& dynamics : {realAxisIds.dynamics.positive, realAxisIds.dynamics.negative}) {
            send(dynamics.speed, 1000);
            send(dynamics.accel, 10000);
            send(dynamics.decel, 5000);
        }
        send(ParId::controllerCommand, 258);
        // CMP and VAR both take slot 1, as slots are counted for each type. The comparator sets
        // the trigger against 0 and its result is the event source; its mode is left to the tests,
        // which choose whether rises or falls count.
        EXPECT_EQ(send(ParId::createInstance, toNumber(of(ParId::cmpMode))), 0);
        EXPECT_EQ(send(ParId::createInstance, toNumber(of(ParId::var0I32))), 0);
        send(of(ParId::cmpInput), Value::of(trigger));
        send(of(ParId::cmpThreshold), Value::of(0.0F));
        send(ParId::eventStartSource, Value::of(of(ParId::cmpResult)));
    }

    static ParId of(ParId parameter) { return instanceParId(parameter, slot); }

    // One rise and one fall, each level held for two cycles, so either counting mode gets one
    // event from a pulse that starts at 0.
    void pulse()
    {
        drive.setValue(trigger, 1);
        run(2);
        drive.setValue(trigger, 0);
        run(2);
    }

    bool isArmed() { return read(ParId::eventStartStatus).as<u8>() == 1; }
    i32 target() { return read(ParId::targetPosition).as<i32>(); }
};

TEST_F(DriveEventStart, ACountedRiseStartsTheMoveToTheTargetOnce)
{
    send(of(ParId::cmpMode), countRises);
    send(ParId::eventStartTargetSource, Value::of(of(ParId::var0I32)));
    drive.setValue(of(ParId::var0I32), 300);
    send(ParId::eventStartCommand, Value::of(ParId::startAbsolute));
    // The mode comes last because writing it arms the event start, with the target source and the
    // command already in place.
    send(ParId::eventStartMode, once);
    run(5);
    EXPECT_TRUE(isArmed());
    EXPECT_FALSE(drive.axis().isMoving());

    drive.setValue(trigger, 1);
    run(3);
    EXPECT_TRUE(drive.axis().isMoving());
    EXPECT_EQ(target(), 300);
    EXPECT_FALSE(isArmed());
    drive.setValue(trigger, 0);
    // The way of 300 takes 450 ms: 100 to speed up, 150 at 1000 units/s and 200 to brake.
    run(2000);
    EXPECT_EQ(drive.axis().position(), 300);
    pulse();
    EXPECT_FALSE(drive.axis().isMoving());
}

TEST_F(DriveEventStart, AFallStartsAVelocityMoveAtTheSpeedOfItsSourceWhichItsSpeedParameterShows)
{
    // The trigger is high before the event start is armed, so that the first event can only be the
    // fall below.
    drive.setValue(trigger, 1);
    send(of(ParId::cmpMode), countFalls);
    send(ParId::eventStartSpeedSource, Value::of(of(ParId::var0F32)));
    drive.setValue(of(ParId::var0F32), 400);
    send(ParId::eventStartCommand, Value::of(ParId::startNegative));
    send(ParId::eventStartMode, atEveryEvent);
    run(3);
    EXPECT_FALSE(drive.axis().isMoving());
    drive.setValue(trigger, 0);
    run(300);
    // The source gives 400 without a sign; startNegative supplies the direction.
    EXPECT_FLOAT_EQ(drive.axis().speed(), -400);
    EXPECT_EQ(read(ParId::moveSpeedNeg).as<f32>(), 400);
    EXPECT_TRUE(isArmed());

    // Again and again, also during its move.
    drive.setValue(of(ParId::var0F32), 200);
    pulse();
    // Slowing from 400 to 200 takes 40 ms at 5000 units/s².
    run(300);
    EXPECT_FLOAT_EQ(drive.axis().speed(), -200);
    EXPECT_TRUE(isArmed());
}

// Mode 2 waits for the end of the move it has started; another movement or a stop ends the event start.
TEST_F(DriveEventStart, AfterEachMoveItWaitsForTheEndAndAnotherMovementEndsIt)
{
    send(of(ParId::cmpMode), countRises);
    send(ParId::eventStartTargetSource, Value::of(of(ParId::var0I32)));
    drive.setValue(of(ParId::var0I32), 100);
    send(ParId::eventStartCommand, Value::of(ParId::startRelative));
    send(ParId::eventStartMode, afterEachMove);
    pulse();
    EXPECT_FALSE(isArmed());
    // This rise comes while the move is still running and is dropped: the axis ends at 100, not at
    // 200.
    pulse();
    run(2000);
    EXPECT_EQ(drive.axis().position(), 100);
    EXPECT_TRUE(isArmed());
    pulse();
    run(2000);
    EXPECT_EQ(drive.axis().position(), 200);

    ASSERT_EQ(send(ParId::startRelative, 50), 0);
    run(2);
    EXPECT_FALSE(isArmed());
    run(2000);
    // Had the event start survived the other movement, this rise would take the axis from 250
    // towards 350.
    pulse();
    run(10);
    EXPECT_FALSE(drive.axis().isMoving());
    EXPECT_EQ(drive.axis().position(), 250);
}

TEST_F(DriveEventStart, ItStartsTorqueControlAndModeZeroDisarmsIt)
{
    send(of(ParId::cmpMode), countRises);
    send(ParId::eventStartCommand, Value::of(ParId::torqueControlCommand));
    // Arming and then writing 0 before the event must leave nothing to start; the same pulse after
    // arming again does start torque control.
    send(ParId::eventStartMode, once);
    send(ParId::eventStartMode, off);
    pulse();
    EXPECT_FALSE(drive.channel(0).unit<TorqueControl>().isActive());
    send(ParId::eventStartMode, once);
    pulse();
    EXPECT_TRUE(drive.channel(0).unit<TorqueControl>().isActive());
    EXPECT_FALSE(isArmed());
}

} // namespace
} // namespace vrd7::host
