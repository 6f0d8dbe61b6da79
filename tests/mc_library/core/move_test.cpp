// The nine blocks of BasisMove, from their inputs to the drive's axis.
#include "tests/mc_library/core/fixture.h"

namespace vrd7::host {
namespace {

using enum MoveDirection;
using Move = AxisTestOnRoads;
using VirtualMove = testing::TestWithParam<ListRoad>;
using PeriodicMove = testing::TestWithParam<ListRoad>;

// The drive counts in tenths of the axis unit: 123.46 becomes 1234.6 and is rounded to 1235, and
// velocity and acceleration are scaled by ten in the same way.
TEST_P(Move, ArrivesAndSendsOnlyWhatHasChanged)
{
    auto& move = machine.block(MC_MoveAbsolute, moveTo(axis, 123.46F));
    EXPECT_EQ(machine.execute(move), done);
    EXPECT_EQ(driveAxis().position(), 1235);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::moveSpeedPos, 1e4), write(ParId::moveSpeedNeg, 1e4),
                                            write(ParId::moveAccelPos, 2e5), write(ParId::moveDecelPos, 3e5),
                                            write(ParId::moveAccelNeg, 2e5), write(ParId::moveDecelNeg, 3e5),
                                            write(ParId::startAbsolute, 1235)));
    // Execute is still high here, so Done has to stay through further cycles and not only show for
    // one.
    machine.runCycles(5);
    EXPECT_EQ(outcomeOf(move), done);

    drive.clearLog();
    // Only the position differs from the first command. The six dynamics that the drive already
    // holds are left out of the second list, and the start is its single write.
    move.Position = -50;
    EXPECT_EQ(machine.execute(move), done);
    EXPECT_EQ(driveAxis().position(), -500);
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::startAbsolute, -500)));
    EXPECT_EQ(machine.release(move), idle);
}

// The falling edge of Execute does not cancel a move that has begun. The block stays Busy until
// the target is reached, and since Execute is low by then, Done lasts one call and the next one
// shows idle.
TEST_P(Move, RunsToItsEndOnAPulseAndShowsDoneForOneCall)
{
    auto& move = machine.block(MC_MoveAdditive, moveBy(axis, 100));
    machine.trigger(move);
    EXPECT_EQ(machine.release(move), busy);
    EXPECT_EQ(machine.await(move), done);
    EXPECT_EQ(driveAxis().position(), 1000);
    machine.runCycles(1);
    EXPECT_EQ(outcomeOf(move), idle);
}

// Whenever the second edge comes, even as a pulse while the first list is under way, Done means the second target.
TEST_P(Move, TakesANewCommandInEveryCycleOfTheOld)
{
    // The same block serves all 25 passes, so whatever an interrupted command leaves behind in it
    // would show in the passes that follow.
    auto& move = machine.block(MC_MoveAbsolute, moveTo(axis, 0));
    for (int delay = 0; delay < 25; ++delay) {
        move.Position = 500;
        // A new velocity in each pass gives the first list dynamics to write again. With an
        // unchanged value those writes would be dropped, and the delays would then meet fewer
        // stages of the list.
        move.Velocity = 1000.0F + delay;
        machine.trigger(move);
        machine.runCycles(delay);
        // The second target also depends on the pass: a delay of 24 gives -24, which is -240 in
        // the drive. A Done that belonged to the first command would be found out by a position
        // near 5000.
        move.Position = -delay;
        machine.trigger(move);
        // No cycle runs between the trigger and this line, so the second command is a pulse and
        // has to be remembered by the block.
        move.Execute = false;
        ASSERT_EQ(machine.await(move), done) << delay;
        ASSERT_EQ(driveAxis().position(), -10 * delay);
        ASSERT_FALSE(driveAxis().isMoving());
    }
}

TEST_P(Move, WorksFromASlowerTaskClass)
{
    // The last argument is the task class in which the block is called.
    auto& move = machine.block(MC_MoveAbsolute, moveTo(axis, 70), 2);
    move.Execute = true;
    EXPECT_TRUE(machine.runUntil([&] { return move.Done; }));
    EXPECT_EQ(driveAxis().position(), 700);
}

// The drive has started the move, and faults before the slow block sees its list done: after the reset the block must
// not take the axis for a movement that the fault has ended.
TEST_P(Move, FromASlowerTaskClassDoesNotTakeTheAxisForAMoveThatAFaultHasEnded)
{
    constexpr u32 slowClass = 4;
    auto& run = machine.block(MC_MoveVelocity, moveAt(axis, 9000), slowClass);
    run.Execute = true;
    ASSERT_TRUE(machine.runUntil([this] { return driveAxis().isMoving(); }, 1s));
    // This is the condition that the test depends on: the drive already moves while the block,
    // called so seldom, still shows Busy because it has not seen the end of its list.
    ASSERT_TRUE(run.Busy);
    driveAxis().raiseFault();
    EXPECT_EQ(machine.reset(axis), done);
    EXPECT_EQ(machine.execute(machine.power(axis)), done);
    // The time lets the slow class come round again, so that the block meets its finished list
    // after the reset and the new power-on.
    machine.runFor(300ms);
    ASSERT_FALSE(driveAxis().isMoving());
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_FALSE(run.Busy || run.InVelocity);
}

