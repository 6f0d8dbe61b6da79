// The cyclic set-value moves against the drive model's receive data points, its movements that follow a set value and
// its ARITH instances, with the data point in the controller's frame.
#include "host/drive/units/torque_control.h"
#include "mc_library/core/module/records.h"
#include "shared/network_channels.h"
#include "tests/mc_library/drive_fb_apps/fixture.h"

#include <cmath>
#include <cstring>

namespace vrd7::host {
namespace {

using testing::AnyOf;

constexpr u8 controllerNode = Bus::managingNode;

MachineDescription withFrame(MachineDescription description)
{
    // The data point is written in the NC task class, which runs in step with the bus.
    description.buses[0].broadcastBytes = 96;
    description.buses[0].cycle = 2000us;
    return description;
}

struct CyclicMoveTest : AxisTest {
    explicit CyclicMoveTest(MachineDescription description = linearAxis()) : AxisTest{withFrame(std::move(description))}
    {
    }

    MC_QV_MoveCyclicPosition_typ& position(MC_QV_MoveCyclicPosition_typ inputs = {})
    {
        inputs.Axis = &axis;
        return machine.block(MC_QV_MoveCyclicPosition, inputs);
    }

    MC_QV_MoveCyclicPositionExt_typ& positionExt(MC_QV_MoveCyclicPositionExt_typ inputs = {})
    {
        inputs.Axis = &axis;
        return machine.block(MC_QV_MoveCyclicPositionExt, inputs);
    }

    MC_QV_MoveCyclicVelocity_typ& velocity(MC_QV_MoveCyclicVelocity_typ inputs = {})
    {
        inputs.Axis = &axis;
        inputs.Acceleration = inputs.Deceleration = 20000;
        return machine.block(MC_QV_MoveCyclicVelocity, inputs);
    }

    template <typename Instance>
    void enable(Instance& block)
    {
        machine.trigger(block);
        ASSERT_TRUE(machine.runUntil([&] { return block.Active; }, 1s)) << drive.logText();
    }

    // Enable falls: the block halts the axis and ends once it stands.
    template <typename Instance>
    void end(Instance& block)
    {
        machine.release(block);
        EXPECT_FALSE(block.Active);
        EXPECT_EQ(machine.await(block, 2s), idle);
        EXPECT_FALSE(driveModel().isMoving());
        EXPECT_EQ(block.ReceiveParID, ParId::none);
    }

    // Changes the set position by at most 5 units a cycle, as a program would, and lets the axis get there.
    template <typename Instance>
    void glide(Instance& block, f32 to)
    {
        constexpr f32 most = 5;
        while (block.CyclicPosition != to) {
            const f32 ahead = to - block.CyclicPosition;
            block.CyclicPosition = std::abs(ahead) <= most ? to : block.CyclicPosition + std::copysign(most, ahead);
            machine.runCycles(1);
        }
        machine.runFor(20ms);
    }

    DriveAxis& driveModel() { return recordOf(axis).isVirtual() ? drive.virtualAxis() : drive.axis(); }
    const mc::McParIdTab& ids() { return recordOf(axis).parIds(); }
    std::span<mc::PosReceiveEntry> entries() { return recordOf(axis).channel().pos_receive; }
    const brc_dp_rec& dataPoint() { return recordOf(axis)->cyclic_move.data_point; }

    // The receive channel through which the drive takes the data point.
    const ReceiveChannel& channelOf(ParId received)
    {
        const auto* channel = std::ranges::find(receiveChannels, received, &ReceiveChannel::value);
        EXPECT_NE(channel, std::ranges::end(receiveChannels));
        return *channel;
    }

