// MC_TorqueControl against the drive model.
#include "host/drive/units/torque_control.h"
#include "tests/mc_library/torque/fixture.h"

namespace vrd7::host {
namespace {

struct TorqueTest : AxisTest {
    explicit TorqueTest(bool inverse = false) : AxisTest{motorAxis(inverse)} {}

    void start()
    {
        drive.clearLog();
        ASSERT_EQ(machine.trigger(torque), busy);
        ASSERT_TRUE(machine.runUntil([&] { return torque.InTorque; }, 5s));
    }

    TorqueControl& model() { return drive.channel().unit<TorqueControl>(); }

    // 3 revolutions/s and 30 revolutions/s^2.
    MC_TorqueControl_typ& torque =
        machine.block(MC_TorqueControl, {.Axis = &axis, .Torque = 2, .Velocity = 409.6F, .Acceleration = 4096});
};

struct InverseTorqueTest : TorqueTest {
    InverseTorqueTest() : TorqueTest{true} {}
};

TEST_F(TorqueTest, SendsItsValuesInMotorUnitsAndThenOnlyTheChanges)
{
    start();
    const std::vector<Write> writes = drive.writes();
    ASSERT_GE(writes.size(), 9U);
    EXPECT_THAT(std::vector(writes.end() - 9, writes.end()),
                ElementsAre(write(ParId::enableDecelPos, 500000), write(ParId::enableDecelNeg, 700000),
                            write(ParId::torqueControlSource, 1382), write(ParId::torqueControlRamp, 1e37),
                            write(ParId::torqueControlSetTorque, 2), write(ParId::torqueControlLowerSpeed, -60),
                            write(ParId::torqueControlUpperSpeed, 3), write(ParId::torqueControlAccel, 30),
                            write(ParId::torqueControlCommand, 258)));
    EXPECT_TRUE(torque.Active && torque.Busy && !torque.StatusBit2);
    EXPECT_EQ(stateOf(axis), AxisState::torqueControl);

    start();
    EXPECT_THAT(drive.writes(), IsEmpty());
    torque.Torque = 3;
    start();
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::torqueControlSetTorque, 3)));

    torque.Torque = -1;
    torque.Acceleration = 0;
    model().speedLimited = true;
    start();
    EXPECT_THAT(drive.writes(),
                ElementsAre(write(ParId::torqueControlSetTorque, -1), write(ParId::torqueControlUpperSpeed, 30),
                            write(ParId::torqueControlLowerSpeed, -3), write(ParId::torqueControlAccel, 300)));
    EXPECT_TRUE(torque.StatusBit2);
}

// The block in a slow task has claimed the axis and set up its read when the drive faults, and is called again only
// after the reset: the fault has voided its claim, so it sends nothing, and leaves the state to what the drive does.
TEST_F(TorqueTest, ThatAFaultOvertookBeforeItsListSendsNothingAfterTheReset)
{
    constexpr u32 slowClass = 4;
    auto& slow = machine.block(MC_TorqueControl, {.Axis = &axis, .Torque = 2, .Velocity = 409.6F}, slowClass);
    drive.clearLog();
    slow.Execute = true;
    ASSERT_TRUE(machine.runUntil([&slow] { return slow.Busy; }, 1s));
    ASSERT_TRUE(machine.runUntil([this] { return !drive.writesOf(ParId::cyclicReadParId).empty(); }, 1s));
    machine.runCycles(4);
    driveAxis().raiseFault();
    EXPECT_EQ(machine.reset(axis), done);
    EXPECT_EQ(machine.execute(machine.power(axis)), done);
    machine.runFor(500ms);
    EXPECT_THAT(drive.writesOf(ParId::torqueControlCommand), IsEmpty());
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_FALSE(slow.Busy);
}

TEST_F(InverseTorqueTest, TurnsTheTorqueAndItsSpeedLimitRound)
{
    torque.Acceleration = 1e9F;
    start();
    EXPECT_EQ(drive.number(ParId::actualTorque), -2);
    EXPECT_EQ(drive.number(ParId::torqueControlLowerSpeed), -3);
    EXPECT_EQ(drive.number(ParId::torqueControlAccel), 300);
}

