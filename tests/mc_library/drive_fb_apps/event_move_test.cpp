// The event moves against the drive model's event start and CMP instances: the drive starts each move by itself when
// the watched value crosses 0.
#include "tests/mc_library/core/fixture.h"

#include <cmath>

namespace vrd7::host {
namespace {

using testing::IsSubsetOf;
using testing::IsSupersetOf;

// A plain drive parameter that stands for the event.
constexpr ParId eventValue = ParId::tuneOptions;
// One that gives a target, a distance or a speed.
constexpr ParId givenValue = ParId::tuneMaxDistance;

ParId firstInstance(ParId parameter)
{
    return instanceParId(parameter, 7);
}

enum class Kind : u8 { linear, periodic, virtualAxis };

MachineDescription machineOf(Kind kind)
{
    switch (kind) {
    case Kind::linear: return linearAxis();
    case Kind::periodic: return periodicAxis();
    case Kind::virtualAxis: return periodicAxis(ncV_AXIS);
    }
    return linearAxis();
}

struct EventMoveTest : AxisTest {
    explicit EventMoveTest(Kind kind = Kind::linear) : AxisTest{machineOf(kind)}, kind_{kind} {}

    bool isVirtual() const { return kind_ == Kind::virtualAxis; }
    bool isPeriodic() const { return kind_ != Kind::linear; }
    ParId pick(ParId real, ParId onVirtual) const { return isVirtual() ? onVirtual : real; }

    MC_QV_EventMoveAbsolute_typ& absolute(MC_QV_EventMoveAbsolute_typ inputs)
    {
        inputs.Slave = &axis;
        inputs.EventParID = eventValue;
        inputs.CompareMode = 1;
        return machine.block(MC_QV_EventMoveAbsolute, inputs);
    }

    MC_QV_EventMoveAdditive_typ& additive(MC_QV_EventMoveAdditive_typ inputs)
    {
        inputs.Slave = &axis;
        inputs.EventParID = eventValue;
        inputs.CompareMode = 1;
        return machine.block(MC_QV_EventMoveAdditive, inputs);
    }

    MC_QV_EventMoveVelocity_typ& velocity(MC_QV_EventMoveVelocity_typ inputs)
    {
        inputs.Slave = &axis;
        inputs.EventParID = eventValue;
        inputs.CompareMode = 1;
        return machine.block(MC_QV_EventMoveVelocity, inputs);
    }

    template <typename Instance>
    void arm(Instance& block)
    {
        drive.clearLog();
        machine.trigger(block);
        ASSERT_TRUE(machine.runUntil([&] { return block.EventArmed; }, 1s)) << drive.logText();
        EXPECT_TRUE(block.Busy);
        EXPECT_EQ(drive.number(pick(ParId::eventStartStatus, ParId::eventStartStatusVirtual)), 1);
    }

    // The value rises above 0.
    void event()
    {
        drive.setValue(eventValue, 0);
        machine.runCycles(2);
        drive.setValue(eventValue, 1);
        machine.runCycles(2);
    }

    bool isMoving() { return driveAxis().isMoving(); }

    // A stop that takes the axis, and lets it go again.
    void stopAxis()
    {
        auto& stop = machine.block(MC_Stop, {.Axis = &axis, .Deceleration = 5000});
        EXPECT_EQ(machine.execute(stop), done);
        machine.release(stop);
        machine.runCycles(3);
    }
    i32 position() { return driveAxis().position(); }

