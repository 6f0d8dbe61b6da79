// MC_Home on axes without an endless position, and MC_QV_InitModPos.
#include "tests/mc_library/core/fixture.h"

#include <limits>

namespace vrd7::host {
namespace {

using enum HomingMode;

Write homingStart(i32 position, u8 mode, u8 options)
{
    return write(ParId::startHoming, Value::of(position, mode, options));
}

// Read from the axis record in user units, with the period applied if there is one, and not from
// the drive.
f32 userPosition(VRD7AXIS_typ& axis)
{
    return recordOf(axis)->modulo.pos_units;
}

struct Homing : AxisTest {
    using AxisTest::AxisTest;

    MC_Home_typ& home(HomingMode mode, f32 position = 0)
    {
        return machine.block(MC_Home, {.Axis = &axis, .Position = position, .HomingMode = mode});
    }

    // One that has a second to go.
    MC_Home_typ& longHoming()
    {
        // The option stays set after the helper returns, so later homings of the same test take a
        // second as well unless the test changes it.
        drive.options().homingTime = 1s;
        MC_Home_typ& block = home(referenceSwitch, 1);
        EXPECT_EQ(machine.execute(block, 50ms), busy);
        EXPECT_EQ(stateOf(axis), AxisState::homing);
        return block;
    }
};

struct PeriodicHoming : Homing {
    PeriodicHoming() : Homing{periodicAxis()} {}
};

TEST(HomingModes, EachHomesTwice)
{
    struct Case {
        HomingMode mode;
        u8 driveMode;
        u8 options;
        bool addsEncoder;
    };
    // The last three take the option, and the very last also mode and position, from what the ones before have left.
    const Case cases[] = {
        {direct, 0, 0, false},          {switchGate, 2, 0, false},    {endSwitch, 4, 0, false},
        {absolute, 5, 0, true},         {asInitialised, 1, 8, false}, {absoluteCorrected, 133, 0, true},
        {referenceSwitch, 1, 0, false}, {distanceCoded, 7, 8, true},  {distanceCodedCorrected, 135, 8, true},
        {referencePulse, 0, 8, false},  {blockTorque, 9, 8, false},   {blockLag, 10, 8, false},
        {axisParameters, 10, 8, false}};
    MachineDescription description = linearAxis();
    description.drives[0].axes[0].parameters = [](VRD7AXIS_typ& axis) { axis.homing.mode = axis.homing.option = 1; };
    McMachine machine{description};
    VRD7AXIS_typ& axis = machine.poweredAxis();
    // Moves the axis away from 0, so that modes that add the encoder's position give another
    // result than those that do not.
    machine.driveAxis("Axis").displace(7000);
    MC_Home_typ& home = machine.block(MC_Home, {.Axis = &axis});

    for (const Case& mode : cases) {
        for (const i32 position : {123, -457}) {
            SCOPED_TRACE(testing::Message{} << "mode " << int{raw(mode.mode)} << " to " << position);
            // With axisParameters the block's own Position is ignored. The homing before it,
            // blockLag to -457, left that position in the axis, so both passes send -457.
            const i32 sent = mode.mode == axisParameters ? -457 : position;
            const i32 reached = sent + (mode.addsEncoder ? machine.drive().encoder().position() : 0);
            machine.drive().clearLog();
            home.HomingMode = mode.mode;
            home.Position = static_cast<f32>(position) / 10;
            ASSERT_EQ(machine.trigger(home), busy);
            EXPECT_EQ(stateOf(axis), AxisState::homing);
            ASSERT_EQ(machine.await(home), done);
            EXPECT_THAT(machine.drive().writesOf(ParId::startHoming),
                        ElementsAre(homingStart(sent, mode.driveMode, mode.options)));
            // Besides the start, axisParameters also sends the homing acceleration. The modes
            // chosen at the block leave it alone.
            EXPECT_EQ(machine.drive().writesOf(ParId::homingAccel).size(), mode.mode == axisParameters ? 1 : 0);
            EXPECT_FLOAT_EQ(userPosition(axis), static_cast<f32>(reached) / 10);
            EXPECT_FLOAT_EQ(recordOf(axis)->plcopen.commanded_position, userPosition(axis));
            EXPECT_EQ(stateOf(axis), AxisState::standstill);
            EXPECT_EQ(recordOf(axis)->move_owner, FbId::none);
        }
    }
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 20)), done);
    EXPECT_EQ(machine.driveAxis("Axis").position(), 200);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

