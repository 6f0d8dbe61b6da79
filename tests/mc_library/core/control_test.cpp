// Power, stop, reset, status, errors and override.
#include "host/project/error_text_module.h"
#include "shared/text.h"
#include "tests/mc_library/core/fixture.h"
#include "tests/support/traced_values.h"

namespace vrd7::host {
namespace {

using Power = AxisTestOnRoads;
using Stop = AxisTestOnRoads;
using ReadStatus = AxisTest;
using ReadAxisError = AxisTest;
using Override = AxisTest;

// Drops Enable on the axis' MC_Power and runs the machine until that block is idle, so a caller
// can check the resulting state at once. A switch-off that ends in an error instead fails the
// expectation here.
void switchOff(McMachine& machine, VRD7AXIS_typ& axis)
{
    machine.power(axis).Enable = false;
    EXPECT_TRUE(machine.runUntil([&] { return outcomeOf(machine.power(axis)) == idle; }));
}

TEST(PowerOn, WaitsForTheDriveToBoot)
{
    McMachine machine;
    auto& axis = machine.axis("Axis");
    EXPECT_EQ(machine.execute(machine.power(axis), 120s), done);
    EXPECT_TRUE(machine.drive().axis().isControllerOn());
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

TEST(PowerOn, GivesUpOnADriveThatIsNotReadyOrDoesNotComeOn)
{
    // One status bit is held at false for the whole case. The error has to come at the end of wait
    // and not before: with 7s the block is still busy after 6.98s and has failed by 7.03s.
    struct Case {
        StatusBit missing;
        Duration wait;
        Error error;
    };
    for (const Case& each : {Case{StatusBit::ready, 7s, Error::driveNotReady},
                             Case{StatusBit::controllerOn, 60s, Error::driveInErrorState}}) {
        McMachine machine;
        machine.drive().overrideStatus(each.missing, false);
        auto& axis = machine.initialisedAxis();
        machine.drive().clearLog();
        EXPECT_EQ(machine.execute(machine.power(axis), each.wait - 20ms), busy);
        EXPECT_EQ(machine.await(machine.power(axis), 50ms), each.error);
        machine.runCycles(1);
        EXPECT_EQ(stateOf(axis), AxisState::errorStop);
        // The log was cleared just before the switch-on, so it holds what MC_Power sent. A drive
        // that is not ready gets no command, while one that does not come on must have been sent
        // something.
        EXPECT_EQ(machine.drive().writes().empty(), each.missing == StatusBit::ready);
    }
}

TEST(PowerOn, AdoptsAControllerThatIsOnOnlyWhenEnabled)
{
    for (const bool enable : {true, false}) {
        McMachine machine;
        auto& axis = machine.initialisedAxis();
        // The controller is switched on past MC_Power. With Enable the block adopts it and the
        // axis ends in Standstill; without Enable the block switches it off and the axis is
        // Disabled.
        machine.action(&axis, ncCONTROLLER, ncSWITCH_ON);
        ASSERT_TRUE(machine.runUntil([&] { return axis.controller.on != 0; }));
        machine.power(axis).Enable = enable;
        machine.runFor(100ms);
        EXPECT_EQ(machine.drive().axis().isControllerOn(), enable);
        EXPECT_EQ(stateOf(axis), enable ? AxisState::standstill : AxisState::disabled);
        EXPECT_EQ(recordOf(axis)->power_on, enable);
    }
}

TEST(PowerOn, CanBeTakenBackInEveryCycle)
{
    for (const MachineDescription& description : {linearAxis(), virtualAxis()}) {
        McMachine machine{description};
        auto& axis = machine.initialisedAxis();
        // Enable falls after 0 to 7 cycles, so the switch-on is cut off at a later point each
        // time. With 0 no cycle runs between the trigger and the release.
        for (u32 cycles = 0; cycles < 8; ++cycles) {
            machine.trigger(machine.power(axis));
            machine.runCycles(cycles);
            machine.release(machine.power(axis));
            machine.runFor(100ms);
            ASSERT_EQ(outcomeOf(machine.power(axis)), idle);
            ASSERT_EQ(axis.controller.on, 0);
            // offState() gives the state that fits the axis: a real axis rests in Disabled, a
            // virtual one in Standstill.
            ASSERT_EQ(stateOf(axis), recordOf(axis).offState());
        }
    }
}

// A virtual axis moves without its controller, so a stop may take it while the switch-off waits for it to stand. The
// switch-off then ends and leaves the axis to the stop, which holds it.
TEST(PowerOff, LeavesAVirtualAxisToTheStopThatHasTakenItMeanwhile)
{
    McMachine machine{virtualAxis()};
    auto& axis = machine.readyAxis();
    auto& power = machine.power(axis);
    EXPECT_EQ(machine.execute(machine.block(MC_MoveAbsolute, moveTo(axis, 5000)), 100ms), busy);
    power.Enable = false;
    machine.runCycles(3);
    ASSERT_TRUE(power.Busy);
    auto& stop = machine.block(MC_Stop, {.Axis = &axis});
    EXPECT_EQ(machine.execute(stop), done);
    machine.runFor(100ms);
    // The stop still has Execute set here. The switch-off has to end as idle without taking the
    // axis from it, which the refused velocity move below confirms.
    EXPECT_EQ(outcomeOf(power), idle);
    EXPECT_EQ(outcomeOf(stop), done);
    EXPECT_EQ(stateOf(axis), AxisState::stopping);
    EXPECT_EQ(machine.execute(MC_MoveVelocity, moveAt(axis, 1000)), Error::movementNotAllowed);
    EXPECT_EQ(machine.release(stop), idle);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_EQ(machine.execute(power), done);
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 0)), done);
}