    std::vector<Write> haltsAndStops() const
    {
        std::vector<Write> writes;
        for (const ParId id : {ParId::halt, ParId::haltVirtual, ParId::stopWithDecel, ParId::stopWithDecelVirtual})
            for (const Write& written : drive.writesOf(id))
                writes.push_back(written);
        return writes;
    }
};

struct CyclicMoveOnAxes : CyclicMoveTest, testing::WithParamInterface<MachineDescription (*)()> {
    CyclicMoveOnAxes() : CyclicMoveTest{GetParam()()} {}
};

MachineDescription linearOne()
{
    return linearAxis();
}

MachineDescription periodicOne()
{
    return periodicAxis();
}

TEST_P(CyclicMoveOnAxes, FollowsTheSetPositionsOfTheDataPointAndHaltsWhenEnableFalls)
{
    auto& block = position({.CyclicPositionBase = 1, .CyclicPosition = 2.34F, .Velocity = 1000, .Deceleration = 5000});
    enable(block);
    EXPECT_EQ(stateOf(axis), AxisState::continuousMotion);
    const ReceiveChannel& channel = channelOf(block.ReceiveParID);
    EXPECT_EQ(drive.value(ids().cyclicPositionSource).as<ParId>(), block.ReceiveParID);
    const auto station = drive.value(channel.station).as<StationToReceive>();
    EXPECT_EQ(station.node, controllerNode);
    EXPECT_EQ(station.source, ParId::dataPointBitOffset);
    EXPECT_EQ(drive.number(ParId::dataPointBitOffset), dataPoint().bit_offset);
    EXPECT_EQ(drive.number(channel.interpolation), 2); // the PLCopen default of positions
    EXPECT_EQ(drive.number(ids().moveSpeedPos), 10000);

    // 1 + 2.34 units: 33 whole increments and 0.4 of one, which the drive takes as the pair.
    machine.runFor(50ms);
    EXPECT_EQ(driveModel().position(), 33);
    EXPECT_NEAR(driveModel().kinematics().position, 33.4, 1e-3);
    block.CyclicPosition = -0.75F;
    machine.runFor(50ms);
    EXPECT_NEAR(driveModel().kinematics().position, 2.5, 1e-3);
    EXPECT_TRUE(block.Active);

    drive.clearLog();
    end(block);
    EXPECT_EQ(haltsAndStops(), std::vector{write(ids().halt, 50000.0F)});
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

INSTANTIATE_TEST_SUITE_P(Axes, CyclicMoveOnAxes, testing::Values(linearOne, periodicOne, virtualAxis));

TEST_F(CyclicMoveTest, TheNextMoveOfTheAxisTakesItsDataPointWithoutAskingAgain)
{
    auto& first = position({.CyclicPosition = 1});
    enable(first);
    const ParId received = first.ReceiveParID;
    end(first);

    // The NC manager clears the request when it takes it.
    recordOf(axis)->cyclic_move.data_point.reserved0 = 0x5A;
    auto& second = velocity({.CyclicVelocity = 30});
    enable(second);
    EXPECT_EQ(second.ReceiveParID, received);
    EXPECT_EQ(dataPoint().reserved0, 0x5A);
    EXPECT_EQ(std::ranges::count(entries(), true, &mc::PosReceiveEntry::state), 1);
    machine.runFor(100ms);
    EXPECT_FLOAT_EQ(driveModel().speed(), 300);
    end(second);
}

TEST_F(CyclicMoveTest, WithAllFiveDataPointsTakenBadInputOrAStateThatBarsItNothingHappens)
{
    const auto nothingHappened = [this] {
        EXPECT_THAT(drive.writes(), IsEmpty());
        EXPECT_EQ(stateOf(axis), AxisState::standstill);
        EXPECT_EQ(recordOf(axis)->pending_state, AxisState::notInitialised);
        EXPECT_THAT(heldLocks(axis), IsEmpty());
    };
    EXPECT_EQ(machine.trigger(velocity({.CyclicVelocity = 3, .Direction = 3})), Error::invalidInput);
    EXPECT_EQ(machine.trigger(velocity({.CyclicVelocity = NAN})), Error::invalidInput);
    EXPECT_EQ(machine.trigger(positionExt({.CyclicPosition = 1, .InterpolationMode = 5})), Error::invalidInput);
    EXPECT_EQ(machine.trigger(position({.CyclicPositionBase = 300'000'000})), Error::invalidInput);
    EXPECT_EQ(machine.trigger(position({.Acceleration = INFINITY})), Error::invalidInput);
    nothingHappened();

    for (mc::PosReceiveEntry& entry : entries())
        entry.state = true; // other drives' positions
    auto& block = position();
    EXPECT_EQ(machine.trigger(block), Error::noFreeReceiveChannel);
    nothingHappened();
}

// The NC manager hands out data points of its frame only to the NC task class.
TEST_F(CyclicMoveTest, FromAnotherTaskClassTheDataPointIsRefused)
{
    auto& block = machine.block(MC_QV_MoveCyclicVelocity, {.Axis = &axis, .CyclicVelocity = 2}, 2);
    block.Enable = true;
    machine.runUntil([&] { return block.Error; }, 1s);
    EXPECT_EQ(outcomeOf(block), Error::driveError);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_THAT(entries(), Each(Field(&mc::PosReceiveEntry::state, false)));
}

// Where the frame carries a time stamp, the drive learns the cycle of the data point and the block copies the stamp
// behind each set value.
struct TimeStampedCyclicMove : CyclicMoveTest {
    TimeStampedCyclicMove() : CyclicMoveTest{stamped()} {}

    static MachineDescription stamped()
    {
        MachineDescription description = linearAxis();
        description.interfaceSettings = [](InterfaceConfiguration& bus) { bus.broadcastOption = true; };
        return description;
    }
};

TEST_F(TimeStampedCyclicMove, TheStampFollowsEachSetValue)
{
    auto& block = velocity({.CyclicVelocity = 20});
    enable(block);
    const brc_dp_rec& point = dataPoint();
    ASSERT_NE(point.time_source.get(), nullptr);
    EXPECT_EQ(drive.number(ParId::dataPointCycleTime), point.cycle_us);
    EXPECT_EQ(drive.number(ParId::dataPointType), point.data_kind);
    machine.runCycles(3);
    u32 stamp = 0;
    std::memcpy(&stamp, point.data.get() + sizeof(i32) + sizeof(f32), sizeof stamp);
    EXPECT_NE(stamp, 0U);
    EXPECT_EQ(stamp, *point.time_source);
    machine.runFor(100ms);
    EXPECT_FLOAT_EQ(driveModel().speed(), 200);
    end(block);
}

TEST_F(CyclicMoveTest, ASetValueParIdIsFollowedWithoutADataPoint)
{
    auto& block = position({.SetValueParID = ParId::constantOne});
    enable(block);
    EXPECT_EQ(block.ReceiveParID, ParId::constantOne);
    EXPECT_EQ(drive.value(ids().cyclicPositionSource).as<ParId>(), ParId::constantOne);
    EXPECT_THAT(entries(), Each(Field(&mc::PosReceiveEntry::state, false)));
    machine.runFor(20ms);
    EXPECT_EQ(driveModel().position(), 1);
    end(block);
}

TEST_F(CyclicMoveTest, TheDirectionOfTheSpeedAtEnablingHoldsForTheWholeRun)
{
    auto& backward = machine.block(MC_MoveVelocity, moveAt(axis, 10, MoveDirection::negative));
    machine.trigger(backward);
    machine.runFor(100ms);
    auto& block = velocity({.CyclicVelocity = 20, .Direction = 2});
    enable(block);
    machine.runCycles(1);
    EXPECT_TRUE(backward.CommandAborted);
    // The speed goes through the ARITH, which adds 0 here.
    EXPECT_EQ(drive.value(ids().cyclicSpeedSource).as<ParId>(), firstInstance(ParId::arithResultF32));
    machine.runFor(100ms);
    EXPECT_FLOAT_EQ(driveModel().speed(), -200);
    block.CyclicVelocity = 5;
    machine.runFor(100ms);
    EXPECT_FLOAT_EQ(driveModel().speed(), -50);
    end(block);
}

TEST_F(CyclicMoveTest, TheAdditiveParIdIsAddedByTheArith)
{
    auto& block = positionExt({.CyclicPosition = 2, .AdditiveParID = ParId::constantOne});
    enable(block);
    EXPECT_EQ(drive.value(ids().cyclicPositionSource).as<ParId>(), firstInstance(ParId::arithResultI32));
    EXPECT_EQ(drive.value(firstInstance(ParId::arithInput1)).as<ParId>(), block.ReceiveParID);
    EXPECT_EQ(drive.value(firstInstance(ParId::arithInput2)).as<ParId>(), ParId::constantOne);
    machine.runFor(20ms);
    EXPECT_EQ(driveModel().position(), 21);
    end(block);
}

// The moves of an axis, of every kind, take the one ARITH that the first of them has claimed.
TEST_F(CyclicMoveTest, TheMovesOfAnAxisShareOneArith)
{
    auto& first = velocity({.CyclicVelocity = 10});
    enable(first);
    end(first);
    auto& second = positionExt({.CyclicPosition = 2, .AdditiveParID = ParId::constantOne});
    enable(second);
    EXPECT_EQ(drive.value(ids().cyclicPositionSource).as<ParId>(), firstInstance(ParId::arithResultI32));
    EXPECT_THAT(drive.writesOf(secondToLast(ParId::arithMode)), IsEmpty());
    machine.runFor(20ms);
    EXPECT_EQ(driveModel().position(), 21);
    end(second);
}

struct PeriodicCyclicMove : CyclicMoveTest {
    PeriodicCyclicMove() : CyclicMoveTest{periodicAxis()} {}
};

TEST_F(PeriodicCyclicMove, APositionBeyondThePeriodSendsTheRestAsTheyAreAndTheNextRunStartsAnew)
{
    auto& first = position({.CyclicPosition = -0.2F});
    enable(first);
    machine.runFor(20ms);
    EXPECT_EQ(driveModel().position(), -2);
    glide(first, 370);
    EXPECT_EQ(driveModel().position(), 3700);
    end(first);
    machine.runFor(20ms);
    EXPECT_EQ(recordOf(axis)->modulo.period_offset, 3600);

    // In the period in which the axis stands, and not a period back; then across the start of that period.
    auto& second = position({.CyclicPosition = 15});
    enable(second);
    machine.runFor(50ms);
    EXPECT_EQ(driveModel().position(), 3750);
    glide(second, 0.5F);
    EXPECT_EQ(driveModel().position(), 3605);
    second.CyclicPosition = 359.5F;
    machine.runFor(20ms);
    EXPECT_EQ(driveModel().position(), 3595);
    end(second);
}

struct TwoAxesOfAChannel : CyclicMoveTest {
    TwoAxesOfAChannel()
        : CyclicMoveTest{{.drives = {{.axes = {{.name = "Axis", .units = 10},
                                               {.name = "Virtual", .type = ncV_AXIS, .units = 10}}}}}}
    {
    }

    VRD7AXIS_typ& virtualAxis = machine.readyAxis("Virtual");
};

// The entry is the axis' from the NC manager's answer on, so the other axis, which starts in the same cycle, takes
// another one.
TEST_F(TwoAxesOfAChannel, MovesThatStartTogetherGetADataPointEach)
{
    auto& real = position({.CyclicPosition = 3});
    auto& other = machine.block(MC_QV_MoveCyclicPosition, {.Axis = &virtualAxis, .CyclicPosition = 7});
    real.Enable = other.Enable = true;
    ASSERT_TRUE(machine.runUntil([&] { return real.Active && other.Active; }, 1s)) << drive.logText();
    EXPECT_NE(real.ReceiveParID, other.ReceiveParID);
    machine.runFor(20ms);
    EXPECT_EQ(drive.axis().position(), 30);
    EXPECT_EQ(drive.virtualAxis().position(), 70);
    end(real);
    machine.release(other);
    EXPECT_EQ(machine.await(other, 2s), idle);
    EXPECT_THAT(heldLocks(virtualAxis), IsEmpty());
}

TEST_F(CyclicMoveTest, OverridesAreFullWhileTheMoveRunsAndComeBackOnlyFromTheLastToHoldThem)
{
    recordOf(axis)->vel_factor = 0.5F;
    recordOf(axis)->acc_factor = 0.25F;
    axis.basis_move.vel_override = 5000;
    axis.basis_move.acc_override = 2500;
    const auto overrides = [this] { return std::pair{axis.basis_move.vel_override, axis.basis_move.acc_override}; };

    auto& first = positionExt({.CyclicPosition = 1, .OverrideMode = 1});
    enable(first);
    EXPECT_EQ(stateOf(axis), AxisState::cyclicSetValues);
    EXPECT_EQ(overrides(), std::pair(u16{10000}, u16{10000}));

    // Another such move takes the axis, and the first must not give the program its overrides back.
    auto& second = positionExt({.CyclicPosition = 1, .OverrideMode = 1});
    enable(second);
    machine.runCycles(3);
    EXPECT_TRUE(first.CommandAborted);
    EXPECT_EQ(overrides(), std::pair(u16{10000}, u16{10000}));
    machine.release(first);

    end(second);
    EXPECT_EQ(overrides(), std::pair(u16{5000}, u16{2500}));
}

TEST_F(CyclicMoveTest, AMoveThatFailsBeforeItTakesTheAxisLeavesTheOverridesToTheOneThatRuns)
{
    recordOf(axis)->vel_factor = 0.5F;
    axis.basis_move.vel_override = 5000;
    auto& running = positionExt({.CyclicPosition = 1, .OverrideMode = 1});
    enable(running);
    drive.refuse(firstInstance(ParId::arithMode));
    auto& failing = positionExt({.CyclicPosition = 1, .AdditiveParID = ParId::constantOne, .OverrideMode = 1});
    machine.trigger(failing);
    EXPECT_EQ(machine.await(failing, 1s), Error::listTransferFailed);
    EXPECT_EQ(axis.basis_move.vel_override, 10000);
    EXPECT_TRUE(running.Active);
    end(running);
    EXPECT_EQ(axis.basis_move.vel_override, 5000);
}

TEST_F(CyclicMoveTest, AnotherMovementTakesTheAxisWithoutAHalt)
{
    auto& block = velocity({.CyclicVelocity = 20});
    enable(block);
    drive.clearLog();
    auto& move = machine.block(MC_MoveAbsolute, moveTo(axis, 0));
    EXPECT_EQ(machine.execute(move), done);
    EXPECT_TRUE(block.CommandAborted);
    EXPECT_FALSE(block.Busy);
    EXPECT_THAT(haltsAndStops(), IsEmpty());
    EXPECT_EQ(machine.release(block), idle);
}

// The axis' moves share its data point, and one that takes the axis from a running move of the other kind must not let
// the drive take a position for a speed, or a speed for a position, in any cycle: it halts the running movement before
// it writes into the data point. One of the same kind takes the data point over as it is, without a halt.
struct CyclicTakeOver : CyclicMoveTest {
    static constexpr f32 at = 500; // units, where the axis stands when the first move starts
    static constexpr f32 slowly = 1;

    CyclicTakeOver() { EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, at)), done); }