TEST(HomingModes, WithoutTheControllerOnlyThoseThatDoNotMove)
{
    McMachine machine{linearAxis()};
    VRD7AXIS_typ& axis = machine.axis("Axis");
    // The machine is started but the axis is not powered. The controller stays off throughout, so
    // the state is Disabled even after a homing that succeeds.
    machine.start();
    // The first is started while the drive still boots.
    for (const HomingMode mode : {direct, absolute, absoluteCorrected, distanceCoded, distanceCodedCorrected}) {
        EXPECT_EQ(machine.execute(MC_Home, {.Axis = &axis, .HomingMode = mode}), done);
        EXPECT_EQ(stateOf(axis), AxisState::disabled);
    }
    for (const HomingMode mode : {switchGate, endSwitch, referenceSwitch, blockTorque, blockLag})
        EXPECT_EQ(machine.execute(MC_Home, {.Axis = &axis, .HomingMode = mode}), Error::controllerOff);
}

TEST(HomingModes, OfAVirtualAxis)
{
    McMachine machine{periodicAxis(ncV_AXIS)};
    VRD7AXIS_typ& axis = machine.readyAxis();
    f32 position = 0;
    // The position grows by 50 with each homing, from 50 to 300. That stays inside a period of
    // 360, so the position read back is the one given.
    for (const HomingMode mode : {direct, direct, asInitialised, asInitialised, periodOnly, periodOnly}) {
        position += 50;
        EXPECT_EQ(machine.execute(MC_Home, {.Axis = &axis, .Position = position, .HomingMode = mode}), done);
        EXPECT_EQ(userPosition(axis), position);
    }
    // In drive units, unlike the block's Position: 70 reads back as 7.
    axis.homing.position = 70;
    EXPECT_EQ(machine.execute(MC_Home, {.Axis = &axis, .HomingMode = axisParameters}), done);
    EXPECT_EQ(userPosition(axis), 7);
    EXPECT_EQ(machine.execute(MC_Home, {.Axis = &axis, .HomingMode = switchGate}), Error::invalidInput);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

TEST_F(Homing, RefusesWhatItCannotDoAndSendsNothing)
{
    // Four different grounds for a refusal: a number that is no accepted mode, a period shift on
    // an axis without a period, a position that is not a number, and a restore without a valid
    // record.
    EXPECT_EQ(machine.execute(home(HomingMode{15})), Error::invalidInput);
    EXPECT_EQ(machine.execute(home(periodOnly)), Error::invalidInput);
    EXPECT_EQ(machine.execute(home(direct, std::numeric_limits<f32>::quiet_NaN())), Error::invalidInput);
    EXPECT_EQ(machine.execute(home(restore)), Error::permanentMemoryInvalid);
    EXPECT_THAT(drive.writes(), IsEmpty());
    auto& move = longMove();
    EXPECT_EQ(machine.execute(home(direct)), Error::movementNotAllowed);
    EXPECT_EQ(machine.await(move), done);
}

TEST_F(PeriodicHoming, ChecksThePositionInSomeModes)
{
    // The period is 360 units. endSwitch refuses a position outside it, while absolute accepts
    // 3601 and folds it: 3601 - 10 * 360 = 1.
    EXPECT_EQ(machine.execute(home(endSwitch, 3601)), Error::targetOutsidePeriod);
    EXPECT_EQ(machine.execute(home(absolute, 3601)), done);
    EXPECT_EQ(userPosition(axis), 1);
    // The two positions fold differently. The user's lies within the period, -750 + 3 * 360 = 330;
    // the commanded one keeps its sign, -750 + 2 * 360 = -30.
    EXPECT_EQ(machine.execute(home(direct, -750)), done);
    EXPECT_EQ(userPosition(axis), 330);
    EXPECT_EQ(recordOf(axis)->plcopen.commanded_position, -30);
}

TEST_F(PeriodicHoming, ShiftsThePeriodWithoutHoming)
{
    // Puts the drive at 4000. The offset written is the drive's position less the wanted one: 4000
    // - 100 = 3900, then 4000 - 3000 = 1000. The second shift replaces the first and does not add
    // to it.
    ASSERT_EQ(machine.execute(MC_MoveAdditive, moveBy(axis, 400)), done);
    EXPECT_EQ(machine.execute(home(periodOnly, 10)), done);
    EXPECT_EQ(machine.execute(home(periodOnly, 300)), done);
    EXPECT_THAT(drive.writesOf(ParId::periodOffset),
                ElementsAre(write(ParId::periodOffset, 3900), write(ParId::periodOffset, 1000)));
    EXPECT_EQ(userPosition(axis), 300);
    // The target is shifted by the offset too, 3200 + 1000 = 4200, since the drive's own position
    // was not changed by the shift.
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 320)), done);
    EXPECT_EQ(driveAxis().position(), 4200);

    drive.refuse(ParId::periodOffset);
    EXPECT_EQ(machine.execute(home(periodOnly, 10)), Error::driveError);
}