TEST_P(Power, OffAbortsTheMoveWithAQuickstop)
{
    auto& move = longMove();
    machine.release(machine.power(axis));
    EXPECT_EQ(stateOf(axis), AxisState::stopping);
    switchOff(machine, axis);
    EXPECT_EQ(outcomeOf(move), aborted);
    // Quickstop is the last thing written, so the switch-off sends no further command after it to
    // take the controller off.
    EXPECT_EQ(drive.writes().back().parId, ParId::quickstop);
    EXPECT_FALSE(driveAxis().isControllerOn() || driveAxis().isMoving());
    EXPECT_EQ(stateOf(axis), AxisState::disabled);

    EXPECT_EQ(machine.execute(machine.power(axis)), done);
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 0)), done);
}

TEST_P(Power, ADriveFaultGivesErrorStopUntilTheReset)
{
    auto& move = longMove();
    driveAxis().raiseFault();
    EXPECT_EQ(machine.await(move), Error::discreteMoveNotPossible);
    EXPECT_EQ(stateOf(axis), AxisState::errorStop);
    machine.runFor(200ms);
    EXPECT_EQ(outcomeOf(machine.power(axis)), Error::driveInErrorState);
    EXPECT_EQ(machine.execute(move), Error::movementNotAllowed);
    EXPECT_EQ(machine.execute(machine.power(axis)), Error::wrongState);
    machine.release(machine.power(axis));

    EXPECT_EQ(machine.reset(axis), done);
    EXPECT_EQ(recordOf(axis).messageCount(), 0);
    EXPECT_EQ(stateOf(axis), AxisState::disabled);
    EXPECT_EQ(machine.execute(machine.power(axis)), done);
    EXPECT_EQ(machine.execute(move), done);
    // The block takes user units and the drive has 10 of its own for each: 5000 * 10 = 50000. The
    // move that the fault interrupted has thus reached its full target.
    EXPECT_EQ(driveAxis().position(), 50000);
}