    Kind kind_;
};

struct PeriodicEventMoveTest : EventMoveTest {
    PeriodicEventMoveTest() : EventMoveTest{Kind::periodic} {}
};

struct EventMoveOnAxes : EventMoveTest, testing::WithParamInterface<Kind> {
    EventMoveOnAxes() : EventMoveTest{GetParam()} {}
};

// Nothing moves until the event, and then the drive goes to the target once; the start commands are the axis' own.
TEST_P(EventMoveOnAxes, AnAbsoluteMoveOfMode1StartsAtTheEventAndIsDoneAtTheTarget)
{
    auto& block = absolute({.Position = 20, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000, .Mode = 1});
    arm(block);
    const ParId variable = firstInstance(ParId::var0I32);
    EXPECT_THAT(
        drive.writes(),
        IsSupersetOf(
            {write(ParId::createInstance, raw(firstInstance(ParId::cmpMode))),
             write(firstInstance(ParId::cmpInput), raw(eventValue)), write(firstInstance(ParId::cmpMode), 10),
             write(pick(ParId::eventStartSource, ParId::eventStartSourceVirtual), raw(firstInstance(ParId::cmpResult))),
             write(pick(ParId::eventStartTargetSource, ParId::eventStartTargetSourceVirtual), raw(variable)),
             write(variable, 200)}));
    const ParId start = isPeriodic() ? pick(ParId::startInPeriod, ParId::startInPeriodVirtual)
                                     : pick(ParId::startAbsolute, ParId::startAbsoluteVirtual);
    EXPECT_THAT(drive.writesOf(pick(ParId::eventStartCommand, ParId::eventStartCommandVirtual)),
                ElementsAre(write(pick(ParId::eventStartCommand, ParId::eventStartCommandVirtual), raw(start))));
    EXPECT_EQ(drive.writes().back(), write(pick(ParId::eventStartMode, ParId::eventStartModeVirtual), 1));
    EXPECT_EQ(stateOf(axis), AxisState::discreteEventMove);
    machine.runFor(100ms);
    EXPECT_FALSE(isMoving());
    EXPECT_EQ(position(), 0);

    event();
    EXPECT_EQ(machine.await(block, 5s), done) << drive.logText();
    EXPECT_EQ(position(), 200);
    EXPECT_FALSE(block.EventArmed);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_FLOAT_EQ(recordOf(axis)->plcopen.commanded_position, 20);
    machine.release(block);
    EXPECT_EQ(machine.await(block), idle);
}

// Mode 3 starts the move at every event, and the block reports each; with Execute FALSE the start stays armed.
TEST_P(EventMoveOnAxes, AVelocityMoveOfMode3StartsAtEveryEventAndStaysArmed)
{
    auto& block = velocity({.Velocity = 50, .Acceleration = 5000, .Deceleration = 5000, .Mode = 3});
    arm(block);
    const ParId variable = firstInstance(ParId::var0F32);
    EXPECT_THAT(
        drive.writes(),
        IsSupersetOf({write(pick(ParId::eventStartSpeedSource, ParId::eventStartSpeedSourceVirtual), raw(variable)),
                      write(variable, 500.0),
                      write(pick(ParId::eventStartCommand, ParId::eventStartCommandVirtual),
                            raw(pick(ParId::startPositive, ParId::startPositiveVirtual)))}));
    EXPECT_EQ(stateOf(axis), AxisState::continuousEventMove);
    event();
    ASSERT_TRUE(machine.runUntil([&] { return block.InVelocity; }, 2s)) << drive.logText();
    EXPECT_NEAR(driveAxis().speed(), 500, 1);
    EXPECT_TRUE(block.EventArmed && block.Busy);

    // Execute falls: the start stays on the drive, and the block goes on watching without showing InVelocity.
    block.Execute = false;
    machine.runCycles(3);
    EXPECT_FALSE(block.InVelocity);
    EXPECT_TRUE(block.Busy);
    EXPECT_EQ(drive.number(pick(ParId::eventStartStatus, ParId::eventStartStatusVirtual)), 1);

    // Another move takes the axis, and ends the drive's event start.
    auto& halt = machine.block(MC_Halt, {.Axis = &axis, .Deceleration = 5000});
    EXPECT_EQ(machine.execute(halt), done);
    EXPECT_TRUE(block.CommandAborted || outcomeOf(block) == idle);
    machine.runCycles(3);
    EXPECT_EQ(outcomeOf(block), idle);
    EXPECT_EQ(drive.number(pick(ParId::eventStartStatus, ParId::eventStartStatusVirtual)), 0);
    event();
    machine.runFor(100ms);
    EXPECT_FALSE(isMoving());
}

INSTANTIATE_TEST_SUITE_P(Axes, EventMoveOnAxes, testing::Values(Kind::linear, Kind::periodic, Kind::virtualAxis));

// Mode 2 starts the move again after each move that an event has started, and shows Done after each.
TEST_F(EventMoveTest, AnAdditiveMoveOfMode2MovesByTheDistanceAtEachEvent)
{
    auto& block = additive({.Distance = 5, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000, .Mode = 2});
    arm(block);
    EXPECT_THAT(drive.writesOf(ParId::eventStartCommand),
                ElementsAre(write(ParId::eventStartCommand, raw(ParId::startRelative))));
    for (const i32 expected : {50, 100, 150}) {
        SCOPED_TRACE(expected);
        event();
        ASSERT_TRUE(machine.runUntil(
            [&] { return position() == expected && !isMoving() && block.Done && block.EventArmed; }, 5s))
            << drive.logText();
        EXPECT_TRUE(block.Busy);
    }
    machine.release(block);
    machine.runCycles(3);
    EXPECT_FALSE(block.Done);
    EXPECT_TRUE(block.Busy);
    // A stop takes the axis, and the block ends.
    stopAxis();
    EXPECT_EQ(outcomeOf(block), idle);
}

// In Mode 1 the additive target is fixed at arming: from the target of the running move, written as an absolute start.
TEST_F(EventMoveTest, AnAdditiveMoveOfMode1AddsTheDistanceToTheRunningMovesTarget)
{
    auto& running = machine.block(MC_MoveAbsolute, {&axis, 100, 200, 20000, 30000});
    ASSERT_EQ(machine.execute(running, 50ms), busy);
    auto& block = additive({.Distance = 30, .Velocity = 1000, .Acceleration = 20000, .Deceleration = 20000, .Mode = 1});
    arm(block);
    EXPECT_THAT(drive.writes(), IsSupersetOf({write(firstInstance(ParId::var0I32), 1300),
                                              write(ParId::eventStartCommand, raw(ParId::startAbsolute))}));
    machine.runCycles(1);
    EXPECT_TRUE(running.CommandAborted);
    event();
    EXPECT_EQ(machine.await(block, 5s), done);
    EXPECT_EQ(position(), 1300);
}

// On an axis with a period a negative sum stays within the period, the offset of the period taking the rest.
TEST_F(PeriodicEventMoveTest, AnAdditiveTargetBelowThePeriodsStartLiesInThePeriodBefore)
{
    auto& block = additive({.Distance = -20, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000, .Mode = 1});
    arm(block);
    EXPECT_THAT(drive.writesOf(firstInstance(ParId::var0I32)), ElementsAre(write(firstInstance(ParId::var0I32), -200)));
    const mc::McObj& record = *recordOf(axis);
    EXPECT_EQ(record.modulo.cmd_pos, 3400);
    EXPECT_EQ(record.modulo.cmd_offset, -3600);
    EXPECT_FLOAT_EQ(record.plcopen.commanded_position, 340);
    event();
    EXPECT_EQ(machine.await(block, 5s), done);
    EXPECT_EQ(position(), -200);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

// The fixed target of Mode 1 adds the distance to the target of a discrete move only; in any other state, a coupling or
// a move that the drive makes by itself among them, to where the axis stands. A sum below the period's start lies in a
// period before, its offset taking the rest.
TEST_F(PeriodicEventMoveTest, AnAdditiveTargetOfMode1StartsFromTheTargetOnlyInADiscreteMove)
{
    ASSERT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 100)), done);
    struct Case {
        AxisState state;
        i32 target; // what the VAR holds: offset and position within the period
        i32 inPeriod;
        i32 offset;
    };
    // The axis stands at 1000 in the period from 0; the last target, poked below, is 500 in the period from 3600.
    const Case cases[] = {
        {AxisState::discreteMotion, 2900, 2900, 0},      {AxisState::discreteEventMove, 2900, 2900, 0},
        {AxisState::geared, -200, 3400, -3600},          {AxisState::cammed, -200, 3400, -3600},
        {AxisState::camAutomat, -200, 3400, -3600},      {AxisState::camPositioning, -200, 3400, -3600},
        {AxisState::cyclicSetValues, -200, 3400, -3600}, {AxisState::otherMotion, -200, 3400, -3600},
    };
    mc::McObj& record = *recordOf(axis);
    auto& block = additive({.Distance = -120, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000, .Mode = 1});
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << std::hex << raw(c.state));
        record.modulo.cmd_offset = 3600;
        record.modulo.cmd_pos = 500;
        record.state_word = c.state;
        arm(block);
        EXPECT_EQ(drive.number(firstInstance(ParId::var0I32)), c.target);
        EXPECT_EQ(record.modulo.cmd_pos, c.inPeriod);
        EXPECT_EQ(record.modulo.cmd_offset, c.offset);
        EXPECT_FLOAT_EQ(record.plcopen.commanded_position, static_cast<f32>(c.inPeriod) / 10);
        machine.release(block);
        stopAxis();
        ASSERT_EQ(outcomeOf(block), idle);
        ASSERT_EQ(position(), 1000);
    }
}