// A real drive says that it is in position only once its waiting time has passed after the move: the move waits.
TEST_P(Move, WaitsForTheDriveToSayInPositionAfterItStands)
{
    // The simulated status bit is held at false whatever the axis does, until the override is
    // lifted with nullopt further down.
    drive.overrideStatus(StatusBit::inPosition, false);
    auto& move = machine.block(MC_MoveAbsolute, moveTo(axis, 50));
    move.Execute = true;
    // The first wait ends when the axis stands on its target, 50 * 10 = 500. From there on the
    // missing status bit is the one thing that keeps the block Busy.
    ASSERT_TRUE(machine.runUntil([&] { return driveAxis().position() == 500 && !driveAxis().isMoving(); }, 1s));
    machine.runFor(100ms);
    EXPECT_EQ(outcomeOf(move), busy);
    EXPECT_EQ(stateOf(axis), AxisState::discreteMotion);

    drive.overrideStatus(StatusBit::inPosition, std::nullopt);
    EXPECT_TRUE(machine.runUntil([&] { return move.Done; }, 100ms));
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

// The move's task is so slow that, while it waits for the axis' list, a stop or a homing takes the axis and lets it go
// between two of its calls: the command from before is over, and only a new edge moves the axis.
TEST_P(Move, WaitingForTheListIsEndedByAStopOrAHomingThatComesAndGoesBetweenItsCalls)
{
    // The block is released straight after it is done. MC_Stop holds the axis for as long as its
    // Execute is high, so without the release the axis would not be let go before the next call of
    // the move.
    const auto executeOnce = [this](auto& block) {
        const Outcome outcome = machine.execute(block);
        machine.release(block);
        return outcome;
    };
    const auto stop = [&] { return executeOnce(machine.block(MC_Stop, {&axis})); };
    const auto home = [&] {
        return executeOnce(machine.block(MC_Home, {.Axis = &axis, .HomingMode = HomingMode::direct}));
    };
    for (const auto& takeAndLetGo : {std::function<Outcome()>{stop}, std::function<Outcome()>{home}}) {
        // The block is made directly on the controller and is called by callRun alone. The test
        // thus decides what happens between two of its calls, which a cyclic task would not allow.
        auto& run = machine.controller().make<MC_MoveVelocity_typ>(moveAt(axis, 100));
        const auto callRun = [&] { machine.controller().callAs(4, [&] { MC_MoveVelocity(&run); }); };
        // The test holds the axis' list itself, so that the first call of the move can only wait
        // for it and stays Busy with nothing sent.
        Ticket list{};
        ASSERT_TRUE(recordOf(axis)->lockMcObjParArray.take(list));
        run.Execute = true;
        callRun();
        ASSERT_TRUE(run.Busy);
        // The list is given back while the move is not being called. The stop or the homing can
        // have it, and the move cannot slip in before them.
        recordOf(axis)->lockMcObjParArray.release(list);
        ASSERT_EQ(takeAndLetGo(), done);
        machine.runCycles(2);
        ASSERT_EQ(stateOf(axis), AxisState::standstill);

        // The log is emptied after the takeover, so a start found below can only come from the
        // call of the old command.
        drive.clearLog();
        callRun();
        EXPECT_EQ(outcomeOf(run), aborted);
        machine.runFor(100ms);
        EXPECT_FALSE(driveAxis().isMoving());
        EXPECT_THAT(drive.writesOf(ParId::startPositive), IsEmpty());

        // The block sees an edge only through its own calls, so one call with Execute low has to
        // come before the one with Execute high.
        run.Execute = false;
        callRun();
        run.Execute = true;
        ASSERT_TRUE(machine.runUntil([&] {
            callRun();
            return run.InVelocity;
        }));
        EXPECT_EQ(driveAxis().speed(), 1000);
        // The second half repeats the takeover with the move already at its velocity: the stop
        // comes and goes between two calls, and the next call has to report the abort although the
        // axis is free again.
        ASSERT_EQ(stop(), done);
        callRun();
        EXPECT_EQ(outcomeOf(run), aborted);
    }
}

// An additive move counts from the target of the move it replaces, not from where the axis is. The
// end at 10000 after -4000 * 10 means that the older target was 50000.
TEST_P(Move, IsAbortedByANewerOneWhichAddsToItsTarget)
{
    auto& older = longMove();
    EXPECT_EQ(machine.execute(MC_MoveAdditive, moveBy(axis, -4000)), done);
    EXPECT_EQ(outcomeOf(older), aborted);
    EXPECT_EQ(driveAxis().position(), 10000);
    EXPECT_EQ(machine.release(older), idle);
}

// Setting Execute runs no cycle, so both blocks see their edge in the same one. The first is
// aborted although it asked no later than the second.
TEST_P(Move, OfTwoStartedTogetherTheSecondWins)
{
    auto& first = machine.block(MC_MoveAbsolute, moveTo(axis, 900));
    auto& second = machine.block(MC_MoveAbsolute, moveTo(axis, -30));
    first.Execute = true;
    EXPECT_EQ(machine.execute(second), done);
    EXPECT_EQ(outcomeOf(first), aborted);
    EXPECT_EQ(driveAxis().position(), -300);
}

TEST_P(Move, HoldsAVelocityUntilItIsHalted)
{
    auto& run = machine.block(MC_MoveVelocity, moveAt(axis, 250, negative));
    EXPECT_EQ(machine.execute(run), done);
    EXPECT_EQ(driveAxis().speed(), -2500);
    EXPECT_EQ(stateOf(axis), AxisState::continuousMotion);
    // The record keeps the velocity in axis units and with its sign, while the drive's speed is
    // ten times that.
    EXPECT_FLOAT_EQ(recordOf(axis)->plcopen.commanded_velocity, -250);

    // The direction current keeps the way in which the axis already runs, so a positive 400 turns
    // into -4000 in the drive.
    run.Direction = current;
    run.Velocity = 400;
    EXPECT_EQ(machine.execute(run), done);
    EXPECT_EQ(driveAxis().speed(), -4000);
    // Dropping Execute does not give up the axis: the velocity is held and the block goes on as
    // Busy until another block takes over.
    EXPECT_EQ(machine.release(run), busy);

    auto& halt = machine.block(MC_Halt, {.Axis = &axis, .Deceleration = 0});
    halt.Execute = true;
    EXPECT_EQ(machine.await(run), aborted);
    EXPECT_EQ(stateOf(axis), AxisState::halting);
    EXPECT_EQ(machine.await(halt), done);
    // Execute of the run was already low when it was aborted, so the abort was shown only briefly
    // and the block is idle by now.
    EXPECT_EQ(outcomeOf(run), idle);
    // A Deceleration of 0 stands for the axis limit. Limits are kept in drive units, so the value
    // goes out without the factor of ten.
    EXPECT_EQ(drive.writes().back(), write(ParId::halt, axis.limits.dynamics.decel_pos));
    EXPECT_FALSE(driveAxis().isMoving());
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

// The first halt is accepted by the drive and the second is refused. Both have to end in Done,
// since the axis already stands as the block wants it.
TEST_P(Move, HaltingAStandingAxisNeverFails)
{
    EXPECT_EQ(machine.execute(MC_Halt, {.Axis = &axis}), done);
    drive.refuse(ParId::halt);
    EXPECT_EQ(machine.execute(MC_Halt, {.Axis = &axis}), done);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

TEST_P(Move, RefusesBadInputsBeforeSendingAnything)
{
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, NAN)), Error::invalidInput);
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 1, MoveDirection{109})), Error::invalidInput);
    // The distance would be 3e8 * 10 = 3e9 in the drive, beyond the 2147483647 that an i32 can
    // hold.
    EXPECT_EQ(machine.execute(MC_MoveAdditive, moveBy(axis, 3e8F)), Error::invalidInput);
    EXPECT_EQ(machine.execute(MC_MoveVelocity, moveAt(axis, -1)), Error::invalidInput);
    EXPECT_EQ(machine.execute(MC_MoveVelocity, moveAt(axis, NAN)), Error::invalidInput);
    EXPECT_EQ(machine.execute(MC_MoveVelocity, moveAt(axis, 1, shortest)), Error::invalidInput);
    EXPECT_EQ(machine.execute(MC_QV_MoveAdditiveTriggStop, {.Axis = &axis}), Error::invalidTriggerInput);
    // The axis is not coupled, so there is nothing to end. Note that this block takes its axis as
    // Slave, unlike the moves.
    EXPECT_EQ(machine.execute(MC_GearOut, {.Slave = &axis}), Error::movementNotAllowed);
    EXPECT_THAT(drive.writes(), IsEmpty());
    // The record is compared as a whole: it names the block that failed as well as the error.
    EXPECT_EQ(machine.takeErrorRecords(axis).back(), (err_rec{{}, Error::movementNotAllowed, raw(FbId::gearOut)}));
}