    // As a program does, the set position follows the axis where it is.
    template <typename Instance>
    void follow(Instance& block)
    {
        if constexpr (requires { block.CyclicPosition; })
            block.CyclicPosition = static_cast<f32>(driveModel().kinematics().position / 10);
    }

    // Takes the axis from `first` with `second`, and watches the drive in every cycle until `second` has run for a
    // while: the axis moves by less than an increment in a cycle and never goes much faster than the slow speed, where
    // a speed taken for a position, or the reverse, makes it jump by hundreds. `first` was made first, and so is called
    // first in each cycle.
    template <typename First, typename Second>
    void takeOver(First& first, Second& second, bool halts)
    {
        follow(first);
        enable(first);
        machine.runFor(20ms);
        watchTakeOver(first, second, halts);
    }

    template <typename First, typename Second>
    void watchTakeOver(First& first, Second& second, bool halts)
    {
        drive.clearLog();
        f64 strayed = 0;
        f64 fastest = 0;
        u32 afterwards = 25;
        second.Enable = true;
        for (u32 cycle = 0; cycle < 500 && afterwards > 0; ++cycle) {
            const Kinematics before = driveModel().kinematics();
            follow(second);
            machine.runCycles(1);
            const Kinematics& now = driveModel().kinematics();
            strayed = std::max(strayed, std::abs(now.position - before.position));
            fastest = std::max(fastest, std::abs(now.speed));
            afterwards -= second.Active ? 1 : 0;
        }
        EXPECT_TRUE(second.Active) << drive.logText();
        EXPECT_TRUE(first.CommandAborted);
        EXPECT_LT(strayed, 1.0);
        EXPECT_LT(fastest, 2 * slowly * 10);
        EXPECT_EQ(haltsAndStops().size(), halts ? 1U : 0U);
        EXPECT_EQ(std::ranges::count(entries(), true, &mc::PosReceiveEntry::state), 1);
        machine.release(first);
        end(second);
    }