// A distance from a drive parameter is one that the drive adds when the event comes, also in Mode 1.
TEST_F(EventMoveTest, ADistanceFromADriveParameterIsARelativeStart)
{
    drive.setValue(givenValue, 70);
    auto& block =
        additive({.Velocity = 100, .Acceleration = 1000, .Deceleration = 1000, .Mode = 1, .DistanceParID = givenValue});
    arm(block);
    EXPECT_THAT(drive.writes(), IsSupersetOf({write(ParId::eventStartTargetSource, raw(givenValue)),
                                              write(ParId::eventStartCommand, raw(ParId::startRelative))}));
    EXPECT_THAT(drive.writesOf(ParId::createInstance),
                ElementsAre(write(ParId::createInstance, raw(firstInstance(ParId::cmpMode)))));
    event();
    EXPECT_EQ(machine.await(block, 5s), done);
    EXPECT_EQ(position(), 70);
}

// A speed from a drive parameter is read back from the speed parameter of its direction; Velocity is not used.
TEST_F(EventMoveTest, ASpeedFromADriveParameterIsReachedInTheNegativeDirection)
{
    drive.setValue(givenValue, 300);
    auto& block = velocity({.Velocity = std::numeric_limits<f32>::quiet_NaN(),
                            .Acceleration = 5000,
                            .Deceleration = 5000,
                            .Direction = MoveDirection::negative,
                            .Mode = 1,
                            .VelocityParID = givenValue});
    arm(block);
    EXPECT_THAT(drive.writes(), IsSupersetOf({write(ParId::eventStartSpeedSource, raw(givenValue)),
                                              write(ParId::eventStartCommand, raw(ParId::startNegative))}));
    event();
    ASSERT_TRUE(machine.runUntil([&] { return block.InVelocity; }, 2s)) << drive.logText();
    EXPECT_NEAR(driveAxis().speed(), -300, 1);
    EXPECT_FALSE(block.EventArmed);
    EXPECT_FLOAT_EQ(drive.number(ParId::moveSpeedNeg), 300);
}