// A command that fails must not disturb the movement started before it, and the axis state has to
// follow that movement to its end even though no block is watching it any more.
TEST_P(Move, ThatFailsWhileItsLastMovementRunsLeavesNoMotionStateBehind)
{
    // In the first pass the velocity is made too large, in the second the distance. Each pass
    // first starts a good move of 500.
    for (const bool refusedByDrive : {true, false}) {
        auto& move = machine.block(MC_MoveAdditive, moveBy(axis, 500));
        EXPECT_EQ(machine.execute(move, 100ms), busy);
        (refusedByDrive ? move.Velocity : move.Distance) = 1e9F;
        EXPECT_EQ(machine.execute(move), Error::invalidInput);
        EXPECT_EQ(machine.release(move), idle);
        // The block is idle here but the axis still travels for the earlier command, so the state
        // must not fall back to standstill yet.
        EXPECT_EQ(stateOf(axis), AxisState::discreteMotion);
        machine.runFor(1s);
        EXPECT_EQ(stateOf(axis), AxisState::standstill);
    }
    // Both good moves have run their full way: 2 * 500 * 10 = 10000. The values that were refused
    // have added nothing.
    EXPECT_EQ(driveAxis().position(), 10000);
}

TEST_P(Move, WhoseAxisChangesUnderItsListIsShownUntilTheAxisStands)
{
    // The Axis input is cleared while the list is still under way. The block ends with an error,
    // but the drive receives its start all the same, so the axis state has to show a movement that
    // has no block.
    const auto expectShown = [&](auto& block, AxisState state) {
        EXPECT_EQ(machine.trigger(block), busy);
        block.Axis = nullptr;
        EXPECT_EQ(machine.await(block), Error::axisChanged);
        machine.runFor(50ms);
        EXPECT_TRUE(driveAxis().isMoving());
        EXPECT_EQ(stateOf(axis), state);
        // The move in continuous motion has no target and comes to rest only through its trigger.
        // The other two end by themselves and leave the input low.
        drive.setInput(StatusBit::trigger1, state == AxisState::continuousMotion);
        machine.runFor(1s);
        EXPECT_FALSE(driveAxis().isMoving());
        EXPECT_EQ(stateOf(axis), AxisState::standstill);
    };
    expectShown(machine.block(MC_MoveAbsolute, moveTo(axis, 500)), AxisState::discreteMotion);
    machine.execute(MC_MoveVelocity, moveAt(axis, 100));
    // From a velocity of 100, a deceleration of 200 takes half a second: the axis still moves
    // after the 50 ms above and stands within the second that follows.
    expectShown(machine.block(MC_Halt, {.Axis = &axis, .Deceleration = 200}), AxisState::halting);
    expectShown(machine.block(MC_QV_MoveVelocityTriggStop, {&axis, {TriggerSource::trigger1}, 100, 1e4, 1e4, {}, 30}),
                AxisState::continuousMotion);
}