TEST_F(TorqueTest, NeverTakesTheLastTorqueForTheNewOne)
{
    // With several groups of values to read, the status word comes only every few cycles.
    for (u8 number = 1; number <= 8; ++number) {
        const ProbeTrigger trigger{TriggerSource::trigger1, TriggerEdge::rising, ProbedValue::setPosition, number};
        machine.execute(machine.block(MC_TouchProbe, {&axis, trigger}), 100ms);
    }
    ASSERT_GT(recordOf(axis).channel().cyclic.group_cnt, 1);
    torque.TorqueRamp = 10;
    for (u32 phase = 0; phase < 8; ++phase) {
        torque.Torque += 1;
        start();
        EXPECT_EQ(drive.number(ParId::actualTorque), torque.Torque);
        machine.runCycles(phase);
    }
}

TEST_F(TorqueTest, ShowsInTorqueForOneCallWhenExecuteHasFallen)
{
    machine.trigger(torque);
    machine.release(torque);
    ASSERT_TRUE(machine.runUntil([&] { return torque.InTorque; }));
    machine.runCycles(1);
    EXPECT_TRUE(!torque.InTorque && torque.Active && torque.Busy);
}

TEST_F(TorqueTest, AMoveOrAJogEndsItAndLeavesTheDecelerationsAsTheyWere)
{
    auto& move = machine.block(MC_MoveAbsolute, moveTo(axis, 10));
    auto& jog = machine.block(MC_QV_JogVelocity, {&axis, 100, 2000, 30000});
    jog.JogPositive = true;
    for (bool* const trigger : {&move.Execute, &jog.Enable}) {
        model().speed = 500;
        start();
        drive.clearLog();
        *trigger = true;
        EXPECT_EQ(machine.await(torque), aborted);
        EXPECT_FALSE(torque.Active || torque.InTorque);
        machine.runFor(100ms);
        EXPECT_THAT(drive.writes(), testing::IsSupersetOf({write(ParId::enableDecelPos, 300000),
                                                           write(ParId::torqueControlCommand, 259)}));
        EXPECT_FALSE(model().isActive());
        EXPECT_EQ(drive.number(ParId::enableDecelPos), 500000);
        EXPECT_EQ(drive.number(ParId::enableDecelNeg), 700000);
    }
}

// Whichever entry of its list the drive refuses, the block that fails to take the axis leaves it in the state of what
// the drive does: in torque control, or at a standstill when the drive has left it.
TEST_F(TorqueTest, AMoveOrAJogThatFailsToEndItLeavesTheStateOfTheDrive)
{
    auto& move = machine.block(MC_MoveVelocity, moveAt(axis, 100));
    auto& jog = machine.block(MC_QV_JogVelocity, {&axis, 100, 2000, 30000});
    jog.JogPositive = true;
    const Requests refusals[] = {Requests{ParId::enableDecelPos}.once(), Requests{ParId::torqueControlCommand}.once(),
                                 Requests{ParId::enableDecelNeg}.after(1).once()};
    for (bool* const trigger : {&move.Execute, &jog.Enable}) {
        for (const Requests& refused : refusals) {
            SCOPED_TRACE(testing::Message() << raw(refused.parId) << " after " << refused.toPass);
            model().speed = 500;
            start();
            drive.refuse(refused);
            *trigger = true;
            EXPECT_EQ(machine.await(torque), aborted);
            machine.runFor(300ms);
            EXPECT_EQ(stateOf(axis), model().isActive() ? AxisState::torqueControl : AxisState::standstill);
            EXPECT_EQ(driveAxis().isMoving(), model().isActive());
            *trigger = false;
            drive.behave();
            machine.runCycles(2);
        }
    }
}

TEST_F(TorqueTest, StartsAgainAtAnyMomentAfterAHalt)
{
    auto& halt = machine.block(MC_Halt, {.Axis = &axis});
    for (u32 cycles = 0; cycles < 20; ++cycles) {
        start();
        machine.trigger(halt);
        machine.runCycles(cycles);
        machine.trigger(torque);
        machine.runFor(100ms);
        EXPECT_TRUE(torque.InTorque && model().isActive()) << cycles;
    }

    // Also when the status word lags and still says active.
    drive.setValue(ParId::torqueControlStatus, 0b11);
    ASSERT_EQ(machine.execute(halt), done);
    start();
    EXPECT_TRUE(model().isActive());
}