TEST_P(Power, AResetWaitsUntilTheFaultyDriveHasStopped)
{
    auto& run = machine.block(MC_MoveVelocity, moveAt(axis, 9000));
    EXPECT_EQ(machine.execute(run), done);
    driveAxis().raiseFault();
    EXPECT_TRUE(machine.runUntil([&] { return run.Error; }));
    EXPECT_EQ(run.ErrorID, Error::continuousMoveNotPossible);
    // The axis must still be moving when the reset starts, or its standing still afterwards would
    // prove nothing.
    EXPECT_TRUE(driveAxis().isMoving());
    EXPECT_EQ(machine.reset(axis), done);
    EXPECT_FALSE(driveAxis().isMoving());
}

TEST_P(Stop, HoldsTheAxisUntilExecuteFalls)
{
    auto& move = longMove();
    auto& stop = machine.block(MC_Stop, {.Axis = &axis, .Deceleration = 5000});
    EXPECT_EQ(machine.execute(stop), done);
    // The deceleration goes out in the units of the drive: 5000 * 10 = 50000.
    EXPECT_EQ(drive.writes().back(), write(ParId::stopWithDecel, 50000));
    EXPECT_FALSE(driveAxis().isMoving());
    EXPECT_EQ(outcomeOf(move), aborted);

    // As long as Execute of the first stop is set, a move and even a second stop are refused, and
    // the refusals leave the first stop's outputs and the state alone. Releasing it gives the axis
    // back in Standstill.
    EXPECT_EQ(machine.execute(move), Error::movementNotAllowed);
    EXPECT_EQ(machine.execute(MC_Stop, {.Axis = &axis}), Error::movementNotAllowed);
    EXPECT_EQ(outcomeOf(stop), done);
    EXPECT_EQ(stateOf(axis), AxisState::stopping);
    EXPECT_EQ(machine.release(stop), idle);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);

    // Having stopped the axis before does not let an instance into the stop of another.
    EXPECT_EQ(machine.execute(machine.block(MC_Stop, {.Axis = &axis})), done);
    EXPECT_EQ(machine.execute(stop), Error::movementNotAllowed);
}

TEST_P(Stop, StopsAMoveInEveryCycleOfItsStartEvenOnAPulse)
{
    auto& move = machine.block(MC_MoveAbsolute, moveTo(axis, 5000));
    auto& stop = machine.block(MC_Stop, {.Axis = &axis});
    for (u32 delay = 0; delay < 25; ++delay) {
        SCOPED_TRACE(delay);
        move.Velocity = move.Acceleration = move.Deceleration = 1000.0F + delay;
        machine.trigger(move);
        machine.runCycles(delay);
        machine.trigger(stop);
        // Execute falls straight after the trigger. The stop has to carry on by itself until it is
        // done and then let the axis go to Standstill, since no Execute holds it.
        stop.Execute = false;
        ASSERT_EQ(machine.await(stop), done);
        ASSERT_FALSE(driveAxis().isMoving());
        // A start that was already on its way could set the axis moving after the stop has
        // reported done. Thirty more cycles give it time to show.
        machine.runCycles(30);
        ASSERT_FALSE(driveAxis().isMoving());
        ASSERT_EQ(outcomeOf(move), aborted);
        ASSERT_EQ(stateOf(axis), AxisState::standstill);
    }
}

TEST_P(Stop, AndTheBlocksAroundItLeaveOneTraceEventEach)
{
    // An event holds the block's id in the low 16 bits and a value in the high 16. For an aborted
    // block the value is the id of the block that took the axis, for a failed one the error
    // number, for a finished one 0.
    const auto event = [](FbId id, u16 value) { return u32{raw(id)} | u32{value} << 16; };
    auto& move = longMove();
    machine.execute(MC_ReadStatus, {.Axis = &axis});
    machine.execute(MC_Stop, {.Axis = &axis});
    machine.execute(move);
    machine.runCycles(5);
    EXPECT_THAT(tracedValues(TraceEvent::blockDone), ElementsAre(event(FbId::readStatus, 0)));
    EXPECT_THAT(tracedValues(TraceEvent::blockAborted), ElementsAre(event(FbId::moveAbsolute, raw(FbId::stop))));
    EXPECT_THAT(tracedValues(TraceEvent::blockError), ElementsAre(event(FbId::moveAbsolute, 29207)));
}