// At the event the drive takes the speed from the parameter into the speed of the direction, behind what the library
// has sent: a speed limit of 0 that a later move sends for that direction reaches the drive all the same.
TEST_F(EventMoveTest, TheSpeedThatTheDriveHasTakenIsSentAgain)
{
    drive.setValue(givenValue, 300);
    auto& block = velocity({.Acceleration = 5000,
                            .Deceleration = 5000,
                            .Direction = MoveDirection::negative,
                            .Mode = 1,
                            .VelocityParID = givenValue});
    arm(block);
    event();
    ASSERT_TRUE(machine.runUntil([&] { return block.InVelocity; }, 2s)) << drive.logText();
    machine.release(block);
    stopAxis();
    ASSERT_EQ(outcomeOf(block), idle);

    constexpr u16 maxVelocityAppl = 9;
    EXPECT_EQ(machine.execute(MC_WriteParameter, {.Axis = &axis, .ParameterNumber = maxVelocityAppl, .Value = 0}),
              done);
    drive.clearLog();
    machine.execute(MC_MoveAbsolute, moveTo(axis, -10));
    EXPECT_EQ(drive.number(ParId::moveSpeedNeg), 0) << drive.logText();
}

// The event moves of an axis share the CMP and the VAR instance, and a second arming sends only what has changed.
TEST_F(EventMoveTest, ArmingsShareTheInstancesAndSendOnlyWhatHasChanged)
{
    const MC_QV_EventMoveAbsolute_typ inputs{
        .Position = 20, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000, .Mode = 2};
    auto& block = absolute(inputs);
    arm(block);
    machine.release(block);
    stopAxis();
    ASSERT_EQ(outcomeOf(block), idle);

    arm(block);
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::eventStartMode, 2)));

    machine.release(block);
    stopAxis();
    auto& other = additive({.Distance = 5, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000, .Mode = 3});
    arm(other);
    EXPECT_THAT(drive.writesOf(ParId::createInstance), IsEmpty());
    EXPECT_THAT(drive.writes(), ElementsAre(write(firstInstance(ParId::var0I32), 50),
                                            write(ParId::eventStartCommand, raw(ParId::startRelative)),
                                            write(ParId::eventStartMode, 3)));
    event();
    ASSERT_TRUE(machine.runUntil([&] { return other.Done; }, 5s));
    EXPECT_EQ(position(), 50);
}

// The speeds of a Velocity of 0 are the axis' limits when PLCopen parameter 1012 says so.
TEST_F(EventMoveTest, AVelocityOf0TakesTheSpeedLimits)
{
    recordOf(axis)->plcopen.dyn_option = mc::DynOption::limits;
    auto& block = absolute({.Position = 20, .Mode = 1});
    arm(block);
    const AxisDynamics& limits = axis.limits.dynamics;
    EXPECT_EQ(drive.number(ParId::moveSpeedPos), limits.speed_pos);
    EXPECT_EQ(drive.number(ParId::moveSpeedNeg), limits.speed_neg);
    EXPECT_EQ(drive.number(ParId::moveAccelPos), limits.accel_pos);
    EXPECT_EQ(drive.number(ParId::moveDecelNeg), limits.decel_neg);
}

struct BadInput {
    const char* name;
    std::function<Outcome(EventMoveTest&)> run;
    Error error;
};

template <typename Instance>
Outcome runOnce(EventMoveTest& test, void (*function)(Instance*), Instance inputs)
{
    inputs.Slave = &test.axis;
    inputs.EventParID = eventValue;
    return test.machine.execute(function, inputs);
}