    MC_QV_MoveCyclicVelocityExt_typ& velocityExt(MC_QV_MoveCyclicVelocityExt_typ inputs = {})
    {
        inputs.Axis = &axis;
        inputs.Acceleration = inputs.Deceleration = 20000;
        return machine.block(MC_QV_MoveCyclicVelocityExt, inputs);
    }
};

TEST_F(CyclicTakeOver, APositionMoveHaltsTheSpeedItTakesOver)
{
    auto& first = velocity({.CyclicVelocity = slowly});
    takeOver(first, position({.Velocity = 1000}), true);
}

TEST_F(CyclicTakeOver, ASpeedMoveHaltsThePositionItTakesOver)
{
    auto& first = position({.Velocity = 1000});
    takeOver(first, velocityExt({.CyclicVelocity = slowly}), true);
}

TEST_F(CyclicTakeOver, AMoveOfTheSameKindFollowsOnWithoutAHalt)
{
    auto& speed = velocity({.CyclicVelocity = slowly});
    takeOver(speed, velocityExt({.CyclicVelocity = slowly}), false);
    auto& position = this->position({.Velocity = 1000});
    takeOver(position, positionExt({.Velocity = 1000}), false);
}

// The movement list of the speed move is still under way when the position move claims the axis: the speed is halted
// all the same, once it runs.
TEST_F(CyclicTakeOver, AMovementOfTheOtherKindThatStartsAfterTheClaimIsHaltedToo)
{
    drive.delay(Requests{ParId::startCyclicSpeed}.once(), 10ms);
    auto& first = velocity({.CyclicVelocity = slowly});
    first.Enable = true;
    ASSERT_TRUE(machine.runUntil([&] { return first.ReceiveParID != ParId::none; }, 1s)) << drive.logText();
    watchTakeOver(first, position({.Velocity = 1000}), true);
}