// Each call of a move that watches its axis asks whether Axis is still the latched one.
TEST_P(Move, WhoseAxisChangesWhileItMovesFailsAndTheAxisStandsStillAtTheEnd)
{
    // Here the list is long done when the input changes, unlike in the test before. The error has
    // to come with the very next call, while the axis carries on to its target.
    const auto expectFailure = [&](auto& block) {
        EXPECT_EQ(machine.execute(block, 200ms), busy);
        machine.runCycles(3);
        EXPECT_EQ(outcomeOf(block), busy);
        block.Axis = nullptr;
        machine.runCycles(1);
        EXPECT_EQ(outcomeOf(block), Error::axisChanged);
        EXPECT_EQ(stateOf(axis), AxisState::discreteMotion);
        // A way of 5000 at a velocity of 1000 takes five seconds and the ramps, so six are enough.
        machine.runFor(6s);
        EXPECT_FALSE(driveAxis().isMoving());
        EXPECT_EQ(stateOf(axis), AxisState::standstill);
        EXPECT_EQ(machine.release(block), idle);
    };
    expectFailure(machine.block(MC_MoveAbsolute, moveTo(axis, 5000)));
    // This starts from the 5000 that the first case has reached and brings the axis back.
    expectFailure(machine.block(MC_MoveAdditive, moveBy(axis, -5000)));
}

// The move's task is so slow that the drive has taken its list, faulted, been reset and switched on again before the
// move finds the list done: that movement is over.
TEST_P(Move, WhoseDriveHasFaultedBeforeItSawItsListDoneIsNotTheAxisOwner)
{
    // As the block is made on the controller and not run cyclically, it gets a single call before
    // the fault and no further one until the drive is powered again.
    auto& run = machine.controller().make<MC_MoveVelocity_typ>(moveAt(axis, 100));
    run.Execute = true;
    const auto callRun = [&] { machine.controller().callAs(machine.ncTaskClass(), [&] { MC_MoveVelocity(&run); }); };
    callRun();
    ASSERT_TRUE(machine.runUntil([&] { return driveAxis().isMoving(); }));
    driveAxis().raiseFault();
    ASSERT_TRUE(machine.runUntil([&] { return stateOf(axis) == AxisState::errorStop; }));
    // Power is released before the reset so that the execute below gives it a new rising edge.
    machine.release(machine.power(axis));
    ASSERT_EQ(machine.reset(axis), done);
    ASSERT_EQ(machine.execute(machine.power(axis)), done);

    ASSERT_TRUE(machine.runUntil([&] {
        callRun();
        return !run.Busy;
    }));
    // The outcome is aborted, not an error and not InVelocity: by the time the block looks again,
    // the axis is healthy but the movement it asked for is gone.
    EXPECT_EQ(outcomeOf(run), aborted);
    EXPECT_FALSE(driveAxis().isMoving());
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

// After a lost answer nobody knows which value the drive has kept, so the remembered one must be
// forgotten and sent again.
TEST_P(Move, DoesNotRunAtAVelocityWhoseAnswerWasLost)
{
    auto& move = machine.block(MC_MoveAdditive, moveBy(axis, 1));
    ASSERT_EQ(machine.execute(move), done);
    // The drive may have taken 5000 * 10 = 50000 although the block fails. If the library still
    // relied on the older 10000, the next move would skip the write as unchanged and run five
    // times too fast.
    drive.dropAnswer(Requests{ParId::moveSpeedPos}.once());
    move.Velocity = 5000;
    ASSERT_EQ(machine.execute(move), Error::invalidInput);
    move.Velocity = 1000;
    ASSERT_EQ(machine.execute(move), done);
    EXPECT_EQ(drive.number(ParId::moveSpeedPos), 10000);
    EXPECT_EQ(drive.number(ParId::moveSpeedNeg), 10000);
}

// A refusal is a clear answer, unlike a lost one, so the block can fail at once. The error must
// still be shown although Execute has already fallen.
TEST_P(Move, DoesNotStartWhenExecuteFallsAfterAnError)
{
    auto& move = machine.block(MC_MoveAbsolute, moveTo(axis, 100));
    drive.refuse(Requests{ParId::startAbsolute}.once());
    machine.trigger(move);
    move.Execute = false;
    EXPECT_EQ(machine.await(move), Error::invalidInput);
    // A pulse given straight after the error has been shown leaves the block idle and the axis at
    // 0.
    machine.trigger(move);
    EXPECT_EQ(machine.release(move), idle);
    machine.runFor(100ms);
    EXPECT_EQ(driveAxis().position(), 0);
    // The drive has said that it did not start: nothing is stopped.
    EXPECT_THAT(drive.writesOf(ParId::stopWithDecel), IsEmpty());
}

// The drive has started the move and its answer is lost, or comes too late: the block stays Busy until a stop has
// brought the axis to a standstill, and only then shows the error of a failed list.
TEST_P(Move, WhoseStartWentUnansweredHaltsTheAxisBeforeItFails)
{
    auto& move = machine.block(MC_MoveAbsolute, moveTo(axis, 1000));
    drive.dropAnswer(Requests{ParId::startAbsolute}.once());
    machine.trigger(move);
    ASSERT_TRUE(machine.runUntil([&] { return !move.Busy; }));
    EXPECT_EQ(outcomeOf(move), Error::invalidInput);
    EXPECT_FALSE(driveAxis().isMoving());
    // The axis has left its start but has not reached 1000 * 10 = 10000, which shows that the
    // start was carried out and then cut short.
    EXPECT_GT(driveAxis().position(), 0);
    EXPECT_LT(driveAxis().position(), 10000);
    EXPECT_EQ(drive.writes().back(), write(ParId::stopWithDecel, axis.limits.dynamics.decel_pos));
    // The position is kept to show that the start is not sent a second time once the block has
    // failed.
    const i32 halted = driveAxis().position();
    machine.runFor(100ms);
    EXPECT_EQ(driveAxis().position(), halted);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    // The same block and the same target work afterwards, so the failure leaves neither the block
    // nor the axis blocked.
    EXPECT_EQ(machine.execute(move), done);
    EXPECT_EQ(driveAxis().position(), 10000);
}

// The stop after the unanswered start ends the velocity that another block holds: that block has lost the axis at
// once, and does not go on showing InVelocity while the axis slows down and stands.
TEST_P(Move, WhoseStartWentUnansweredAbortsTheMovementThatItWasToReplace)
{
    auto& run = machine.block(MC_MoveVelocity, moveAt(axis, 500));
    ASSERT_EQ(machine.execute(run), done);
    // The target is so far away that the axis cannot reach it within the test: if it stands, the
    // stop has done it.
    auto& move = machine.block(MC_MoveAbsolute, moveTo(axis, 100000));
    drive.dropAnswer(Requests{ParId::startAbsolute}.once());
    machine.trigger(move);
    ASSERT_TRUE(machine.runUntil([&] { return !drive.writesOf(ParId::stopWithDecel).empty(); }));
    // Two cycles after the stop went out the axis is still slowing down, and the run must already
    // show the abort at this point.
    machine.runCycles(2);
    EXPECT_TRUE(driveAxis().isMoving());
    EXPECT_EQ(outcomeOf(run), aborted);
    ASSERT_TRUE(machine.runUntil([&] { return !move.Busy; }));
    EXPECT_EQ(outcomeOf(move), Error::invalidInput);
    EXPECT_FALSE(driveAxis().isMoving());
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    // The run's Execute is still high, so its abort stays visible until the release below.
    EXPECT_EQ(outcomeOf(run), aborted);
    EXPECT_EQ(machine.release(run), idle);
}

TEST_P(Move, TakesZeroesFromTheLimitsOrTheBasisMovementWhenToldTo)
{
    axis.limits.dynamics.accel_neg = 7e5F;
    // The six values differ from one another so that each write shows where it came from. They are
    // in drive units already, whereas the Deceleration of 50 below is an axis value and goes out
    // as 500 for both directions.
    axis.basis_move.dynamics = {1000, 2000, 3000, 4000, 5000, 6000};
    recordOf(axis)->plcopen.dyn_option = mc::DynOption::basisMove;
    // Velocity and Acceleration are left at zero and are filled in for each direction on its own:
    // 1000 and 2000 for the speeds, 3000 and 5000 for the accelerations.
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, {.Axis = &axis, .Position = 1, .Deceleration = 50}), done);
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::moveSpeedPos, 1000), write(ParId::moveSpeedNeg, 2000),
                                            write(ParId::moveAccelPos, 3000), write(ParId::moveDecelPos, 500),
                                            write(ParId::moveAccelNeg, 5000), write(ParId::moveDecelNeg, 500),
                                            write(ParId::startAbsolute, 10)));
    recordOf(axis)->plcopen.dyn_option = mc::DynOption::limits;
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, {.Axis = &axis, .Position = 2}), done);
    // With the other option the zero Acceleration comes from the limits, where accel_neg was set
    // to 7e5 above.
    EXPECT_EQ(drive.number(ParId::moveAccelNeg), 7e5);
}