TEST_P(Stop, LimitsItsDeceleration)
{
    auto& stop = machine.block(MC_Stop, {.Axis = &axis});
    // Zero, a negative value, one that is too large and NAN all give the same result: the stop
    // does not fail but goes out with the limit of the axis. NAN needs its own case because every
    // ordered comparison with it is false.
    for (const f32 deceleration : {0.0F, -5.0F, 1e9F, NAN}) {
        stop.Deceleration = deceleration;
        EXPECT_EQ(machine.execute(stop), done);
        EXPECT_EQ(drive.writes().back(), write(ParId::stopWithDecel, axis.limits.dynamics.decel_pos));
    }
}

TEST_P(Stop, IsAbortedByPowerOffAndRefusedOnADisabledAxis)
{
    longMove();
    // Braking from 1000 at 10 takes about 100 seconds, so the stop is still busy when Enable
    // falls.
    auto& stop = machine.block(MC_Stop, {.Axis = &axis, .Deceleration = 10});
    EXPECT_EQ(machine.execute(stop, 50ms), busy);
    switchOff(machine, axis);
    EXPECT_EQ(outcomeOf(stop), aborted);
    EXPECT_EQ(machine.execute(stop), Error::movementNotAllowed);
    EXPECT_EQ(stateOf(axis), AxisState::disabled);
}

// The stop's task is so slow that the controller is switched off and a move takes the axis before the stop, which
// waited for the stop configuration, goes out. It must not stop that move.
TEST_P(Stop, ThatHasNotGoneOutWhenTheAxisIsLetGoStaysBehind)
{
    machine.execute(MC_MoveVelocity, moveAt(axis, 1000));
    // Instances from block() are served while the machine runs. This one is called by hand as the
    // NC task class, so the test decides when its calls come.
    auto& stop = machine.controller().make<MC_Stop_typ>({.Axis = &axis, .Execute = true});
    const auto callStop = [&] { machine.controller().callAs(machine.ncTaskClass(), [&] { MC_Stop(&stop); }); };
    // A lock count of 1 makes the stop configuration look taken, so the first call has to wait
    // before it can send the stop. The count goes back to 0 afterwards, so on the second call it
    // is the loss of the axis, and not the lock, that holds the stop back.
    recordOf(axis).config().stop.lock_count = 1;
    callStop();
    ASSERT_TRUE(stop.Busy);
    recordOf(axis).config().stop.lock_count = 0;
    switchOff(machine, axis);
    EXPECT_EQ(machine.execute(machine.power(axis)), done);
    EXPECT_EQ(machine.execute(MC_MoveVelocity, moveAt(axis, 100)), done);

    callStop();
    EXPECT_EQ(outcomeOf(stop), aborted);
    machine.runFor(200ms);
    EXPECT_TRUE(driveAxis().isMoving());
    EXPECT_EQ(stateOf(axis), AxisState::continuousMotion);
}