// From its halt on the axis is the block's: an error then halts it, and shows once the axis stands, in Standstill.
TEST_F(CyclicTakeOver, AnErrorAfterTheHaltShowsOnceTheAxisStands)
{
    auto& running = velocity({.CyclicVelocity = 20});
    enable(running);
    drive.refuse(ParId::dataPointType);
    auto& block = position({.CyclicPosition = at, .Velocity = 1000});
    machine.trigger(block);
    ASSERT_TRUE(machine.runUntil([&] { return block.Error; }, 2s)) << drive.logText();
    EXPECT_EQ(outcomeOf(block), Error::listTransferFailed);
    EXPECT_FALSE(driveModel().isMoving());
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_TRUE(running.CommandAborted);
    EXPECT_FALSE(running.Active);
    machine.release(running);
    EXPECT_EQ(machine.release(block), idle);
}

// A halt that fails takes nothing from the running move: the block has written nothing into the data point.
TEST_F(CyclicTakeOver, AHaltThatFailsLeavesTheRunningMoveAsItIs)
{
    auto& running = velocity({.CyclicVelocity = 20});
    enable(running);
    drive.refuse(Requests{ParId::halt}.once());
    auto& block = position({.CyclicPosition = at, .Velocity = 1000});
    EXPECT_EQ(machine.execute(block, 2s), Error::listTransferFailed);
    EXPECT_TRUE(running.Active);
    machine.runFor(50ms);
    EXPECT_FLOAT_EQ(driveModel().speed(), 200);
    EXPECT_EQ(drive.writesOf(ParId::halt).size(), 1U);
    end(running);
}