TEST_P(Move, EndsTorqueControlFirst)
{
    // The state is written by hand: the test needs only the state from which the halt has to
    // start, not a running torque control.
    recordOf(axis)->state_word = AxisState::torqueControl;
    EXPECT_EQ(machine.execute(MC_Halt, {.Axis = &axis, .Deceleration = 40}), done);
    // The order matters. The halt's deceleration, 40 * 10 = 400, is in place before torque control
    // ends, the same two parameters then get 1e6, and the halt itself comes last with its own 400.
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::enableDecelPos, 400), write(ParId::enableDecelNeg, 400),
                                            write(ParId::torqueControlCommand, 259), write(ParId::enableDecelPos, 1e6),
                                            write(ParId::enableDecelNeg, 1e6), write(ParId::halt, 400)));
}

TEST_P(Move, StopsAtItsDistanceAfterTheTrigger)
{
    auto& move = machine.block(MC_QV_MoveVelocityTriggStop, {.Axis = &axis,
                                                             .TriggerInput = {TriggerSource::trigger2},
                                                             .Velocity = 100,
                                                             .Acceleration = 1e4,
                                                             .Deceleration = 1e4,
                                                             .TriggerDistance = 30});
    // The block stays Busy at its velocity, because this move is finished only when the trigger
    // has stopped it.
    EXPECT_EQ(machine.execute(move, 300ms), busy);
    EXPECT_THAT(drive.writes(), Contains(write(ParId::triggerStop, Value::of(i32{300}, u8{22}))));
    // The position is read before the input changes and no cycle runs in between, so the distance
    // of 30 * 10 = 300 can be checked to the increment.
    const i32 atTrigger = driveAxis().position();
    drive.setInput(StatusBit::trigger2, true);
    EXPECT_EQ(machine.await(move), done);
    EXPECT_EQ(driveAxis().position(), atTrigger + 300);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

TEST_P(Move, TellsTheDriveTheTriggerMode)
{
    const StopTrigger trigger{TriggerSource::trigger1, TriggerEdge::falling};
    EXPECT_EQ(machine.execute(MC_QV_MoveAbsoluteTriggStop, {&axis, trigger, 5, 100, 1e4, 1e4}), done);
    EXPECT_EQ(drive.writes().back(), write(ParId::startAbsolute, Value::of(i32{50}, u8{1})));
    auto& additive = machine.block(MC_QV_MoveAdditiveTriggStop, {&axis, trigger, 5, 100, 1e4, 1e4});
    additive.Mode = 7;
    EXPECT_EQ(machine.execute(additive), done);
    // The library forms the sum itself and sends an absolute start: the last target of 50 and a
    // distance of 50 make 100.
    EXPECT_EQ(drive.writes().back(), write(ParId::startAbsolute, Value::of(i32{100}, u8{2})));
    // Both moves use the same trigger settings, so these are sent once, as with the dynamics.
    EXPECT_THAT(drive.writesOf(ParId::triggerStop), ElementsAre(write(ParId::triggerStop, Value::of(i32{0}, u8{21}))));
}

TEST_P(Move, GearOutLetsTheSlaveRunOnAndReportsAStopAsAnError)
{
    machine.execute(MC_MoveVelocity, moveAt(axis, 100));
    // The coupled state is set by hand over a velocity move, which gives the slave a speed that it
    // can keep.
    recordOf(axis)->state_word = AxisState::geared;
    // This value differs from what the velocity move has sent, so the list has exactly one
    // parameter to write before its start.
    axis.basis_move.dynamics.accel_neg = 500;
    drive.clearLog();
    auto& gearOut = machine.block(MC_GearOut, {.Slave = &axis});
    EXPECT_EQ(machine.execute(gearOut), done);
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::moveAccelNeg, 500), write(ParId::startAtCurrentSpeed, 0)));
    EXPECT_EQ(stateOf(axis), AxisState::continuousMotion);
    EXPECT_EQ(driveAxis().speed(), 1000);

    recordOf(axis)->state_word = AxisState::geared;
    auto& stop = machine.block(MC_Stop, {.Axis = &axis});
    machine.release(gearOut);
    // The stop gets its Execute without a cycle, so it competes with the uncoupling in the cycle
    // that execute runs next.
    stop.Execute = true;
    EXPECT_EQ(machine.execute(gearOut), Error::abortedByOtherBlock);
    EXPECT_EQ(machine.await(stop), done);
}