TEST_F(Homing, ASecondInstanceIsRefusedAndLeavesTheStateAlone)
{
    MC_Home_typ& second = home(direct);
    ASSERT_EQ(machine.execute(second), done); // it now remembers the number that the next homing gets
    MC_Home_typ& first = longHoming();
    // The refused block must not end a homing that is not its own, even though the number it
    // remembers matches. The cycles afterwards give such a mistake time to show.
    EXPECT_EQ(machine.execute(second), Error::movementNotAllowed);
    machine.runCycles(5);
    EXPECT_EQ(stateOf(axis), AxisState::homing);
    EXPECT_EQ(machine.await(first), done);
}

TEST_F(PeriodicHoming, ANewEdgeStartsOver)
{
    MC_Home_typ& block = longHoming();
    // The new edge takes over the changed Position and gives up the homing to 1 that is still
    // running.
    block.Position = 25;
    EXPECT_EQ(machine.execute(block), done);
    EXPECT_EQ(userPosition(axis), 25);

    ASSERT_EQ(machine.execute(block, 50ms), busy);
    // Shifting the period is refused while the axis homes. The edge has ended the old homing all
    // the same, so the axis is left in Standstill and not in Homing.
    block.HomingMode = periodOnly;
    EXPECT_EQ(machine.execute(block), Error::movementNotAllowed);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

TEST_F(Homing, IsAbortedByAStop)
{
    MC_Home_typ& block = longHoming();
    auto& stop = machine.block(MC_Stop, {.Axis = &axis});
    EXPECT_EQ(machine.execute(stop), done);
    EXPECT_EQ(outcomeOf(block), aborted);
    EXPECT_EQ(stateOf(axis), AxisState::stopping);
    // Stopping lasts until the stop is released. The homing was cut off, so the axis counts as not
    // homed, and an absolute move is refused until the block has homed it again.
    machine.release(stop);
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 1)), Error::notHomed);
    EXPECT_EQ(machine.execute(block), done);
}

// A movement list whose answer was lost is halted when its block looks again, and a homing may have begun by then: that
// stop ends the homing on the drive as any stop does, so the homing block loses the axis and waits for no results.
TEST_F(Homing, IsAbortedByTheStopAfterAnUnansweredMovementList)
{
    // The block is made by hand and called from the test, so that the test decides when it looks
    // at its movement list again.
    auto& move = machine.controller().make(moveTo(axis, 10));
    move.Execute = true;
    const auto callMove = [&] { machine.controller().callAs(machine.ncTaskClass(), [&] { MC_MoveAbsolute(&move); }); };
    drive.dropAnswer(Requests{ParId::startAbsolute}.once());
    callMove();
    // The state in which a homing can begin although the move block has not finished: the list is
    // marked as unanswered, and the axis has no move mode.
    ASSERT_TRUE(machine.runUntil([&] {
        return observe(recordOf(axis)->par_list.header.unanswered) != 0 && axis.move.move_mode == MoveMode::none;
    }));
    ASSERT_EQ(machine.reset(axis), done); // the lost answer's error record, which would fail the homing
    MC_Home_typ& block = longHoming();
    // The move block is called again here, inside the condition. This is the look that sends the
    // stop while the homing runs.
    ASSERT_TRUE(machine.runUntil([&] {
        callMove();
        return !move.Busy;
    }));
    EXPECT_EQ(drive.writes().back(), write(ParId::stopWithDecel, axis.limits.dynamics.decel_pos));
    EXPECT_EQ(machine.await(block, 2s), aborted);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_EQ(recordOf(axis)->move_owner, FbId::none);
    EXPECT_FALSE(recordOf(axis)->pos_hold);
    EXPECT_EQ(machine.execute(block), done);
}