// Bad input gives its error, and nothing reaches the drive.
TEST_F(EventMoveTest, BadInputIsRefusedBeforeAnythingIsSent)
{
    constexpr f32 nan = std::numeric_limits<f32>::quiet_NaN();
    const BadInput cases[] = {
        {"CompareMode 2",
         [](EventMoveTest& t) {
             return runOnce(t, MC_QV_EventMoveAbsolute, {.CompareMode = 2, .Position = 1, .Mode = 1});
         },
         Error::invalidInput},
        {"Mode 4", [](EventMoveTest& t) { return runOnce(t, MC_QV_EventMoveAbsolute, {.Position = 1, .Mode = 4}); },
         Error::invalidInput},
        {"Mode 0", [](EventMoveTest& t) { return runOnce(t, MC_QV_EventMoveAdditive, {.Distance = 1, .Mode = 0}); },
         Error::invalidInput},
        {"velocity Mode 2",
         [](EventMoveTest& t) { return runOnce(t, MC_QV_EventMoveVelocity, {.Velocity = 1, .Mode = 2}); },
         Error::invalidInput},
        {"velocity Direction 3",
         [](EventMoveTest& t) {
             return runOnce(t, MC_QV_EventMoveVelocity,
                            {.Velocity = 1, .Direction = MoveDirection::shortest, .Mode = 1});
         },
         Error::invalidInput},
        {"negative velocity",
         [](EventMoveTest& t) { return runOnce(t, MC_QV_EventMoveVelocity, {.Velocity = -1, .Mode = 1}); },
         Error::invalidInput},
        {"NaN position",
         [nan](EventMoveTest& t) { return runOnce(t, MC_QV_EventMoveAbsolute, {.Position = nan, .Mode = 1}); },
         Error::invalidInput},
        {"infinite acceleration",
         [](EventMoveTest& t) {
             return runOnce(t, MC_QV_EventMoveAdditive,
                            {.Distance = 1, .Acceleration = std::numeric_limits<f32>::infinity(), .Mode = 1});
         },
         Error::invalidInput},
        {"distance beyond 32 bits",
         [](EventMoveTest& t) { return runOnce(t, MC_QV_EventMoveAdditive, {.Distance = 3e9F, .Mode = 1}); },
         Error::invalidInput},
    };
    for (const BadInput& bad : cases) {
        SCOPED_TRACE(bad.name);
        drive.clearLog();
        EXPECT_EQ(bad.run(*this), bad.error);
        EXPECT_THAT(drive.writes(), IsEmpty());
        EXPECT_EQ(stateOf(axis), AxisState::standstill);
        EXPECT_THAT(heldLocks(axis), IsEmpty());
    }
}

// A target of exactly one period is outside it, unless the direction lets it lie beyond.
TEST_F(PeriodicEventMoveTest, ATargetOfOnePeriodIsOutsideTheAxisPeriod)
{
    MC_QV_EventMoveAbsolute_typ inputs{
        .Position = 360, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000, .Mode = 1};
    EXPECT_EQ(runOnce(*this, MC_QV_EventMoveAbsolute, inputs), Error::targetOutsidePeriod);
    inputs.Direction = MoveDirection{4};
    EXPECT_EQ(runOnce(*this, MC_QV_EventMoveAbsolute, inputs), Error::invalidInput);
    EXPECT_THAT(drive.writes(), IsEmpty());
    inputs.Direction = MoveDirection::beyondPeriod;
    auto& block = absolute(inputs);
    arm(block);
    event();
    EXPECT_EQ(machine.await(block, 5s), done) << drive.logText();
    EXPECT_EQ(position(), 3600);
}

// The start is refused while the axis is stopping, and a stop while armed aborts the block.
TEST_F(EventMoveTest, AStopWhileArmedAbortsTheBlockAndEndsTheStart)
{
    auto& block = absolute({.Position = 20, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000, .Mode = 1});
    arm(block);
    auto& stop = machine.block(MC_Stop, {.Axis = &axis, .Deceleration = 5000});
    EXPECT_EQ(machine.execute(stop), done);
    machine.runCycles(2);
    EXPECT_TRUE(block.CommandAborted);
    EXPECT_FALSE(block.Busy || block.EventArmed);
    event();
    machine.runFor(100ms);
    EXPECT_FALSE(isMoving());
    EXPECT_EQ(machine.execute(block), Error::movementNotAllowed);
}

} // namespace
} // namespace vrd7::host

