/*
 * Checks movements that take their set speed or position from another parameter, and the two
 * monitor values the drive sends back. The fixture boots the drive, sets the ramps and switches
 * the controller on; a test then names a source, starts the movement and changes the source while
 * it runs. Results come from the cyclic inputs at `monitor`.
 */
#include "tests/host/drive/bench.h"

namespace vrd7::host {
namespace {

using enum StatusBit;

// 10000 units/s² to speed up, 5000 to brake. The set values come from parameters the test sets itself.
class CyclicSetValues : public DriveBench {
protected:
    CyclicSetValues()
    {
        boot();
        for (const DynamicsIds& dynamics : {realAxisIds.dynamics.positive, realAxisIds.dynamics.negative}) {
            send(dynamics.speed, 1000);
            send(dynamics.accel, 10000);
            send(dynamics.decel, 5000);
        }
        send(ParId::controllerCommand, 258);
    }

    i32 position() const { return inputAt<i32>(monitor); }
    // Slot 0 of the monitor data fills the first four bytes and slot 1 the next four, so this is a
    // speed only while slot 1 points at one.
    f32 speed() const { return inputAt<f32>(monitor + 4); }

    static constexpr ParId speedSource = ParId::speedGain;
    static constexpr ParId positionSource = ParId::homingOffset;
};

TEST_F(CyclicSetValues, TheSpeedFollowsItsSourceWithTheRampsOfTheBasisMovements)
{
    drive.setValue(speedSource, 500.0);
    EXPECT_EQ(send(ParId::cyclicSpeedSource, raw(speedSource)), 0);
    EXPECT_EQ(send(ParId::startCyclicSpeed, 260), 0);
    EXPECT_TRUE(shows(moving));
    run(60);
    EXPECT_FLOAT_EQ(speed(), 500); // 50 ms to reach it at 10000 units/s²

    drive.setValue(speedSource, -250.0);
    run(10);
    EXPECT_FLOAT_EQ(speed(), 450); // braking at 5000 units/s²
    // From 450 it takes 90 ms to brake to 0 and 25 ms more to reach -250 at 10000 units/s².
    run(200);
    EXPECT_FLOAT_EQ(speed(), -250);
    EXPECT_TRUE(shows(moving));

    // Nothing but a stop or another movement ends it.
    EXPECT_EQ(send(ParId::startRelative, 0), 0);
    run(200);
    EXPECT_FALSE(shows(moving));
}

TEST_F(CyclicSetValues, ThePositionTakesItsSourceInEveryCycle)
{
    drive.setValue(positionSource, Value::of(i32{100}));
    EXPECT_EQ(send(ParId::cyclicPositionSource, raw(positionSource)), 0);
    EXPECT_EQ(send(ParId::startCyclicPosition, 2), 0);
    run();
    EXPECT_EQ(position(), 100);
    drive.setValue(positionSource, Value::of(i32{103}));
    run();
    EXPECT_EQ(position(), 103);
    // 3 units in a cycle of 1 ms make 3000 units/s: the speed of 1000 set in the constructor does
    // not hold the position back.
    EXPECT_FLOAT_EQ(speed(), 3000);
}

TEST_F(CyclicSetValues, AStartWithoutSourceOrControllerIsRefused)
{
    EXPECT_NE(send(ParId::startCyclicSpeed, 260), 0);
    EXPECT_EQ(send(ParId::cyclicPositionSource, raw(positionSource)), 0);
    send(ParId::controllerCommand, 259); // off
    run();
    // The source was accepted above, so only the controller being off can refuse this start.
    EXPECT_NE(send(ParId::startCyclicPosition, 2), 0);
    EXPECT_FALSE(shows(moving));
}

// The monitor data, by default the set position and speed, follow what the controller points them at.
TEST_F(CyclicSetValues, TheMonitorDataShowWhatTheyArePointedAt)
{
    drive.axis().definePosition(1234);
    run();
    EXPECT_EQ(position(), 1234);

    drive.setValue(ParId::speedGain, 2.5);
    drive.setValue(ParId::homingOffset, Value::of(i32{-7}));
    // monitorSlot chooses which of the two slots the next monitorParId writes or reads.
    EXPECT_EQ(send(ParId::monitorSlot, 1), 0);
    EXPECT_EQ(send(ParId::monitorParId, raw(ParId::speedGain)), 0);
    EXPECT_EQ(send(ParId::monitorSlot, 0), 0);
    EXPECT_EQ(send(ParId::monitorParId, raw(ParId::homingOffset)), 0);
    run();
    EXPECT_EQ(position(), -7);
    EXPECT_FLOAT_EQ(speed(), 2.5);
    EXPECT_EQ(read(ParId::monitorParId).as<ParId>(), ParId::homingOffset);

    // The refused slot 2 leaves slot 0 chosen, so the position can be put back below without
    // choosing its slot again.
    EXPECT_NE(send(ParId::monitorSlot, 2), 0);
    EXPECT_NE(send(ParId::monitorParId, raw(ParId::monitorSlot)), 0); // one byte
    EXPECT_EQ(send(ParId::monitorParId, raw(ParId::setPosition)), 0);
    EXPECT_EQ(send(ParId::monitorSlot, 1), 0);
    EXPECT_EQ(send(ParId::monitorParId, raw(ParId::setSpeed)), 0);
    run();
    EXPECT_EQ(position(), 1234);
    EXPECT_FLOAT_EQ(speed(), 0);
}

} // namespace
} // namespace vrd7::host