// The drive takes the start and homes, but its answer is lost: the block keeps the axis in Homing until a stop has
// ended the homing, and shows its error only once the axis stands. No homing completes behind it.
TEST_F(Homing, WhoseStartWentUnansweredHaltsTheDriveBeforeItFails)
{
    drive.options().homingTime = 1s;
    drive.dropAnswer(Requests{ParId::startHoming}.once());
    MC_Home_typ& block = home(referenceSwitch, 1);
    ASSERT_EQ(machine.trigger(block), busy);
    ASSERT_TRUE(machine.runUntil([&] { return driveAxis().isMoving(); })) << "the drive homes";
    // Checked in each cycle: the axis may not leave Homing while the block is busy, as the drive
    // may still be moving until the stop has taken effect.
    while (block.Busy) {
        ASSERT_EQ(stateOf(axis), AxisState::homing);
        machine.runCycles(1);
    }
    EXPECT_EQ(outcomeOf(block), Error::homingNotPossible);
    EXPECT_FALSE(driveAxis().isMoving());
    EXPECT_EQ(drive.writes().back(), write(ParId::stopWithDecel, axis.limits.dynamics.decel_pos));
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_EQ(recordOf(axis)->move_owner, FbId::none);
    EXPECT_FALSE(recordOf(axis)->pos_hold);
    // Twice the homing time: a homing still running on the drive would complete within it and set
    // homed.
    machine.runFor(2s);
    EXPECT_EQ(axis.homing.homed, 0);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);

    ASSERT_EQ(machine.reset(axis), done); // the lost answer's error record
    EXPECT_EQ(machine.execute(block, 3s), done);
    EXPECT_EQ(userPosition(axis), 1);
}

// The stop after the lost answer cannot reach a drive that has left the network, nor a drive that faults: the block
// ends all the same, and gives the axis back.
TEST_F(Homing, WhoseStartWentUnansweredEndsAlsoWhenTheDriveIsLostOrFaults)
{
    for (const bool lost : {true, false}) {
        SCOPED_TRACE(lost ? "lost" : "faults");
        drive.options().homingTime = 1s;
        drive.dropAnswer(Requests{ParId::startHoming}.once());
        MC_Home_typ& block = home(referenceSwitch, 1);
        ASSERT_EQ(machine.trigger(block), busy);
        ASSERT_TRUE(machine.runUntil([&] { return driveAxis().isMoving(); })) << "the drive homes";
        if (lost)
            drive.unplug();
        else
            driveAxis().raiseFault();
        EXPECT_TRUE(machine.runUntil([&] { return !block.Busy; }, 3s));
        EXPECT_EQ(outcomeOf(block), lost ? Error::communicationLost : Error::homingNotPossible);
        EXPECT_EQ(recordOf(axis)->move_owner, FbId::none);
        machine.release(block);
        if (lost)
            drive.plugIn();
        // Both rounds leave the axis out of operation, so it has to be initialised, reset and
        // powered before the next one can home it. A drive that was unplugged first has to come
        // back to the network, hence the long limit.
        ASSERT_TRUE(machine.runUntil([&] { return axis.network.init != 0; }, 10s));
        ASSERT_EQ(machine.reset(axis), done);
        ASSERT_EQ(machine.execute(machine.power(axis)), done);
        EXPECT_THAT(heldLocks(axis), IsEmpty());
    }
}