namespace vrd7::host {
namespace {

// A new command finds the axis at the speed that the last one started, and reports it at once.
TEST_F(EventMoveTest, ANewCommandFindsTheAxisAtSpeed)
{
    auto& block = velocity({.Velocity = 50, .Acceleration = 5000, .Deceleration = 5000, .Mode = 3});
    arm(block);
    event();
    ASSERT_TRUE(machine.runUntil([&] { return block.InVelocity; }, 2s));
    machine.release(block);
    machine.runCycles(3);
    machine.trigger(block);
    EXPECT_TRUE(machine.runUntil([&] { return block.InVelocity; }, 2s)) << drive.logText();
}

// Execute has fallen, and the event starts a move to where the axis stands: the command still ends.
TEST_F(EventMoveTest, AMoveOfMode1ThatIsNothingEndsAfterExecuteHasFallen)
{
    auto& block = absolute({.Position = 0, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000, .Mode = 1});
    arm(block);
    block.Execute = false;
    machine.runCycles(3);
    EXPECT_TRUE(block.Busy);
    event();
    EXPECT_TRUE(machine.runUntil([&] { return outcomeOf(block) == idle; }, 1s));
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

// A fault of the drive ends the move that an event has started, and the block with it.
TEST_F(EventMoveTest, AFaultDuringTheMoveFailsTheBlock)
{
    auto& block = absolute({.Position = 500, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000, .Mode = 1});
    arm(block);
    event();
    ASSERT_TRUE(machine.runUntil([&] { return isMoving(); }, 1s));
    driveAxis().raiseFault();
    EXPECT_EQ(machine.await(block, 2s), Error::discreteMoveNotPossible);
    EXPECT_EQ(stateOf(axis), AxisState::errorStop);
    EXPECT_FALSE(block.EventArmed);
}

// A restart of the drive loses the instances and what the shadows knew: the next arming creates and wires them anew.
TEST_F(EventMoveTest, ArmsAnewAfterARestartOfTheDrive)
{
    auto& block = absolute({.Position = 20, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000, .Mode = 2});
    arm(block);
    drive.powerCycle();
    machine.runUntil([this] { return axis.network.init == 0; }, 1s);
    EXPECT_EQ(machine.await(block, 1s), Error::communicationLost);
    machine.runUntil([this] { return axis.network.init != 0; }, 120s);
    machine.release(block);
    machine.power(axis).Enable = false;
    machine.runCycles(2);
    ASSERT_EQ(machine.reset(axis), done);
    machine.readyAxis();
    arm(block);
    EXPECT_THAT(drive.writesOf(ParId::createInstance),
                ElementsAre(write(ParId::createInstance, raw(firstInstance(ParId::cmpMode))),
                            write(ParId::createInstance, raw(firstInstance(ParId::var0I32)))));
    EXPECT_THAT(drive.writes(), IsSupersetOf({write(firstInstance(ParId::cmpInput), raw(eventValue)),
                                              write(ParId::eventStartSource, raw(firstInstance(ParId::cmpResult))),
                                              write(firstInstance(ParId::var0I32), 200)}));
    event();
    ASSERT_TRUE(machine.runUntil([&] { return block.Done; }, 5s));
    EXPECT_EQ(position(), 200);
}

// An arming that takes its value from a drive parameter claims no VAR instance, and must not mark one created: after a
// restart of the drive, the number that the block still holds may name the new instance of another block.
TEST_F(EventMoveTest, AnArmingMarksOnlyTheInstancesThatItHasClaimed)
{
    auto& block = additive({.Distance = 5, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000, .Mode = 3});
    arm(block);
    machine.release(block);
    stopAxis();

    drive.powerCycle();
    machine.runUntil([this] { return axis.network.init == 0; }, 1s);
    machine.runUntil([this] { return axis.network.init != 0; }, 120s);
    machine.power(axis).Enable = false;
    machine.runCycles(2);
    ASSERT_EQ(machine.reset(axis), done);
    machine.readyAxis();

    // Another event move claims the instances anew, and its list fails before it has created them.
    auto& other = absolute({.Position = 20, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000, .Mode = 3});
    drive.refuse(Requests{ParId::createInstance}.once());
    machine.trigger(other);
    ASSERT_EQ(machine.await(other), Error::invalidInput);
    drive.behave();
    machine.release(other);

    // This block's distance comes from the drive: it creates the CMP, and leaves the VAR as it is.
    drive.setValue(givenValue, 70);
    block.DistanceParID = givenValue;
    arm(block);
    EXPECT_THAT(drive.writesOf(ParId::createInstance),
                ElementsAre(write(ParId::createInstance, raw(firstInstance(ParId::cmpMode)))));
    machine.release(block);
    stopAxis();

    arm(other);
    EXPECT_THAT(drive.writesOf(ParId::createInstance),
                ElementsAre(write(ParId::createInstance, raw(firstInstance(ParId::var0I32)))));
    event();
    ASSERT_TRUE(machine.runUntil([&] { return other.Done; }, 5s)) << drive.logText();
    EXPECT_EQ(position(), 200);
}

// A list that fails after the CMP has been switched off leaves the drive unknown: the next arming switches it on.
TEST_F(EventMoveTest, AnArmingAfterAFailedListWiresTheCmpAnew)
{
    MC_QV_EventMoveAdditive_typ inputs{
        .Distance = 5, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000, .Mode = 3};
    auto& block = additive(inputs);
    arm(block);
    machine.release(block);
    stopAxis();

    block.CompareMode = 0;
    drive.refuse(Requests{firstInstance(ParId::cmpMode)}.after(1).once());
    machine.trigger(block);
    EXPECT_EQ(machine.await(block), Error::invalidInput);
    EXPECT_EQ(drive.number(firstInstance(ParId::cmpMode)), 0);
    drive.behave();
    machine.release(block);

    block.CompareMode = 1;
    arm(block);
    EXPECT_EQ(drive.number(firstInstance(ParId::cmpMode)), 10);
    event();
    ASSERT_TRUE(machine.runUntil([&] { return block.Done; }, 5s));
    EXPECT_EQ(position(), 50);
}

// A new command whose arming list fails leaves neither the drive armed by the command before it nor the axis in the
// event move's state with no block.
TEST_F(EventMoveTest, ANewCommandWhoseArmingFailsLeavesNothingArmed)
{
    auto& block = absolute({.Position = 20, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000, .Mode = 2});
    arm(block);
    block.Execute = false;
    machine.runCycles(3);
    block.Position = 30;
    drive.refuse(Requests{ParId::eventStartMode}.once());
    block.Execute = true;
    EXPECT_EQ(machine.await(block), Error::invalidInput);
    drive.behave();
    EXPECT_NE(stateOf(axis), AxisState::discreteEventMove);
    event();
    machine.runFor(200ms);
    EXPECT_FALSE(isMoving());
    EXPECT_EQ(position(), 0);
    EXPECT_EQ(machine.release(block), idle);
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 10)), done);
}

