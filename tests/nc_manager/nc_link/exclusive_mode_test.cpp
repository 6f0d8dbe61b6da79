/*
 * Commands one axis from two sides, by motion blocks working on the axis variable and by a test
 * client that takes the axis over, and checks which side is obeyed and what each gets to see.
 * Normally a take-over moves the manager to a separate copy of the record: the variable stands
 * still and its blocks stay busy until the axis is given back. In direct mode the variable itself
 * remains the test record and the blocks go on working. Giving back stops the axis unless the
 * client asked to keep the movement.
 */
#include "tests/nc_manager/nc_link/nc_test_client.h"
#include "tests/support/manager_view.h"
#include "tests/support/mc_machine.h"

#include <vrd7/move.h>

namespace vrd7::host {
namespace {

using namespace testing;
using namespace std::chrono_literals;

class ExclusiveMode : public Test {
protected:
    // The machine must stay the first member, because the initialisers of the members below use
    // it.
    McMachine machine;
    VRD7AXIS_typ& axis = machine.readyAxis();
    DriveAxis& motor = machine.driveAxis("Axis");
    NcTestClient tool{machine};

    // The record is a parameter because the command has to go to whichever one the manager serves:
    // the copy after a normal take-over, the variable in direct mode. A failed assertion leaves
    // only this helper, not the test that called it.
    void startEndlessMove(VRD7AXIS_typ& record)
    {
        ASSERT_EQ(tool.command(record.nc_test, ncMOVE_POSITIVE, ncSTART), ncOK);
        machine.runFor(100ms);
        ASSERT_GT(motor.speed(), 0);
    }