// A stop while the movement list is under way: the block is aborted and names no ParID through which it follows.
TEST_F(CyclicMoveTest, AStopBeforeTheMovementRunsAbortsItWithoutAReceiveParId)
{
    drive.delay(Requests{ParId::startCyclicSpeed}.once(), 10ms);
    auto& block = velocity({.CyclicVelocity = 20});
    block.Enable = true;
    ASSERT_TRUE(machine.runUntil([&] { return block.ReceiveParID != ParId::none; }, 1s)) << drive.logText();
    auto& stop = machine.block(MC_Stop, {.Axis = &axis, .Deceleration = 20000});
    machine.trigger(stop);
    ASSERT_TRUE(machine.runUntil([&] { return block.CommandAborted; }, 1s)) << drive.logText();
    EXPECT_FALSE(block.Active);
    EXPECT_EQ(block.ReceiveParID, ParId::none);
    machine.release(stop);
    EXPECT_EQ(machine.release(block), idle);
}

// The Axis input changes while the movement list is under way: the movement that it starts is halted before the error
// shows, and the axis does not go on at the last set speed with no block.
TEST_F(CyclicMoveTest, AnAxisChangedWhileTheMovementStartsIsHaltedFirst)
{
    drive.delay(Requests{ParId::startCyclicSpeed}.once(), 10ms);
    auto& block = velocity({.CyclicVelocity = 20});
    block.Enable = true;
    ASSERT_TRUE(machine.runUntil([&] { return block.ReceiveParID != ParId::none; }, 1s)) << drive.logText();
    block.Axis = nullptr;
    EXPECT_EQ(machine.await(block, 2s), Error::axisChanged) << drive.logText();
    machine.runFor(100ms);
    EXPECT_FALSE(driveModel().isMoving());
    EXPECT_EQ(drive.writesOf(ParId::halt).size(), 1U);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

TEST_F(CyclicMoveTest, AHaltThatFailsGoesOutAgainAndItsErrorShowsOnceTheAxisStands)
{
    auto& block = velocity({.CyclicVelocity = 20});
    enable(block);
    drive.refuse(Requests{ParId::halt}.times(2));
    machine.release(block);
    EXPECT_EQ(machine.await(block, 2s), Error::listTransferFailed);
    EXPECT_EQ(drive.writesOf(ParId::halt).size(), 3U);
    EXPECT_FALSE(driveModel().isMoving());
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

TEST_F(CyclicMoveTest, ASetValueThatIsNotFiniteHaltsTheAxisBeforeItsErrorShows)
{
    auto& block = velocity({.CyclicVelocity = 20});
    enable(block);
    machine.runFor(50ms);
    block.CyclicVelocity = NAN;
    machine.runCycles(1);
    EXPECT_TRUE(block.Busy);
    EXPECT_FALSE(block.Active);
    EXPECT_EQ(machine.await(block, 2s), Error::invalidInput);
    EXPECT_FALSE(driveModel().isMoving());
    EXPECT_EQ(drive.writesOf(ParId::halt).size(), 1U);
    EXPECT_EQ(machine.release(block), idle);
}

// A move that claims the axis and fails in its set-up, before any list of its own has gone out, leaves the axis to the
// block that had it. An armed event move in the slowest task class sees the move that its event starts as its own, also
// one that begins and ends between two of its calls, and is done.
TEST_F(CyclicMoveTest, AClaimThatCameToNothingLeavesAnArmedEventMoveItsMove)
{
    constexpr ParId eventValue = ParId::tuneOptions;
    auto& armed = machine.block(MC_QV_EventMoveAbsolute,
                                {.Slave = &axis,
                                 .EventParID = eventValue,
                                 .CompareMode = 1,
                                 .Position = 1,
                                 .Velocity = 1000,
                                 .Acceleration = 100000,
                                 .Deceleration = 100000,
                                 .Mode = 1},
                                4);
    armed.Execute = true;
    ASSERT_TRUE(machine.runUntil([&] { return armed.EventArmed; }, 2s)) << drive.logText();
    machine.runFor(200ms);

    auto& failing = velocity({.CyclicVelocity = 20});
    machine.trigger(failing);
    ASSERT_TRUE(failing.Busy);
    failing.CyclicVelocity = NAN;
    drive.clearLog();
    EXPECT_EQ(machine.await(failing, 1s), Error::invalidInput);
    EXPECT_THAT(drive.writes(), IsEmpty());

    drive.setValue(eventValue, 1);
    EXPECT_TRUE(machine.runUntil([&] { return armed.Done || armed.CommandAborted || armed.Error; }, 2s));
    EXPECT_TRUE(armed.Done);
    EXPECT_FALSE(armed.CommandAborted);
    EXPECT_EQ(driveModel().position(), 10);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_EQ(machine.release(failing), idle);
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 0)), done);
}