// Only a stop that still holds the axis can end its Stopping, so only such a stop leads a reset back there.
TEST_P(Stop, ThatHasLostTheAxisLeavesNoStoppingForALaterReset)
{
    auto& stop = machine.block(MC_Stop, {.Axis = &axis});
    EXPECT_EQ(machine.execute(stop), done);
    driveAxis().raiseFault();
    EXPECT_TRUE(machine.runUntil([&] { return stateOf(axis) == AxisState::errorStop; }));
    machine.release(machine.power(axis));
    EXPECT_EQ(machine.reset(axis), done);
    EXPECT_EQ(stateOf(axis), AxisState::disabled);
    EXPECT_EQ(outcomeOf(stop), aborted);
    EXPECT_EQ(machine.execute(machine.power(axis)), done);

    // A refused homing leaves the controller on.
    drive.refuse(ParId::startHoming);
    EXPECT_EQ(machine.execute(MC_Home, {.Axis = &axis, .HomingMode = HomingMode::direct}), Error::homingNotPossible);
    drive.behave();
    // Here the axis is in ErrorStop with its controller on, so the reset could lead to Stopping or
    // to Standstill. The old stop still has Execute set but no longer holds the axis, so it has to
    // be Standstill, and a homing can then start.
    EXPECT_EQ(machine.reset(axis), done);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_EQ(machine.execute(MC_Home, {.Axis = &axis, .HomingMode = HomingMode::direct}), done);
    // The late fall of Execute must not touch a state that the old stop no longer governs.
    EXPECT_EQ(machine.release(stop), idle);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

TEST(StopTriggeredForAnotherAxis, StopsBothAndLeavesTheFirstInStandstill)
{
    for (const bool firstStopSent : {true, false}) {
        McMachine machine{twoAxes()};
        auto& first = machine.readyAxis();
        auto& second = machine.readyAxis("Other");
        machine.execute(MC_MoveVelocity, moveAt(first, 1000));
        machine.execute(MC_MoveVelocity, moveAt(second, 100));
        auto& stop = machine.block(MC_Stop, {.Axis = &first, .Deceleration = 1000});
        // With a lock count of 1 the stop of the first axis is still waiting when the instance is
        // handed to the second axis; with 0 it has gone out. Either way the first axis has to be
        // stopped to the end although its block now serves another.
        recordOf(first).config().stop.lock_count = firstStopSent ? 0 : 1;
        EXPECT_EQ(machine.execute(stop, 50ms), busy);
        machine.release(stop);
        recordOf(first).config().stop.lock_count = 0;
        stop.Axis = &second;
        EXPECT_EQ(machine.execute(stop), done);
        EXPECT_FALSE(machine.driveAxis("Other").isMoving());
        // Braking from 1000 at 1000 takes about a second, from 100 a tenth of that, so the second
        // axis stands while the first is still stopping. The 1500ms below cover the rest.
        EXPECT_EQ(stateOf(first), AxisState::stopping);

        machine.runFor(1500ms);
        EXPECT_FALSE(machine.driveAxis("Axis").isMoving());
        EXPECT_EQ(stateOf(first), AxisState::standstill);
        EXPECT_EQ(stateOf(second), AxisState::stopping);
        EXPECT_EQ(machine.execute(MC_Stop, {.Axis = &first}), done);
    }
}

// The move's task is so slow that it finds its list done only when the stop is over.
TEST_P(Stop, ThatComesAndGoesBetweenTwoCallsOfAMoveAbortsIt)
{
    for (const bool byPower : {false, true}) {
        auto& run = machine.controller().make<MC_MoveVelocity_typ>();
        run = moveAt(axis, 100);
        run.Execute = true;
        const auto callRun = [&] {
            machine.controller().callAs(machine.ncTaskClass(), [&] { MC_MoveVelocity(&run); });
        };
        callRun();
        machine.runFor(50ms);
        ASSERT_TRUE(driveAxis().isMoving());
        if (byPower) {
            switchOff(machine, axis);
        } else {
            auto& stop = machine.block(MC_Stop, {.Axis = &axis});
            EXPECT_EQ(machine.execute(stop), done);
            // The release brings the axis back to Standstill before the move is called again, so
            // the state alone no longer tells that a stop has been there.
            machine.release(stop);
        }
        callRun();
        EXPECT_EQ(outcomeOf(run), aborted);
        EXPECT_EQ(stateOf(axis), byPower ? AxisState::disabled : AxisState::standstill);
    }
}

// A fault, a reset to Disabled and a switch-on all happen between two calls of the stop's slow task, so that the stop
// never sees the axis Disabled. A move then takes the axis.
TEST_P(Stop, ThatHasLostTheAxisBetweenTwoCallsIsNotDone)
{
    // In the first round the stop is done before the fault. In the second it is started in
    // ErrorStop, where it still reaches Done.
    for (const bool startedInErrorStop : {false, true}) {
        SCOPED_TRACE(startedInErrorStop);
        auto& stop = machine.controller().make<MC_Stop_typ>({.Axis = &axis, .Execute = true});
        const auto callStop = [&] { machine.controller().callAs(machine.ncTaskClass(), [&] { MC_Stop(&stop); }); };
        const auto fault = [&] {
            driveAxis().raiseFault();
            machine.runFor(100ms);
            ASSERT_EQ(stateOf(axis), AxisState::errorStop);
        };
        if (startedInErrorStop)
            fault();
        ASSERT_TRUE(machine.runUntil([&] {
            callStop();
            return stop.Done;
        }));
        if (!startedInErrorStop)
            fault();
        machine.release(machine.power(axis));
        ASSERT_EQ(machine.reset(axis), done);
        ASSERT_EQ(machine.execute(machine.power(axis)), done);

        auto& move = machine.block(MC_MoveVelocity, moveAt(axis, 100));
        machine.trigger(move);
        // The stop is called again and again while the move starts, so that a Done shown while the
        // axis moves is caught whenever it appears.
        ASSERT_TRUE(machine.runUntil([&] {
            callStop();
            EXPECT_FALSE(stop.Done && driveAxis().isMoving());
            return outcomeOf(move) == done;
        }));
        EXPECT_EQ(outcomeOf(stop), aborted);
        // The falling edge of a stop that has lost the axis must not end the movement of the new
        // owner.
        stop.Execute = false;
        callStop();
        EXPECT_EQ(stateOf(axis), AxisState::continuousMotion);
        machine.release(move);
        auto& next = machine.block(MC_Stop, {.Axis = &axis});
        EXPECT_EQ(machine.execute(next), done);
        machine.release(next);
    }
}

// The drive has come back with its controller on, which no MC_Power holds.
TEST_P(Stop, EndsOnADriveThatCameBackWithItsControllerOn)
{
    drive.unplug();
    machine.runFor(2s);
    drive.plugIn();
    // The reset has to wait until the axis is initialised anew. The assertions after it make sure
    // of the unusual starting point: the controller is on, but power_on is not set.
    ASSERT_TRUE(machine.runUntil([&] { return axis.network.init != 0; }, 120s));
    ASSERT_EQ(machine.reset(axis), done);
    ASSERT_TRUE(axis.controller.on);
    ASSERT_FALSE(recordOf(axis)->power_on);
    EXPECT_EQ(machine.execute(MC_Stop, {.Axis = &axis}), done);
}

TEST(StopEntry, ThatSwitchesTheControllerOffIsNoFault)
{
    McMachine machine{
        drivesWithAxes({{.name = "Axis", .parameters = [](auto& axis) { axis.stop.entry[2].controller_state = 0; }}})};
    auto& axis = machine.readyAxis();
    // Index 2 picks the stop entry whose controller_state was set to 0, so the stop goes out as
    // stopWithConfig with that index, and the controller is off once it is done.
    recordOf(axis)->plcopen.stop_index = 2;
    machine.execute(MC_MoveVelocity, moveAt(axis, 1000));
    auto& stop = machine.block(MC_Stop, {.Axis = &axis});
    EXPECT_EQ(machine.execute(stop), done);
    EXPECT_THAT(machine.drive().writes(), Contains(write(ParId::stopWithConfig, 2)));
    EXPECT_FALSE(machine.drive().axis().isControllerOn());
    // MC_Power reports that another block took its controller away, not an error of the drive.
    // With the controller off, the release leads to Disabled instead of Standstill.
    EXPECT_EQ(outcomeOf(machine.power(axis)), Error::abortedByOtherBlock);
    machine.release(stop);
    EXPECT_EQ(stateOf(axis), AxisState::disabled);
}

TEST_F(ReadStatus, ShowsExactlyOneStateAndRecoversFromAnUnknownOne)
{
    auto& status = machine.block(MC_ReadStatus, {.Axis = &axis, .Enable = true});
    // The order counts: an output's index plus one is the high byte of its state word. 0x301 >> 8
    // is 3, which is index 2, Homing; the low byte makes no difference.
    const bool* const outputs[] = {&status.Disabled,         &status.StandStill,        &status.Homing,
                                   &status.ErrorStop,        &status.Stopping,          &status.DiscreteMotion,
                                   &status.ContinuousMotion, &status.SynchronizedMotion};
    // 0x900 gives 9 and matches no output, so all eight must be false. It stands in the middle so
    // that the words after it show the block leaving its error without a new Enable.
    for (const u16 word : {0x100, 0x200, 0x301, 0x400, 0x500, 0x900, 0x601, 0x703, 0x805}) {
        recordOf(axis)->state_word = AxisState{word};
        machine.runCycles(1);
        EXPECT_EQ(outcomeOf(status), word == 0x900 ? Error::unknownAxisState : done);
        for (int index = 0; index < 8; ++index)
            EXPECT_EQ(*outputs[index], index + 1 == word >> 8) << word;
    }
    EXPECT_EQ(machine.release(status), idle);
    EXPECT_FALSE(status.SynchronizedMotion);
}

TEST_F(ReadAxisError, ShowsTheRecordsOneAfterTheOther)
{
    auto& read = machine.block(MC_ReadAxisError, {.Axis = &axis, .Enable = true});
    machine.execute(MC_GearOut, {.Slave = &axis});
    driveAxis().queueMessage(driveError::warning);
    machine.runFor(100ms);
    u16 count = 2;
    for (const Error expected : {Error::movementNotAllowed, driveError::warning, Error::none}) {
        EXPECT_TRUE(read.Valid);
        EXPECT_EQ(read.AxisErrorID, expected);
        // The count goes 2, 1, 0. Acknowledge stays set for five cycles and still removes a single
        // record, so it has to fall before it can remove the next.
        EXPECT_EQ(read.AxisErrorCount, count--);
        read.Acknowledge = true;
        machine.runCycles(5);
        read.Acknowledge = false;
        machine.runCycles(1);
    }
}

TEST(ReadAxisErrorText, GoesIntoTheBufferThatTheBlockHasNow)
{
    McMachine machine;
    const ErrorTextDescription texts{.name = "texts", .errors = {{Error::movementNotAllowed, {"Jetzt nicht"}}}};
    machine.controller().install(buildModuleImage(errorTextModuleOf(texts)));
    auto& axis = machine.initialisedAxis();
    auto& large = machine.controller().make<std::array<char, 400>>();
    auto& small = machine.controller().make<std::array<char, 320>>();
    auto& read = machine.block(MC_ReadAxisError, {&axis, large.data(), 400, "texts"});
    EXPECT_EQ(machine.execute(read), done);

    // Address and length change while the block stays enabled, and the text that comes later must
    // follow them.
    read.DataAddress = small.data();
    read.DataLength = small.size();
    machine.execute(MC_GearOut, {.Slave = &axis});
    machine.runFor(100ms);
    EXPECT_EQ(outcomeOf(read), done);
    EXPECT_THAT(small.data(), testing::HasSubstr("Jetzt nicht"));
    EXPECT_EQ(axis.message.columns, 80);

    read.Acknowledge = true;
    machine.runCycles(3);
    EXPECT_THAT(small, testing::Each(0));
    EXPECT_THAT(large, testing::Each(0));
}

// The program may take its buffer away while a text is shown: the acknowledge then clears nothing, and the next text
// is refused.
TEST(ReadAxisErrorText, WritesNothingThroughABufferThatIsGone)
{
    McMachine machine;
    const ErrorTextDescription texts{.name = "texts", .errors = {{Error::movementNotAllowed, {"Jetzt nicht"}}}};
    machine.controller().install(buildModuleImage(errorTextModuleOf(texts)));
    auto& axis = machine.initialisedAxis();
    auto& buffer = machine.controller().make<std::array<char, 400>>();
    auto& read = machine.block(MC_ReadAxisError, {&axis, buffer.data(), 400, "texts"});
    EXPECT_EQ(machine.execute(read), done);
    // Two records are needed: acknowledging the first makes the second due, and it is the text of
    // the second that fails on the missing address.
    for (int record = 0; record < 2; ++record)
        machine.execute(MC_GearOut, {.Slave = &axis});
    machine.runFor(100ms);
    ASSERT_TRUE(read.Valid);
    ASSERT_THAT(buffer.data(), testing::HasSubstr("Jetzt nicht"));

    read.DataAddress = nullptr;
    read.Acknowledge = true;
    machine.runCycles(5);
    EXPECT_EQ(outcomeOf(read), Error::invalidDataAddress);
    EXPECT_THAT(buffer.data(), testing::HasSubstr("Jetzt nicht"));
}

TEST_F(ReadAxisError, RefusesInputsThatDoNotGoTogether)
{
    char buffer[80];
    copyText(recordOf(axis)->text_module, "");
    // The error tells what does not fit: a buffer with length 0 and a length without a buffer are
    // invalidInput, a module name without either is invalidDataAddress, and 20 bytes are too few
    // for a text.
    EXPECT_EQ(machine.execute(MC_ReadAxisError, {&axis, buffer, 0, "texts"}), Error::invalidInput);
    EXPECT_EQ(machine.execute(MC_ReadAxisError, {&axis, nullptr, 80}), Error::invalidInput);
    EXPECT_EQ(machine.execute(MC_ReadAxisError, {&axis, buffer, 80}), Error::noDataObjectName);
    EXPECT_EQ(machine.execute(MC_ReadAxisError, {&axis, nullptr, 0, "texts"}), Error::invalidDataAddress);
    EXPECT_EQ(machine.execute(MC_ReadAxisError, {&axis, buffer, 20, "texts"}), Error::dataLengthTooSmall);
}

TEST_F(Override, ScalesTheRunningMoveButNotCyclicSetValues)
{
    machine.execute(MC_MoveVelocity, moveAt(axis, 100));
    auto& scale = machine.block(MC_SetOverride, {.Axis = &axis, .VelFactor = 1.5F, .AccFactor = 0.25F});
    EXPECT_EQ(machine.execute(scale), done);
    machine.runFor(200ms);
    // A factor of 1 is 10000 on the drive, so 1.5 and 0.25 become 15000 and 2500, sent as one
    // pair. The speed follows: 100 * 10 * 1.5 = 1500.
    EXPECT_EQ(drive.value(ParId::overrides), Value::of(u16{15000}, u16{2500}));
    EXPECT_EQ(driveAxis().speed(), 1500);

    // The state word is set by hand, so no cyclic movement is needed. In this state the override
    // of the axis goes back to 10000, while the record keeps the 1.5 that was asked for.
    recordOf(axis)->state_word = AxisState::cyclicSetValues;
    machine.runCycles(1);
    EXPECT_EQ(axis.basis_move.vel_override, 10000);
    EXPECT_EQ(recordOf(axis)->vel_factor, 1.5F);
}

TEST_F(Override, TakesFactorsWithinTheirBounds)
{
    // The velocity factor may be 0, and both may be 2. The acceleration factor has to exceed
    // 0.00005, which is half a step on the drive's scale of 10000: the float just above it passes,
    // 0.00005F does not.
    const std::tuple<f32, f32, bool> cases[] = {
        {0, 2, true},       {2, 5.0000002e-05F, true}, {1, 0.00005F, false},
        {-0.01F, 1, false}, {2.01F, 1, false},         {NAN, 1, false},
    };
    for (const auto& [velocity, acceleration, valid] : cases)
        EXPECT_EQ(machine.execute(MC_SetOverride, {&axis, velocity, acceleration}), valid ? done : Error::invalidInput);
}

// GoogleTest ties parameters to the suite name and not to the fixture class, so Power and Stop
// each need their own line although both are aliases of AxisTestOnRoads.
INSTANTIATE_TEST_SUITE_P(Roads, Power, everyListRoad());
INSTANTIATE_TEST_SUITE_P(Roads, Stop, everyListRoad());

} // namespace
} // namespace vrd7::host