// The blocks that end a coupling have no CommandAborted, so losing the axis before the drive has taken them over
// must be an error, not a silent end.
TEST_P(Move, UncouplingCutOffByAStopIsAnError)
{
    struct Case {
        void (*uncouple)(MC_GearOut_typ*);
        AxisState coupled;
    };
    // Both functions take the same structure, so one loop can serve them with the state that each
    // one ends.
    for (const auto& [uncouple, coupled] : {Case{MC_GearOut, AxisState::geared}, Case{MC_CamOut, AxisState::cammed}}) {
        machine.execute(MC_MoveVelocity, moveAt(axis, 100));
        recordOf(axis)->state_word = coupled;
        axis.basis_move.dynamics.accel_neg = 500;
        // The slow answer to the first write holds the list there, which leaves time for the stop
        // to take the axis before the start at the current speed is sent.
        drive.delay(ParId::moveAccelNeg, 10ms);
        auto& block = machine.block(uncouple, {.Slave = &axis});
        ASSERT_EQ(machine.trigger(block), busy);
        auto& stop = machine.block(MC_Stop, {.Axis = &axis});
        EXPECT_EQ(machine.execute(stop), done);
        EXPECT_EQ(machine.await(block), Error::abortedByOtherBlock);
        EXPECT_THAT(drive.writesOf(ParId::startAtCurrentSpeed), IsEmpty());
        machine.release(block);
        machine.release(stop);
        axis.basis_move.dynamics.accel_neg = 20000;
    }
}

TEST(MoveStart, NeedsAPoweredAxisAndAHomedOneUnlessItHasAPeriod)
{
    // The first axis has no period and the second has one of 360, so the same command can be tried
    // on both without homing.
    McMachine machine{drivesWithAxes({{.name = "Linear"}, {.name = "Rotary", .period = 360}})};
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(machine.initialisedAxis("Linear"), 5)),
              Error::movementNotAllowed);
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(machine.poweredAxis("Linear"), 5)), Error::notHomed);
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(machine.poweredAxis("Rotary"), 5)), done);
}

TEST_P(VirtualMove, UsesTheVirtualAxisParameters)
{
    McMachine machine{onRoad(GetParam(), virtualAxis())};
    auto& axis = machine.readyAxis();
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 77)), done);
    EXPECT_EQ(machine.execute(MC_MoveAdditive, moveBy(axis, -100)), done);
    // The additive move goes on from the virtual target: 770 - 1000 = -230. The real axis of the
    // same drive must stay at 0.
    EXPECT_EQ(machine.drive().virtualAxis().position(), -230);
    EXPECT_EQ(machine.drive().axis().position(), 0);
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 1, unwrappedPositive)), Error::wrongAxisType);
    EXPECT_EQ(machine.execute(MC_QV_MoveAbsoluteTriggStop, {.Axis = &axis}), Error::wrongAxisType);
}