    // The speed is reached after 1e4 / 1e5 = 0.1 s, within 500 units. The tests choose their
    // targets and waiting times by this.
    MC_MoveAbsolute_typ& moveBlock(f32 position)
    {
        return machine.block(
            MC_MoveAbsolute,
            {.Axis = &axis, .Position = position, .Velocity = 1e4F, .Acceleration = 1e5F, .Deceleration = 1e5F});
    }
};

TEST_F(ExclusiveMode, TheToolCommandsTheAxisWhileTheBlocksWait)
{
    auto& move = moveBlock(100);
    ASSERT_EQ(machine.execute(move), done);
    // Kept to show later that settings made in the copy do not find their way back into the
    // variable.
    const VRD7AXIS_typ before = axis;

    ASSERT_EQ(&tool.find(1), &axis);
    VRD7AXIS_typ& copy = tool.takeOver(axis);
    ASSERT_NE(&copy, &axis);
    EXPECT_THAT(machine.controller().logbook(),
                Contains(LogEntry{10561, 0, kx::LogLevel::information, "Axis: NC Test Exclusive Mode ON"}));

    move.Position = -300;
    machine.drive().clearLog();
    // The block reports neither an error nor an end, and nothing is sent to the drive; its start
    // is merely put off.
    EXPECT_EQ(machine.execute(move, 1s), busy);
    EXPECT_THAT(machine.drive().writes(), IsEmpty());
    EXPECT_EQ(machine.execute(moveBlock(0)), Error::invalidAxis) << "a block that meets the axis for the first time";

    copy.basis_move.target = 5000;
    copy.limits.jolt_time = 0.125F;
    ASSERT_EQ(tool.command(copy.nc_test, ncMOVE_ABSOLUTE, ncSTART), ncOK);
    machine.runCycles(2);
    // The state seen by the blocks follows the tool's movement, even though the variable's monitor
    // data do not.
    EXPECT_EQ(stateOf(axis), AxisState::discreteMotion);
    ASSERT_TRUE(machine.runUntil([&] { return copy.move.move_mode == MoveMode::none; }));
    EXPECT_EQ(motor.position(), 5000);
    EXPECT_EQ(copy.monitor.position, 5000);
    EXPECT_EQ(axis.monitor.position, 100);
    EXPECT_EQ(outcomeOf(move), busy);

    ASSERT_TRUE(tool.giveBack(axis));
    // Giving back brings the monitor data up to date but leaves the user's own settings, such as
    // target and jolt time, as they were before.
    EXPECT_EQ(axis.monitor.position, 5000);
    EXPECT_EQ(axis.basis_move.target, before.basis_move.target);
    EXPECT_EQ(axis.limits.jolt_time, before.limits.jolt_time);
    EXPECT_THAT(machine.logbookTexts(), Contains("Axis: NC Test Exclusive Mode OFF"));
    // Only now does the waiting block start, from 5000 where the tool left the axis.
    EXPECT_EQ(machine.await(move), done);
    EXPECT_EQ(motor.position(), -300);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

TEST_F(ExclusiveMode, ABlockWhoseMovementTheToolStoppedIsAborted)
{
    auto& move = moveBlock(1e6F);
    // In 200 ms the axis covers less than 2000 of the 1e6 units, so the movement is certainly
    // still running at the take-over.
    ASSERT_EQ(machine.execute(move, 200ms), busy);
    tool.takeOver(axis);
    ASSERT_TRUE(tool.giveBack(axis));
    EXPECT_FALSE(motor.isMoving());
    EXPECT_EQ(machine.await(move), aborted);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

TEST_F(ExclusiveMode, AStartThatIsStillUnderWayAtTheGiveBackIsStoppedToo)
{
    VRD7AXIS_typ& copy = tool.takeOver(axis);
    // The command comes back before the axis moves, so the give-back meets a start in preparation.
    // The 100 ms afterwards would let a late start show itself.
    ASSERT_EQ(tool.command(copy.nc_test, ncMOVE_POSITIVE, ncINIT_START), ncOK);
    ASSERT_TRUE(tool.giveBack(axis));
    machine.runFor(100ms);
    EXPECT_FALSE(motor.isMoving());
}

TEST_F(ExclusiveMode, ABlockWhoseMovementArrivesMeanwhileIsDoneAfterwards)
{
    auto& move = moveBlock(5000);
    // The 5000 units take 0.6 s: two ramps of 0.1 s and 500 units each, and 4000 units at full
    // speed in 0.4 s. After 100 ms the axis is under way, and the second of waiting below lets it
    // arrive.
    ASSERT_EQ(machine.execute(move, 100ms), busy);
    tool.takeOver(axis);
    EXPECT_EQ(machine.await(move, 1s), busy);
    ASSERT_TRUE(tool.giveBack(axis));
    EXPECT_EQ(machine.await(move), done);
    EXPECT_EQ(motor.position(), 5000);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
}

TEST_F(ExclusiveMode, GivingBackStopsTheAxisUnlessToldOtherwise)
{
    for (const bool keep : {false, true}) {
        VRD7AXIS_typ& copy = tool.takeOver(axis);
        // The flag is set in the copy and applies to one give-back; the variable must still read 0
        // afterwards, so that the next take-over stops the axis again.
        copy.nc_test.keep_movement = keep;
        startEndlessMove(copy);
        ASSERT_TRUE(tool.giveBack(axis));
        EXPECT_EQ(motor.isMoving(), keep);
        EXPECT_EQ(axis.move.move_mode, keep ? MoveMode::basis : MoveMode::none);
        EXPECT_EQ(axis.nc_test.keep_movement, 0);
    }
}

TEST_F(ExclusiveMode, AnActionIsRefusedUntilTheAxisIsTakenOver)
{
    EXPECT_EQ(tool.command(axis.nc_test, ncMOVE_POSITIVE, ncSTART), Status{10910});
    // The refusal leaves the request in place instead of clearing it.
    EXPECT_EQ(axis.nc_test.request, 1);
    EXPECT_FALSE(motor.isMoving());

    // The request is still there, and is carried out once.
    VRD7AXIS_typ& copy = tool.takeOver(axis);
    machine.runFor(100ms);
    EXPECT_EQ(copy.nc_test.request, 0);
    EXPECT_THAT(machine.drive().writesOf(ParId{169}), SizeIs(1));
}

TEST_F(ExclusiveMode, NoErrorRecordIsLostOrRepeatedAtEitherSwitch)
{
    std::vector<err_rec> raised;
    u32 cycles = 0;
    const u32 program = machine.controller().addProgram(1, [&] {
        if (++cycles % 5 != 0)
            return;
        // The cycle number makes each record unique, so a lost, repeated or swapped one shows in
        // the comparison at the end.
        raised.push_back({ParId::none, Error{40000}, cycles});
        motor.queueMessage(raised.back().number, raised.back().info);
    });
    tool.takeOver(axis).nc_test.exclusive_command = 1; // a second time, which must not set the copy back
    machine.runFor(30ms);
    ASSERT_TRUE(tool.giveBack(axis));
    // No more errors are raised from here on, which gives the queue a second to empty before the
    // lists are compared.
    machine.controller().removeProgram(program);
    machine.runFor(1s);
    ASSERT_THAT(raised, SizeIs(AllOf(Gt(5), Le(20))));
    EXPECT_EQ(machine.takeErrorRecords(axis), raised);
}

TEST_F(ExclusiveMode, TheRecordsAreNotSwitchedUnderARunningCommand)
{
    // The drive leaves this parameter unanswered, so reading it is still unfinished when the
    // records are due to be switched.
    machine.drive().ignore(ParId::statusBits);
    u32 value = 0;
    axis.service = {.data_address = &value, .par_id = ParId::statusBits};
    axis.nc_test.exclusive_command = 1;
    // State 3 is reached while a take-over is in progress. The command is submitted in just this
    // gap.
    ASSERT_TRUE(machine.runUntil([&] { return axis.nc_test.exclusive_state == 3; }));
    ASSERT_EQ(machine.submit(&axis, ncPARAMETER, ncGET_PAR), ncOK);
    ASSERT_TRUE(machine.runUntil([&] { return objectOf(axis).p_user.get() != &axis; }));
    // Once the manager points to the copy, the variable must already hold the answer; otherwise
    // the answer would have gone to the wrong record.
    EXPECT_EQ(axis.service.answer, AxisService::failed);
}

TEST_F(ExclusiveMode, DirectModeTakesFourSecondsEachWayAndLeavesTheBlocksAlone)
{
    axis.nc_test.direct_mode = 1;
    Duration begin = machine.controller().now();
    EXPECT_EQ(&tool.takeOver(axis), &axis);
    EXPECT_THAT(machine.controller().now() - begin, AllOf(Gt(4s), Lt(4100ms)));
    EXPECT_EQ(machine.execute(moveBlock(100)), done);

    startEndlessMove(axis);
    begin = machine.controller().now();
    ASSERT_TRUE(tool.giveBack(axis));
    EXPECT_THAT(machine.controller().now() - begin, AllOf(Gt(4s), Lt(4100ms)));
    EXPECT_FALSE(motor.isMoving());

    // The test record is still the variable itself, which is no copy slot.
    axis.nc_test.direct_mode = 0;
    axis.nc_test.exclusive_command = 2;
    machine.runFor(100ms);
    // A refused switch leaves its error number in the state and -1 in the command.
    EXPECT_EQ(axis.nc_test.exclusive_state, 10912);
    EXPECT_EQ(axis.nc_test.exclusive_command, -1);
}

TEST_F(ExclusiveMode, GivingBackInTheMiddleOfATakeOverStopsTheAxisToo)
{
    axis.nc_test.direct_mode = 1;
    axis.nc_test.exclusive_command = 1;
    // The 100 ms in this helper are far less than the four seconds of a direct take-over, so the
    // state is still 3 afterwards.
    startEndlessMove(axis);
    ASSERT_EQ(axis.nc_test.exclusive_state, 3);
    EXPECT_TRUE(tool.giveBack(axis));
    EXPECT_FALSE(motor.isMoving());
}

TEST_F(ExclusiveMode, TheAxisIsAsOperationalAfterwardsAsItsDriveIs)
{
    tool.takeOver(axis);
    machine.drive().unplug();
    machine.runFor(1s);
    ASSERT_TRUE(tool.giveBack(axis));
    // The drive was lost while the copy was in use, and the variable has to learn of it at the
    // give-back.
    EXPECT_EQ(axis.network.init, 0);
    EXPECT_EQ(machine.submit(&axis, ncLIMITS, ncINIT), Status::objectNotReady);

    VRD7AXIS_typ& copy = tool.takeOver(axis);
    // In the copy the command is accepted although the drive is still unplugged.
    EXPECT_EQ(tool.command(copy.nc_test, ncLIMITS, ncINIT), ncOK);
    machine.drive().node().plugIn();
    ASSERT_TRUE(machine.runUntil([&] { return copy.network.init != 0; }));
    ASSERT_TRUE(tool.giveBack(axis));
    EXPECT_EQ(axis.network.init, 1);
    EXPECT_EQ(machine.action(&axis, ncLIMITS, ncINIT), ncOK);
}

} // namespace
} // namespace vrd7::host