TEST_F(TorqueTest, AStopEndsItAtAnyMoment)
{
    auto& stop = machine.block(MC_Stop, {.Axis = &axis});
    for (u32 cycles = 0; cycles < 40; ++cycles) {
        SCOPED_TRACE(cycles);
        machine.trigger(torque);
        machine.runCycles(cycles);
        EXPECT_EQ(machine.execute(stop, 1s), done);
        EXPECT_EQ(machine.await(torque, 1s), aborted);
        machine.runFor(50ms);
        EXPECT_FALSE(model().isActive());
        EXPECT_EQ(machine.trigger(torque), Error::wrongState);
        machine.release(stop);
        EXPECT_EQ(stateOf(axis), AxisState::standstill);
    }
}

TEST_F(TorqueTest, EndsWithAFault)
{
    start();
    driveAxis().raiseFault();
    EXPECT_THAT(machine.await(torque),
                testing::AnyOf(Outcome{Error::continuousMoveNotPossible}, Outcome{Error::controllerOff}));
    EXPECT_FALSE(torque.Active || torque.InTorque || model().isActive());
    EXPECT_EQ(machine.trigger(torque), Error::wrongState);
}

// The drive restarts under a block in torque control, and before the axis learns of it a second block starts with the
// same values, which need no list: the status word that the drive sent before it restarted is not that block's.
TEST_F(TorqueTest, ShowsNoTorqueFromTheStatusOfADriveThatHasRestarted)
{
    auto& second =
        machine.block(MC_TorqueControl, {.Axis = &axis, .Torque = 2, .Velocity = 409.6F, .Acceleration = 4096});
    for (const u32 cycles : {0U, 2U, 6U}) {
        SCOPED_TRACE(cycles);
        start();
        drive.powerCycle();
        machine.runCycles(cycles);
        ASSERT_EQ(machine.trigger(second), busy);
        bool showed = false;
        machine.runUntil([&] {
            showed = showed || second.InTorque;
            return !second.Busy;
        });
        EXPECT_FALSE(showed);
        EXPECT_TRUE(second.Error);
        second.Execute = torque.Execute = false;
        ASSERT_TRUE(machine.runUntil([this] { return axis.network.init != 0; }, 5s));
        machine.reset(axis);
        machine.readyAxis();
    }
}

// The block's task is so slow that the drive faults, is reset and switched on again while the block has claimed the
// axis and set up its reads, but not yet sent its command: that command goes out afterwards, and is the axis' movement.
TEST_F(TorqueTest, SendsAllValuesAgainAfterARefusal)
{
    drive.refuse(Requests{ParId::torqueControlAccel}.once());
    EXPECT_EQ(machine.execute(torque), Error::listTransferFailed);
    EXPECT_FALSE(model().isActive());
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    start();
    EXPECT_EQ(drive.writes().size(), 7U);
}

TEST_F(TorqueTest, RefusesInvalidInputsBeforeItClaimsTheAxis)
{
    auto& move = longMove();
    torque.TorqueRamp = -1;
    EXPECT_EQ(machine.execute(torque), Error::invalidInput);
    torque.TorqueRamp = 0;
    axis.encoder.units = 0;
    EXPECT_EQ(machine.execute(torque), Error::invalidInput);
    EXPECT_TRUE(recordOf(axis).isClaimedBy(FbId::moveAbsolute, move.move_no));
}

TEST(TorqueBlocks, NeedARealAxisOnADriveThatHasTheFunctions)
{
    for (const MachineDescription& description : {virtualAxis(), unknownProduct()}) {
        McMachine machine{description};
        VRD7AXIS_typ& axis = machine.readyAxis();
        EXPECT_EQ(machine.execute(MC_TorqueControl, {.Axis = &axis}), Error::wrongAxisType);
        EXPECT_EQ(machine.execute(MC_LimitLoad, {.Axis = &axis}), Error::wrongAxisType);
    }
}

} // namespace
} // namespace vrd7::host