// A virtual axis has no controller whose loss would tell of the fault: the move sees that its drive has ended it.
TEST_P(VirtualMove, SeesAFaultWhoseStopCameAndWentWhileTheDriveWasAway)
{
    McMachine machine{onRoad(GetParam(), virtualAxis())};
    auto& axis = machine.readyAxis();
    const auto faultUnder = [&](auto& move, Outcome running, Error expected) {
        // The expected outcome differs by block: a move to a target is still Busy after 200 ms,
        // while a velocity move has reached its velocity and counts as done.
        EXPECT_EQ(machine.execute(move, 200ms), running);
        faultWhileAway(machine, machine.drive(), machine.drive().virtualAxis());
        EXPECT_TRUE(machine.runUntil([&move] { return move.Error; }, 1s));
        EXPECT_EQ(move.ErrorID, expected);
        EXPECT_EQ(stateOf(axis), AxisState::errorStop);
        // Execute of the failed move is still high during the reset, and the axis must come to
        // standstill without being started again by it.
        EXPECT_EQ(machine.reset(axis), done);
        EXPECT_EQ(stateOf(axis), AxisState::standstill);
        machine.release(move);
    };
    // A way of 1000 at a velocity of 100 takes ten seconds, so the move is surely under way when
    // the fault comes.
    faultUnder(machine.block(MC_MoveAbsolute, MC_MoveAbsolute_typ{&axis, 1000, 100, 20000, 30000}), busy,
               Error::discreteMoveNotPossible);
    faultUnder(machine.block(MC_MoveVelocity, moveAt(axis, 100)), done, Error::continuousMoveNotPossible);
}

// Only a fault ends a movement short of its target: a move that stands by its own inputs, or that the axis has no way
// to go, is never taken for one, also just after a halt has left the drive out of position, and from a slow task.
TEST_P(VirtualMove, TakesNoStandingMoveOfItsOwnForADroppedOne)
{
    constexpr u32 slowClass = 4;
    enum class Before : u8 { nothing, halt, noOverride };
    struct Case {
        const char* name;
        Before before;
        u32 taskClass;
        bool toTarget;
        // This is the velocity where toTarget is false, and otherwise the distance from the place
        // where the axis stands.
        f32 velocityOrTarget;
    };
    const Case cases[] = {
        {"at velocity 0", Before::nothing, 1, false, 0},
        {"at velocity 0 after a halt", Before::halt, slowClass, false, 0},
        {"at velocity after a halt", Before::halt, slowClass, false, 100},
        {"at an override of 0", Before::noOverride, 1, false, 100},
        {"to a target at an override of 0", Before::noOverride, slowClass, true, 500},
        {"to where it stands after a halt", Before::halt, 1, true, 0},
        {"to where it stands after a halt, slowly", Before::halt, slowClass, true, 0},
    };
    for (const Case& each : cases) {
        SCOPED_TRACE(each.name);
        // Each case gets a new machine, so that an override or a halt from one case cannot reach
        // the next.
        McMachine machine{onRoad(GetParam(), virtualAxis())};
        auto& axis = machine.readyAxis();
        if (each.before == Before::halt) {
            EXPECT_EQ(machine.execute(MC_MoveVelocity, moveAt(axis, 100)), done);
            EXPECT_EQ(machine.execute(MC_Halt, {.Axis = &axis}), done);
            // The case has meaning only if the halt has left the drive out of position, because
            // standing still in that state looks just like a movement that was dropped.
            ASSERT_FALSE(machine.drive().virtualAxis().isInPosition());
        }
        if (each.before == Before::noOverride) {
            EXPECT_EQ(machine.execute(MC_SetOverride, {&axis, 0, 1}), done);
        }
        // The monitor counts in tenths, so dividing by ten gives the axis units that the move
        // expects.
        const f32 there = axis.monitor.position / 10.0F;
        if (each.toTarget) {
            auto& move = machine.block(MC_MoveAbsolute, moveTo(axis, there + each.velocityOrTarget), each.taskClass);
            move.Execute = true;
            machine.runFor(500ms);
            // With an override of 0 the target 500 away cannot be reached and the block waits. A
            // target at the present place is reached without moving.
            EXPECT_EQ(outcomeOf(move), each.before == Before::noOverride ? busy : done);
        } else {
            auto& move = machine.block(MC_MoveVelocity, moveAt(axis, each.velocityOrTarget), each.taskClass);
            move.Execute = true;
            machine.runFor(500ms);
            // At an override of 0 it never reaches its velocity.
            EXPECT_EQ(outcomeOf(move), each.before == Before::noOverride ? busy : done);
            EXPECT_EQ(stateOf(axis), AxisState::continuousMotion);
        }
        EXPECT_NE(stateOf(axis), AxisState::errorStop);
    }
}

struct Turn {
    f32 position;
    MoveDirection direction;
    // This position is counted through the periods in tenths, so it can be negative or larger than
    // 3600.
    i32 drivePosition;
};

// The turns build on one another: each begins where the one before has ended, so their order is
// part of the expectation.
void expectTurns(McMachine& machine, std::initializer_list<Turn> turns)
{
    auto& axis = machine.readyAxis();
    for (const Turn& turn : turns) {
        ASSERT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, turn.position, turn.direction)), done);
        ASSERT_EQ(machine.driveAxis("Axis").position(), turn.drivePosition) << turn.position;
        // The remainder keeps the sign in C++, so a period is added and the remainder taken again:
        // -100 gives -100, then 3500.
        EXPECT_EQ(recordOf(axis)->modulo.pos_in_period, (turn.drivePosition % 3600 + 3600) % 3600);
    }
}