TEST_F(Homing, FailsIntoErrorStop)
{
    MC_Home_typ& block = longHoming();
    driveAxis().raiseFault();
    EXPECT_EQ(machine.await(block), Error::homingNotPossible);
    EXPECT_EQ(stateOf(axis), AxisState::errorStop);
    // Power can go here, because the next homing uses the direct mode, which also works with the
    // controller off.
    machine.release(machine.power(axis));
    ASSERT_EQ(machine.reset(axis), done);

    drive.refuse(ParId::startHoming);
    block.HomingMode = direct;
    EXPECT_EQ(machine.execute(block), Error::homingNotPossible);
    EXPECT_EQ(stateOf(axis), AxisState::errorStop);
    EXPECT_EQ(recordOf(axis)->move_owner, FbId::none);
    drive.behave();
    ASSERT_EQ(machine.reset(axis), done);
    EXPECT_EQ(machine.execute(block), done);
}

// The block's task is so slow that a reset has acknowledged the refusal before the block looks again.
TEST_F(Homing, EndsWhenTheDriveRefusedTheStartThoughTheErrorIsGone)
{
    auto& block = machine.controller().make<MC_Home_typ>({.Axis = &axis, .HomingMode = direct, .Execute = true});
    const auto callHome = [&] { machine.controller().callAs(machine.ncTaskClass(), [&] { MC_Home(&block); }); };
    drive.refuse(ParId::startHoming);
    callHome();
    ASSERT_EQ(stateOf(axis), AxisState::homing);
    // The order makes the case: the refusal is recorded, then acknowledged, and after that the
    // block is called a second time. It finds no error on the axis and has to learn of the refusal
    // in another way, or it would wait for a homing that never began.
    ASSERT_TRUE(machine.runUntil([&] { return axis.message.error_count != 0; }));
    drive.behave();
    ASSERT_EQ(machine.reset(axis), done);
    ASSERT_TRUE(machine.runUntil([&] {
        callHome();
        return !block.Busy;
    }));
    EXPECT_EQ(block.ErrorID, Error::homingNotPossible);
    block.Execute = false;
    callHome();
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_EQ(machine.execute(home(direct)), done);
}

TEST_F(Homing, IsNotFailedByAnOlderErrorRecord)
{
    driveAxis().queueMessage(driveError::fault);
    ASSERT_TRUE(machine.runUntil([this] { return axis.message.error_count != 0; }));
    EXPECT_EQ(machine.execute(home(direct)), done);
}

TEST_F(Homing, ReportsALostDrive)
{
    MC_Home_typ& block = longHoming();
    drive.unplug();
    EXPECT_EQ(machine.await(block), Error::communicationLost);
    EXPECT_EQ(stateOf(axis), AxisState::errorStop);
}

using ModPos = AxisTest;

TEST_F(ModPos, GivesAndTakesAPeriodAndRescalesTheAxis)
{
    ASSERT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 250)), done);
    const mc::PlcopenParameters& values = recordOf(axis)->plcopen;
    const f32 speedLimit = axis.limits.dynamics.speed_pos;
    drive.clearLog();
    // The axis stands at 2500 on the drive. With a period of 1000 and 4 drive units to a unit,
    // that is 500 within the period, or 125 units. The speed limit is divided by 4 as well.
    EXPECT_EQ(machine.execute(MC_QV_InitModPos, {.Axis = &axis, .Period = 1000, .Factor = 4}), done);
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::period, 1000), write(ParId::ignoreSwEnds, 1)));
    machine.runCycles(1);
    EXPECT_EQ(userPosition(axis), 125);
    EXPECT_EQ(values.max_velocity_system, speedLimit / 4);
    EXPECT_EQ(std::pair(values.period, values.units), std::pair(1000U, 4U));
    EXPECT_TRUE(values.movesWithoutHoming());

    drive.clearLog();
    // Period and Factor are left at 0: the period goes, and a unit becomes one drive unit, so 2500
    // on the drive reads 2500 and not the 250 that it was at first.
    EXPECT_EQ(machine.execute(MC_QV_InitModPos, {.Axis = &axis}), done);
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::ignoreSwEnds, 0)));
    machine.runCycles(1);
    EXPECT_EQ(userPosition(axis), 2500);
    EXPECT_FALSE(values.movesWithoutHoming());
}