// A move that waits for the axis' list while such a claim comes to nothing is not taken for one that a stop has ended:
// the withdrawal gives the number of the claim before back, not a number handed out since the move's edge.
TEST_F(CyclicMoveTest, AMoveThatWaitsWhileAClaimIsWithdrawnStillStarts)
{
    auto& failing = velocity({.CyclicVelocity = 20});
    machine.trigger(failing);
    ASSERT_TRUE(failing.Busy);

    auto& move = machine.controller().make<MC_MoveAdditive_typ>(moveBy(axis, 10));
    const auto callMove = [&] { machine.controller().callAs(4, [&] { MC_MoveAdditive(&move); }); };
    move.Execute = true;
    callMove(); // the cyclic move holds the list
    ASSERT_TRUE(move.Busy);

    failing.CyclicVelocity = NAN;
    EXPECT_EQ(machine.await(failing, 1s), Error::invalidInput);
    EXPECT_TRUE(machine.runUntil(
        [&] {
            callMove();
            return move.Done || move.CommandAborted || move.Error;
        },
        1s));
    EXPECT_TRUE(move.Done);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

// An event move whose new command loses its claim to such a move before its arming went out ends aborted, and gives
// back the axis that its command before still moves: the axis is at a standstill once that move has ended.
TEST_F(CyclicMoveTest, AnEventMoveThatLosesItsNewClaimGivesBackTheAxis)
{
    constexpr ParId eventValue = ParId::tuneOptions;
    auto& earlier = velocity({.CyclicVelocity = 20}); // leaves the axis its data point
    enable(earlier);
    end(earlier);
    auto& armed = machine.block(MC_QV_EventMoveAbsolute, {.Slave = &axis,
                                                          .EventParID = eventValue,
                                                          .CompareMode = 1,
                                                          .Position = 100,
                                                          .Velocity = 100,
                                                          .Acceleration = 1000,
                                                          .Deceleration = 1000,
                                                          .Mode = 1});
    machine.trigger(armed);
    ASSERT_TRUE(machine.runUntil([&] { return armed.EventArmed; }, 1s)) << drive.logText();
    drive.setValue(eventValue, 1);
    ASSERT_TRUE(machine.runUntil([&] { return driveModel().isMoving(); }, 1s));

    Ticket list{};
    ASSERT_TRUE(recordOf(axis)->lockMcObjParArray.take(list));
    machine.trigger(armed); // the cyclic read waits for the list
    auto& failing = velocity({.CyclicVelocity = 20});
    machine.trigger(failing);
    failing.CyclicVelocity = NAN;
    machine.runCycles(2);
    recordOf(axis)->lockMcObjParArray.release(list);
    EXPECT_TRUE(armed.CommandAborted);
    EXPECT_EQ(machine.await(failing), Error::invalidInput);
    ASSERT_TRUE(driveModel().isMoving());
    ASSERT_TRUE(machine.runUntil([&] { return !driveModel().isMoving(); }, 5s));
    machine.runCycles(3);
    EXPECT_EQ(driveModel().position(), 1000);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    machine.release(failing);
    machine.release(armed);
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 0)), done);
}

struct CyclicMoveAfterTorque : CyclicMoveTest {
    CyclicMoveAfterTorque() : CyclicMoveTest{motorAxis()} {}
};

// From torque control the set-up list ends it first, as a basis movement does.
TEST_F(CyclicMoveAfterTorque, EndsTorqueControlBeforeItsMovement)
{
    auto& torque =
        machine.block(MC_TorqueControl, {.Axis = &axis, .Torque = 2, .Velocity = 409.6F, .Acceleration = 4096});
    machine.trigger(torque);
    ASSERT_TRUE(machine.runUntil([&] { return torque.InTorque; }, 5s));
    drive.clearLog();
    auto& block = velocity({.CyclicVelocity = 2});
    enable(block);
    EXPECT_THAT(drive.writes(), Contains(write(ParId::torqueControlCommand, 259)));
    EXPECT_EQ(stateOf(axis), AxisState::continuousMotion);
    machine.runFor(100ms);
    EXPECT_FLOAT_EQ(driveModel().speed(), 20);
    EXPECT_TRUE(torque.CommandAborted);
    machine.release(torque);
    end(block);
}