// The same while the earlier command's move runs: the halt is still under way when the drive has the list, and the
// axis is given back once it stands.
TEST_F(EventMoveTest, ANewCommandWhoseArmingFailsGivesBackTheAxisThatItHalts)
{
    auto& block = additive({.Distance = 30, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000, .Mode = 1});
    arm(block);
    event();
    ASSERT_TRUE(isMoving());
    block.Execute = false;
    machine.runCycles(3);
    block.Distance = 40;
    drive.refuse(Requests{ParId::eventStartMode}.once());
    block.Execute = true;
    EXPECT_EQ(machine.await(block), Error::invalidInput);
    drive.behave();
    EXPECT_FALSE(isMoving());
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_EQ(machine.release(block), idle);
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 10)), done);
}

// The same with Execute fallen and risen again during a long move: the axis ends at a standstill, whichever of the
// block and the cycle gives it back.
TEST_F(EventMoveTest, AFailedArmingDuringTheMoveBeforeLeavesTheAxisAtAStandstill)
{
    auto& block = additive({.Distance = 100000, .Velocity = 100, .Acceleration = 1000, .Deceleration = 100, .Mode = 1});
    arm(block);
    event();
    ASSERT_TRUE(isMoving());
    ASSERT_EQ(stateOf(axis), AxisState::discreteEventMove);
    block.Distance = 200000;
    drive.refuse(Requests{ParId::eventStartMode}.once());
    machine.release(block);
    block.Execute = true;
    EXPECT_EQ(machine.await(block), Error::invalidInput);
    drive.behave();
    ASSERT_TRUE(machine.runUntil([this] { return !isMoving(); }, 5s));
    machine.runCycles(3);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_EQ(machine.release(block), idle);
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 10)), done);
}

// A new command that came to nothing, its Execute fallen again before its arming went out, leaves the axis to the
// command before it: a later one whose arming fails halts that command's move and gives the axis back.
TEST_F(EventMoveTest, ACommandThatCameToNothingLeavesTheAxisToTheOneBefore)
{
    auto& block = absolute({.Position = 100, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000, .Mode = 2});
    arm(block);
    event();
    ASSERT_TRUE(isMoving());
    Ticket list{};
    ASSERT_TRUE(recordOf(axis)->lockMcObjParArray.take(list));
    machine.trigger(block); // the cyclic read waits for the list
    machine.trigger(block);
    recordOf(axis)->lockMcObjParArray.release(list);
    drive.refuse(Requests{ParId::eventStartMode}.once());
    EXPECT_EQ(machine.await(block), Error::invalidInput);
    drive.behave();
    ASSERT_TRUE(machine.runUntil([this] { return !isMoving(); }, 5s));
    machine.runCycles(3);
    EXPECT_LT(position(), 1000);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_EQ(machine.release(block), idle);
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 10)), done);
}

// A new command that fails in its inputs while the move of the command before runs leaves that move to the cycle, which
// gives the axis back once it stands: also when the move ends in the very cycle after the failure.
struct EventMoveEndingAfterAFailure : EventMoveTest, testing::WithParamInterface<int> {};

