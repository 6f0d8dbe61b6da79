/*
 * Drives a real and a virtual axis through homing, moves, stops and parameter lists, with the
 * suite repeated for the roads of everyListRoad. A command takes the movement slot of its axis
 * when it is submitted and shows its mode in the record's move at once; the writes to the drive
 * follow in later cycles. If the command fails, move goes back to what it showed before. perform
 * is used where the end of a command matters, submit where a test acts while the command is still
 * on its way.
 */
#include "tests/support/action_rig.h"

namespace vrd7::host {
namespace {

using namespace testing;

class Moves : public ActionTestOnRoads {
protected:
    Moves() { makeReady(); }

    // Waits for the mode in the record and not for speed zero. False means that the axis was still
    // shown as moving when runUntil gave up.
    bool comesToRest(const VRD7AXIS_typ& record)
    {
        return machine.runUntil([&] { return record.move.move_mode == MoveMode::none; });
    }

    // While a list with a start is on its way the command decides what the axis shows, but a stop of the drive's own
    // after a fault shows at once, and the start, which has yet to be sent, does not follow it.
    void expectStopShownDuringStart(VRD7AXIS_typ& record, DriveAxis& model, ParId speed, ParId start)
    {
        // The axis is moving already, so the fault has a movement to stop. The speed write in
        // front of the start is answered after 30 ms, which holds the list back before its start.
        perform(record, ncMOVE_NEGATIVE, ncSTART);
        TestList list{{write(speed, 1000), write(start, 1000)}, ParListHeader::movement};
        drive.delay(Requests{speed}.once(), std::chrono::milliseconds{30});
        record.service.data_address = &list.header;
        ASSERT_EQ(machine.submit(&record, ncPARAMETER_LIST, ncINIT), ncOK);
        machine.runCycles(2);
        drive.clearLog();
        model.raiseFault();
        const AxisMove stoppedByDrive{MoveMode::stop, AxisMove::driveStop};
        // The limit of 20 ms is shorter than the 30 ms of delay, so the stop has to show while the
        // list is still waiting and not because it has ended.
        EXPECT_TRUE(machine.runUntil([&record, stoppedByDrive] { return record.move == stoppedByDrive; },
                                     std::chrono::milliseconds{20}));
        // The list is a local object whose address the record holds, so the command has to finish
        // before this function returns.
        settle();
        EXPECT_THAT(drive.writesOf(start), IsEmpty());
        EXPECT_FALSE(model.isMoving());
    }
};

TEST_P(Moves, BothAxesAreHomedMovedAndStopped)
{
    for (VRD7AXIS_typ* record : {&axis, &virtualAxis}) {
        record->homing.position = 500;
        perform(*record, ncHOMING, ncSTART);
        ASSERT_TRUE(machine.runUntil([&] { return record->homing.homed == 1; }));
        EXPECT_EQ(record->monitor.position, 500);

        record->basis_move.target = 20000;
        perform(*record, ncMOVE_ABSOLUTE, ncSTART);
        EXPECT_EQ(record->move, (AxisMove{MoveMode::basis, ncMOVE_ABSOLUTE}));
        ASSERT_TRUE(comesToRest(*record));
        EXPECT_EQ(record->monitor.position, 20000);
        EXPECT_EQ(record->basis_move.in_pos, 1);

        perform(*record, ncMOVE_NEGATIVE, ncSTART);
        // The axis needs these cycles to accelerate to its full speed, which the monitor shows as
        // negative for this direction.
        machine.runCycles(100);
        EXPECT_EQ(record->monitor.speed, -1e5F);
        perform(*record, ncMOVE_STOP, ncSTOP);
        EXPECT_EQ(record->move, (AxisMove{MoveMode::stop, ncSTOP}));
        ASSERT_TRUE(comesToRest(*record));
        EXPECT_EQ(record->monitor.speed, 0);
        EXPECT_THAT(machine.takeErrors(*record), IsEmpty());
    }
}

TEST_P(Moves, AStopAfterAFaultShowsWhileAStartIsOnItsWay)
{
    expectStopShownDuringStart(axis, drive.axis(), ParId::moveSpeedPos, ParId::startPositive);
}

TEST_P(Moves, AStopAfterAFaultOfTheVirtualAxisShowsWhileAStartIsOnItsWay)
{
    expectStopShownDuringStart(virtualAxis, drive.channel(0).virtualAxis, ParId::moveSpeedPosVirtual,
                               ParId::startPositiveVirtual);
}

// A start that is already out on the network when the drive stops after a fault may be carried out after that stop,
// and then nothing stops the virtual axis, which has no controller to lose: the command stops it before it ends, and
// sends that stop again while the drive refuses it.
TEST_P(Moves, AStartThatTheDriveCarriesOutAfterItsStopAfterAFaultIsStoppedAgain)
{
    // The model is needed beside the record, since its count of starts tells whether the delayed
    // start was really carried out.
    DriveAxis& model = drive.channel(0).virtualAxis;
    TestList list{{write(ParId::moveSpeedPosVirtual, 1000), write(ParId::startPositiveVirtual, 1000)},
                  ParListHeader::movement};
    const std::function<Status()> submissions[] = {
        [&] { return machine.submit(&virtualAxis, ncMOVE_POSITIVE, ncSTART); },
        [&] {
            virtualAxis.service.data_address = &list.header;
            return machine.submit(&virtualAxis, ncPARAMETER_LIST, ncINIT);
        },
    };
    // Two ways of starting, with no refused stop and with two, give four rounds. Both ways must be
    // stopped again, the direct move as well as the start in a movement list.
    for (const u32 refusals : {0U, 2U})
        for (const auto& submit : submissions) {
            SCOPED_TRACE(refusals);
            // Each round begins at rest and without the errors of the one before. This stop has to
            // come before the refusals are set, since it would use them up.
            perform(virtualAxis, ncMOVE_STOP, ncSTOP);
            ASSERT_TRUE(comesToRest(virtualAxis));
            machine.takeErrors(virtualAxis);
            drive.clearLog();
            const u32 starts = model.starts();
            // The start is in the log as soon as it arrives, but takes effect 14 ms later. The
            // fault is raised in between, so the drive's own stop comes before the start.
            drive.delay(Requests{ParId::startPositiveVirtual}.once(), std::chrono::milliseconds{14});
            if (refusals != 0)
                drive.refuse(Requests{ParId::stopWithConfigVirtual}.times(refusals));
            ASSERT_EQ(submit(), ncOK);
            ASSERT_TRUE(machine.runUntil([&] { return !drive.writesOf(ParId::startPositiveVirtual).empty(); }));
            model.raiseFault();
            settle();
            machine.runCycles(20);
            // One more start proves that the situation came about; otherwise a resting axis would
            // prove nothing.
            EXPECT_EQ(model.starts(), starts + 1);
            EXPECT_FALSE(model.isMoving());
            EXPECT_EQ(virtualAxis.move.move_mode, MoveMode::none);
        }
}

TEST_P(Moves, EachStartHasItsParIdAndData)
{
    for (VRD7AXIS_typ* record : {&axis, &virtualAxis}) {
        record->basis_move.target = -70;
        record->basis_move.dynamics.speed_pos = 30;
        record->basis_move.dynamics.speed_neg = 40;
        record->homing.position = 9;
    }
    axis.homing.bit1 = 5;
    axis.homing.bit4 = 1;
    axis.homing.mode = 2;
    const auto start = [](u16 id, auto... members) { return write(ParId{id}, Value::of(members...)); };
    // The high bits of the subject choose the last byte for the real axis: 131 gives 0, 8323 is
    // 131 + 0x2000 and gives 1, 12419 is 131 + 0x3000 and gives 2. The virtual axis sends no such
    // byte, as 8324 shows. 133 takes speed_neg and 134 takes speed_pos. In homing, bit1 and bit4
    // are flags, so 5 and 1 set bits 1 and 4 and make 0x12.
    const std::tuple<VRD7AXIS_typ&, u16, Write> cases[] = {
        {axis, 131, start(168, -70, u8{0})},         {axis, 8323, start(168, -70, u8{1})},
        {axis, 12419, start(168, -70, u8{2})},       {axis, 12420, start(115, -70, u8{2})},
        {axis, 8325, start(170, 40.F, u8{1})},       {axis, 134, start(169, 30.F, u8{0})},
        {axis, 106, start(167, 9, u8{2}, u8{0x12})}, {virtualAxis, 131, start(401, -70)},
        {virtualAxis, 8324, start(400, -70)},        {virtualAxis, 133, start(403, 40.F)},
        {virtualAxis, 134, start(402, 30.F)},        {virtualAxis, 106, start(577, 9)},
    };
    for (const auto& [record, subject, expected] : cases) {
        drive.clearLog();
        perform(record, subject, ncSTART);
        EXPECT_THAT(drive.writes(), ElementsAre(expected)) << subject;
    }
}

TEST_P(Moves, EachStopHasItsParIdAndUsesItsConfigurationOnce)
{
    // A stop entry sends the index 2, a stop with deceleration the 123. A quickstop of the real
    // axis has no data; for the virtual axis it becomes a stop with deceleration. For the real
    // axis the quickstop comes last, because it leaves the controller off.
    const std::tuple<VRD7AXIS_typ&, StopMode, Write> cases[] = {
        {axis, StopMode::stopEntry, write(ParId{176}, 2)},
        {axis, StopMode::withDecel, write(ParId{1065}, 123)},
        {axis, StopMode::quickstop, write(ParId{524})},
        {virtualAxis, StopMode::stopEntry, write(ParId{576}, 2)},
        {virtualAxis, StopMode::withDecel, write(ParId{1066}, 123)},
        {virtualAxis, StopMode::quickstop, write(ParId{1066}, 123)},
    };
    for (const auto& [record, mode, expected] : cases) {
        StopConfig& config = objectOf(record).cfg().stop;
        config = {.mode = mode, .lock_count = 1, .decel = 123};
        record.stop.index = 2;
        drive.clearLog();
        perform(record, ncMOVE_STOP, ncSTOP);
        machine.runCycles(3);
        EXPECT_THAT(drive.writes(), ElementsAre(expected));
        EXPECT_EQ(record.controller.on, mode != StopMode::quickstop);
        // The configuration counts for one stop. Afterwards the mode is stopEntry again and the
        // lock is released.
        EXPECT_EQ(config.mode, StopMode::stopEntry);
        EXPECT_EQ(config.lock_count, 0);
    }

    ASSERT_EQ(machine.submit(&axis, ncBASIS_MOVE, ncHALT_MOVE), ncOK);
    // The halt shows in the record right after submit, before its write 191 has gone out.
    EXPECT_EQ(axis.move, (AxisMove{MoveMode::basis, ncHALT_MOVE}));
    settle();
    EXPECT_EQ(writtenIds().back(), 191);
}

TEST_P(Moves, AStartWithInitSendsTriggerStopAndGroupFirst)
{
    axis.trigger_stop.distance = 300;
    axis.trigger_stop.event = 20;
    perform(axis, ncMOVE_POSITIVE | ncAFTER_TRIGGER, ncINIT_START);
    EXPECT_THAT(writtenIds(), ElementsAre(416, 161, 162, 163, 164, 165, 166, 169));
    EXPECT_EQ(drive.writes().front(), write(ParId{416}, Value::of(300, u8{20})));
    // The sum is 2 only if both flags are 1.
    EXPECT_EQ(axis.trigger_stop.init + axis.basis_move.init, 2);
}

TEST_P(Moves, AStartThatFailsAnywhereGivesTheMovementBack)
{
    axis.trigger_stop.event = 20;
    perform(axis, ncMOVE_NEGATIVE, ncSTART);
    // The eight steps are those of the test before: the trigger stop 416, the group 161 to 166 and
    // the start 169. Whichever is refused, it is the last one sent, although a group initialised
    // by itself goes on without a library.
    for (u32 failing = 1; failing <= 8; ++failing) {
        SCOPED_TRACE(failing);
        drive.clearLog();
        drive.refuse(Requests::nth(failing));
        perform(axis, ncMOVE_POSITIVE | ncAFTER_TRIGGER, ncINIT_START);
        EXPECT_EQ(drive.writes().size(), failing);
        // The earlier negative move is shown again, since the drive is still carrying it out.
        EXPECT_EQ(axis.move, (AxisMove{MoveMode::basis, ncMOVE_NEGATIVE}));
        EXPECT_THAT(machine.takeErrors(axis), ElementsAre(driveError::invalidValue));
    }
    EXPECT_EQ(machine.submit(&axis, ncMOVE_POSITIVE, ncSTART), ncOK);
}

TEST_P(Moves, AStopThatGetsNoAnswerLeavesTheAxisUsable)
{
    perform(axis, ncMOVE_POSITIVE, ncSTART);
    objectOf(axis).cfg().stop = {.mode = StopMode::withDecel, .lock_count = 1, .decel = 1e6F};
    drive.ignore(Requests::nth(1));
    perform(axis, ncMOVE_STOP, ncSTOP);
    EXPECT_THAT(machine.takeErrors(axis), ElementsAre(Error{32011}));
    // With no answer the axis counts as still moving, so the old movement is restored. The stop
    // configuration is unlocked all the same, and the next stop can use the slot.
    EXPECT_EQ(axis.move, (AxisMove{MoveMode::basis, ncMOVE_POSITIVE}));
    EXPECT_EQ(objectOf(axis).cfg().stop.lock_count, 0);

    perform(axis, ncMOVE_STOP, ncSTOP);
    EXPECT_TRUE(comesToRest(axis));
}

TEST_P(Moves, AHomedAxisIsNotHomedAgainUntilTheNewResultsAreRead)
{
    perform(axis, ncHOMING, ncSTART);
    ASSERT_TRUE(machine.runUntil([&] { return axis.homing.homed == 1; }));

    // homed is still 1 from the first homing. The new command has to clear it when submitted, or
    // the wait below would end at once with the old offset. When it is set again, the distance
    // from ParID 151 must already be in the record.
    axis.homing.position = 1234;
    drive.setValue(ParId{151}, 2.5);
    drive.delay(ParId::startHoming, Duration{6000});
    ASSERT_EQ(machine.submit(&axis, ncHOMING, ncINIT_START, slowClass), ncOK);
    ASSERT_TRUE(machine.runUntil([&] { return axis.homing.homed == 1; }));
    EXPECT_EQ(axis.homing.offset, 1234);
    EXPECT_EQ(axis.homing.ref_pulse_distance, 2.5F);
}

TEST_P(Moves, AMovementIsBusyOnlyWhileItsOwnAxisHoldsTheSlot)
{
    TestList list{{write(ParId::startPositive, 100)}, ParListHeader::movement};
    // A preset done shows that a submission which is refused as busy leaves the list header alone.
    list.header.done = 1;
    axis.service.data_address = &list.header;
    ASSERT_EQ(machine.submit(&axis, ncMOVE_STOP, ncSTOP), ncOK);
    EXPECT_EQ(machine.submit(&axis, ncMOVE_POSITIVE, ncSTART), Status::busy);
    EXPECT_EQ(machine.submit(&axis, ncPARAMETER_LIST, ncINIT), Status::busy);
    EXPECT_EQ(list.header.done, 1);
    EXPECT_EQ(machine.submit(&virtualAxis, ncMOVE_POSITIVE, ncSTART), ncOK);

    // After the stop has given the slot back the same list is accepted. Its start shows as byDrive
    // with no subject, unlike a start given by a move action.
    performList(list.header);
    EXPECT_EQ(axis.move, (AxisMove{MoveMode::byDrive, 0}));
}

INSTANTIATE_TEST_SUITE_P(Roads, Moves, everyListRoad());

} // namespace
} // namespace vrd7::host