TEST_P(PeriodicMove, GoesRoundTheWayItIsTold)
{
    for (const NcObjectType type : {ncAXIS, ncV_AXIS}) {
        McMachine machine{onRoad(GetParam(), periodicAxis(type))};
        // Going forward from 900, 45 lies in the next period at 4050. From 900 the shortest way to
        // 350 is back to -100, and current keeps that direction to -3500. The 730 counts from the
        // start of the period in which the axis stands: -3600 + 7300 = 3700.
        expectTurns(machine, {{90, positive, 900},
                              {45, positive, 4050},
                              {90, negative, 900},
                              {350, shortest, -100},
                              {10, current, -3500},
                              {730, beyondPeriod, 3700}});
        auto& axis = machine.axis("Axis");
        // The period is half open: 0 belongs to it and 360 does not.
        EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 360)), Error::targetOutsidePeriod);
        EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, -1)), Error::targetOutsidePeriod);
        EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 1, MoveDirection{4})), Error::invalidInput);
    }
}

// The drive has chosen the target and started the move, but the answer to the question which target is lost: the block
// halts the move that it can no longer follow before it fails.
TEST_P(PeriodicMove, HaltsAMoveWhoseTargetItCouldNotLearn)
{
    for (const NcObjectType type : {ncAXIS, ncV_AXIS}) {
        McMachine machine{onRoad(GetParam(), periodicAxis(type))};
        auto& axis = machine.readyAxis();
        auto& move = machine.block(MC_MoveAbsolute, moveTo(axis, 270, positive));
        // The real and the virtual axis report their target under different parameters, so the
        // answer to be lost has to be picked by type.
        const ParId target = type == ncAXIS ? ParId::targetPosition : ParId::targetPositionVirtual;
        machine.drive().dropAnswer(Requests{target}.once());
        machine.trigger(move);
        ASSERT_TRUE(machine.runUntil([&] { return !move.Busy; }));
        EXPECT_EQ(outcomeOf(move), Error::driveError);
        DriveAxis& model = type == ncAXIS ? machine.drive().axis() : machine.drive().virtualAxis();
        EXPECT_FALSE(model.isMoving());
        // The axis was stopped on its way: 270 in the positive direction from 0 would have ended
        // at 2700.
        EXPECT_LT(model.position(), 2700);
        machine.runCycles(5);
        EXPECT_EQ(stateOf(axis), AxisState::standstill);
    }
}

TEST_P(PeriodicMove, LetsTheLibraryChooseThePeriod)
{
    McMachine machine{onRoad(GetParam(), periodicAxis())};
    // From 900 to 270 both ways are 1800 long, and the positive one is taken. From 2700, 10 is
    // nearer at 3700 than at 100. In the period of 3500 it is 100, and -400 counted from that
    // period's start is -4000.
    expectTurns(machine, {{90, unwrappedPositive, 900},
                          {45, unwrappedPositive, 4050},
                          {90, unwrappedNegative, 900},
                          {270, unwrappedShortest, 2700},
                          {10, unwrappedShortest, 3700},
                          {350, unwrappedShortest, 3500},
                          {10, unwrappedInPeriod, 100},
                          {-400, unwrappedBeyondPeriod, -4000}});
    // The window allows a short step against the direction. From -4000, 318 lies 20 behind, which
    // is 2 units and within the window, so the axis goes back to -4020. From there 315 lies 3
    // units behind, so it goes forward to -450.
    recordOf(machine.axis("Axis"))->plcopen.shortest_way_window = 2;
    expectTurns(machine, {{318, unwrappedPositive, -4020}, {315, unwrappedPositive, -450}});
}

TEST_P(PeriodicMove, AddsToTheTargetThatTheDriveHasChosen)
{
    McMachine machine{onRoad(GetParam(), periodicAxis())};
    auto& axis = machine.readyAxis();
    // The drive chooses -3500 for this target, and after 100 ms the axis is still on its way
    // there.
    EXPECT_EQ(machine.execute(machine.block(MC_MoveAbsolute, moveTo(axis, 10, negative)), 100ms), busy);
    EXPECT_EQ(machine.execute(MC_MoveAdditive, moveBy(axis, -400)), done);
    // The sum uses the chosen target and not the input or the present position: -3500 - 4000 =
    // -7500.
    EXPECT_EQ(machine.driveAxis("Axis").position(), -7500);
}

TEST_P(PeriodicMove, KeepsTheTargetOfANegativeSumWithinThePeriod)
{
    McMachine machine{onRoad(GetParam(), periodicAxis())};
    auto& axis = machine.readyAxis();
    EXPECT_EQ(machine.execute(MC_MoveAdditive, moveBy(axis, -20)), done);
    EXPECT_EQ(machine.driveAxis("Axis").position(), -200);
    const auto& modulo = recordOf(axis)->modulo;
    // The target is stored in two parts, a position from 0 to below 3600 and the offset of its
    // period. Here they add up to 3400 - 3600 = -200.
    EXPECT_EQ(modulo.cmd_pos, 3400);
    EXPECT_EQ(modulo.cmd_offset, -3600);
}

TEST_P(PeriodicMove, FailsWhenTheDriveDoesNotTellItsTarget)
{
    McMachine machine{onRoad(GetParam(), periodicAxis())};
    auto& axis = machine.readyAxis();
    // The refusal has no limit of one request, so asking again does not help and the block has to
    // give up.
    machine.drive().refuse(ParId::targetPosition);
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 300)), Error::driveError);
    // The failure comes in the middle of the work with the drive, and a lock left behind would
    // keep later blocks from using the axis.
    EXPECT_THAT(heldLocks(axis), IsEmpty());
    machine.runFor(1s);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

// A parameterised test runs only for a fixture that is instantiated. Each of the three names gets
// its own line here, which runs its tests once for every list road.
INSTANTIATE_TEST_SUITE_P(Roads, Move, everyListRoad());
INSTANTIATE_TEST_SUITE_P(Roads, VirtualMove, everyListRoad());
INSTANTIATE_TEST_SUITE_P(Roads, PeriodicMove, everyListRoad());

} // namespace
} // namespace vrd7::host