// Whichever entry that ends torque control the drive refuses, the block that fails leaves the axis in the state of
// what the drive does: in torque control, or at a standstill when the drive has left it.
TEST_F(CyclicMoveAfterTorque, ThatFailsToEndTorqueControlLeavesTheStateOfTheDrive)
{
    auto& torque =
        machine.block(MC_TorqueControl, {.Axis = &axis, .Torque = 2, .Velocity = 409.6F, .Acceleration = 4096});
    auto& block = velocity({.CyclicVelocity = 2});
    const Requests refusals[] = {Requests{ParId::enableDecelPos}.once(), Requests{ParId::torqueControlCommand}.once(),
                                 Requests{ParId::enableDecelPos}.after(1).once()};
    for (const Requests& refused : refusals) {
        SCOPED_TRACE(testing::Message() << raw(refused.parId) << " after " << refused.toPass);
        machine.trigger(torque);
        ASSERT_TRUE(machine.runUntil([&] { return torque.InTorque; }, 5s));
        drive.refuse(refused);
        EXPECT_EQ(machine.execute(block), Error::listTransferFailed);
        machine.runFor(300ms);
        const bool inTorqueControl = drive.channel().unit<TorqueControl>().isActive();
        EXPECT_EQ(stateOf(axis), inTorqueControl ? AxisState::torqueControl : AxisState::standstill);
        drive.behave();
        machine.release(block);
        machine.release(torque);
    }
}

// The set-up list ends torque control, and the block ends before its movement takes the axis: the axis is not left in
// torque control with no block, and stands once the drive does.
TEST_F(CyclicMoveAfterTorque, ThatEndsBeforeItsMovementLeavesTheStateOfTheDrive)
{
    using Fixture = CyclicMoveAfterTorque;
    struct Case {
        const char* name;
        void (*disturb)(Fixture&, MC_QV_MoveCyclicVelocity_typ&);
        vrd7::Error error;
    };
    const Case cases[] = {
        {"the status read is refused",
         [](Fixture& test, MC_QV_MoveCyclicVelocity_typ&) { test.drive.refuse(Requests{ParId::receiveError1}.once()); },
         vrd7::Error::driveError},
        {"the Axis input changes while the set-up list goes out",
         [](Fixture& test, MC_QV_MoveCyclicVelocity_typ& block) {
             ASSERT_TRUE(
                 test.machine.runUntil([&] { return !test.drive.writesOf(ParId::torqueControlCommand).empty(); }, 1s));
             block.Axis = nullptr;
         },
         vrd7::Error::axisChanged},
        {"the Axis input changes while the status is read",
         [](Fixture& test, MC_QV_MoveCyclicVelocity_typ& block) {
             test.drive.delay(Requests{ParId::receiveError1}.once(), 20ms);
             ASSERT_TRUE(test.machine.runUntil(
                 [&] { return std::ranges::count(test.drive.reads(), ParId::receiveError1) != 0; }, 1s));
             block.Axis = nullptr;
         },
         vrd7::Error::axisChanged},
    };
    auto& torque =
        machine.block(MC_TorqueControl, {.Axis = &axis, .Torque = 2, .Velocity = 409.6F, .Acceleration = 4096});
    auto& block = velocity({.CyclicVelocity = 2});
    for (const Case& is : cases) {
        SCOPED_TRACE(is.name);
        machine.trigger(torque);
        ASSERT_TRUE(machine.runUntil([&] { return torque.InTorque; }, 5s));
        drive.clearLog();
        machine.trigger(block);
        is.disturb(*this, block);
        EXPECT_EQ(machine.await(block, 2s), is.error) << drive.logText();
        EXPECT_THAT(drive.writes(), Contains(write(ParId::torqueControlCommand, 259)));
        machine.runFor(300ms);
        EXPECT_FALSE(drive.channel().unit<TorqueControl>().isActive());
        EXPECT_FALSE(driveModel().isMoving());
        EXPECT_EQ(stateOf(axis), AxisState::standstill);
        drive.behave();
        block.Axis = &axis;
        machine.release(block);
        machine.release(torque);
    }
}

TEST_F(CyclicMoveTest, AStopModeEndsWithAStop)
{
    auto& block = machine.block(MC_QV_MoveCyclicVelocityExt,
                                {.Axis = &axis, .CyclicVelocity = 20, .Deceleration = 3000, .StopMode = 1});
    enable(block);
    drive.clearLog();
    end(block);
    EXPECT_EQ(haltsAndStops(), std::vector{write(ParId::stopWithDecel, 30000.0F)});
}

} // namespace
} // namespace vrd7::host