// The axis stands at 2500 when it gets a period of 1000, which puts it at 500 in its third period.
TEST_F(ModPos, AnAxisGivenAPeriodBehindItMovesWithinThePeriodThatItIsIn)
{
    ASSERT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 250)), done);
    ASSERT_EQ(machine.execute(MC_QV_InitModPos, {.Axis = &axis, .Period = 1000, .Factor = 4}), done);
    struct Case {
        f32 target; // 4 drive units a unit
        MoveDirection direction;
        i32 standsAt;
    };
    // 50 units are 200 on the drive, met at 3200 when going forwards from 2500. 75 units are 300,
    // met at 2300 when going backwards from 3200.
    constexpr Case cases[] = {{50, MoveDirection::positive, 3200}, {75, MoveDirection::negative, 2300}};
    for (const auto& [target, direction, standsAt] : cases) {
        EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, target, direction)), done);
        EXPECT_EQ(driveAxis().position(), standsAt);
        machine.runCycles(1);
        EXPECT_EQ(userPosition(axis), target);
    }
}

TEST_F(ModPos, ChangesNothingWhenItFails)
{
    EXPECT_EQ(machine.execute(MC_QV_InitModPos, {.Axis = &axis, .Period = 0x80000000}), Error::invalidInput);
    drive.refuse(ParId::period);
    EXPECT_EQ(machine.execute(MC_QV_InitModPos, {.Axis = &axis, .Period = 1000}), Error::listTransferFailed);
    longMove();
    // The drive would still refuse the period here, so wrongState shows that the block looks at
    // the axis before it sends anything.
    EXPECT_EQ(machine.execute(MC_QV_InitModPos, {.Axis = &axis, .Period = 1000}), Error::wrongState);
    EXPECT_EQ(std::pair(recordOf(axis)->modulo.period, recordOf(axis)->modulo.units), std::pair(0U, 10U));
}

TEST_F(PeriodicHoming, AnUnchangedPeriodKeepsItsShift)
{
    ASSERT_EQ(machine.execute(home(periodOnly, 10)), done);
    // The shift puts the axis at 100 drive units within its period, and with 100 of them to a unit
    // that reads 1. If setting the same period dropped the shift, 0 would be read.
    EXPECT_EQ(machine.execute(MC_QV_InitModPos, {.Axis = &axis, .Period = 3600, .Factor = 100}), done);
    machine.runCycles(1);
    EXPECT_EQ(userPosition(axis), 1);
}

TEST(VirtualModPos, SendsNothingToTakeThePeriodAway)
{
    McMachine machine{periodicAxis(ncV_AXIS)};
    VRD7AXIS_typ& axis = machine.readyAxis();
    EXPECT_EQ(machine.execute(MC_QV_InitModPos, {.Axis = &axis}), done);
    EXPECT_THAT(machine.drive().writes(), IsEmpty());
    EXPECT_FALSE(recordOf(axis)->modulo.isPeriodic());
}

// The manager cannot read what the homing has given, and the error that says so is acknowledged before a block in a
// slow task class has seen it.
TEST_F(Homing, EndsWhenTheResultsCannotBeRead)
{
    drive.refuse(Requests{ParId::homingRefPulseDistance}.once());
    drive.options().homingTime = 20ms;
    auto& block = machine.block(MC_Home, {.Axis = &axis, .Position = 1, .HomingMode = direct}, 4);
    block.Execute = true;
    ASSERT_TRUE(machine.runUntil([&] { return block.Busy; }));
    ASSERT_TRUE(machine.runUntil([&] { return axis.message.error_count != 0; }));
    // Acknowledges by hand, with no cycle in between, so that the slow block cannot run while the
    // error is still there.
    machine.takeErrors(axis);
    axis.message.error_count = 0;
    EXPECT_EQ(machine.await(block, 1s), Error::homingNotPossible);
    machine.release(block);
}

} // namespace
} // namespace vrd7::host