TEST_P(EventMoveEndingAfterAFailure, LeavesTheAxisAtAStandstill)
{
    auto& block = absolute({.Position = 20, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000, .Mode = 1});
    arm(block);
    event();
    int cycles = 0; // of the move to 20 and back, which take as long
    for (; isMoving(); ++cycles)
        machine.runCycles(1);
    ASSERT_EQ(machine.await(block), done);
    block.Position = 0;
    arm(block);
    event();
    ASSERT_GT(cycles, GetParam());
    machine.runCycles(static_cast<u32>(cycles - GetParam()));
    ASSERT_TRUE(isMoving());
    block.Position = NAN;
    EXPECT_EQ(machine.trigger(block), Error::invalidInput);
    ASSERT_TRUE(machine.runUntil([this] { return !isMoving(); }, 5s));
    machine.runCycles(3);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_EQ(machine.release(block), idle);
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 10)), done);
}

INSTANTIATE_TEST_SUITE_P(CyclesLeft, EventMoveEndingAfterAFailure, testing::Range(1, 8));

// A command armed while the move of a failed one still runs holds the axis in its own state: the cycle, which was to
// give that move's axis back, leaves it to the new command.
TEST_F(EventMoveTest, ACommandArmedDuringTheMoveOfAFailedOneHoldsItsState)
{
    auto& block = additive({.Distance = 300, .Velocity = 100, .Acceleration = 1000, .Deceleration = 100, .Mode = 1});
    arm(block);
    event();
    ASSERT_TRUE(isMoving());
    block.Distance = NAN;
    EXPECT_EQ(machine.trigger(block), Error::invalidInput);
    block.Distance = 10;
    arm(block);
    ASSERT_TRUE(isMoving());
    ASSERT_TRUE(machine.runUntil([this] { return !isMoving(); }, 20s));
    machine.runCycles(3);
    EXPECT_TRUE(block.EventArmed);
    EXPECT_EQ(stateOf(axis), AxisState::discreteEventMove);
    event();
    EXPECT_EQ(machine.await(block), done);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

// A halt list that the drive refuses in part gives no Done while a start may be armed: either the start is off and
// nothing moves at the event, or it is on and the event move goes on watching the moves that it starts.
TEST_F(EventMoveTest, AHaltListThatTheDriveRefusesLeavesNoStartArmedBehindADone)
{
    for (const bool startEnds : {true, false}) {
        SCOPED_TRACE(startEnds);
        auto& block = velocity({.Velocity = 50, .Acceleration = 5000, .Deceleration = 5000, .Mode = 3});
        arm(block);
        drive.refuse(Requests{startEnds ? ParId::halt : ParId::eventStartMode}.once());
        EXPECT_NE(machine.execute(MC_Halt, {.Axis = &axis, .Deceleration = 5000}), done) << drive.logText();
        drive.behave();
        machine.runCycles(3);
        EXPECT_EQ(drive.number(ParId::eventStartStatus), startEnds ? 0 : 1);
        EXPECT_EQ(block.Busy && block.EventArmed, !startEnds);
        event();
        machine.runFor(100ms);
        EXPECT_EQ(isMoving(), !startEnds);
        EXPECT_EQ(block.InVelocity, !startEnds);
        EXPECT_EQ(stateOf(axis), startEnds ? AxisState::errorStop : AxisState::continuousEventMove);
        machine.release(block);
        if (startEnds)
            ASSERT_EQ(machine.reset(axis), done);
        else
            stopAxis();
        machine.runCycles(3);
    }
}

// A lost drive has lost the armed start: the block fails, and shows no Done, also once Execute has fallen.
TEST_F(EventMoveTest, ALostDriveEndsAnArmedMoveOfMode1WithoutDone)
{
    for (const bool executeFalls : {false, true}) {
        SCOPED_TRACE(executeFalls);
        auto& block =
            absolute({.Position = 20, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000, .Mode = 1});
        arm(block);
        block.Execute = !executeFalls;
        machine.runCycles(3);
        drive.powerCycle();
        bool doneShown = false;
        EXPECT_TRUE(machine.runUntil(
            [&] {
                doneShown = doneShown || block.Done;
                return block.Error;
            },
            2s));
        EXPECT_FALSE(doneShown);
        EXPECT_EQ(block.ErrorID, Error::communicationLost);
        machine.runUntil([this] { return axis.network.init != 0; }, 120s);
        machine.release(block);
        machine.power(axis).Enable = false;
        machine.runCycles(2);
        ASSERT_EQ(machine.reset(axis), done);
        machine.readyAxis();
    }
}

} // namespace
} // namespace vrd7::host
