/*
 * Sends single commands to the real and the virtual axis and checks the parameters that reach the
 * drive and the outcome left in the axis record. Both axes share one simulated drive and its log,
 * but differ in parameter ids, records and error queues. Refusals, status bits and messages are
 * set up on the drive before the cycles that are to meet them.
 */
#include "shared/transfer_records.h"
#include "tests/support/action_rig.h"

namespace vrd7::host {
namespace {

using namespace testing;
using SingleRequests = ActionTest;

TEST_F(SingleRequests, SwitchesReachTheDriveOnlyForTheRealAxis)
{
    pretendLibrary();
    for (VRD7AXIS_typ* record : {&axis, &virtualAxis}) {
        for (const u16 action : {ncSWITCH_ON, ncSWITCH_OFF}) {
            perform(*record, ncCONTROLLER, action);
            perform(*record, ncDRIVE_SIMULATION, action);
            EXPECT_EQ(record->controller.on, action == ncSWITCH_ON);
            EXPECT_EQ(record->simulation.on, action == ncSWITCH_ON);
        }
    }
    EXPECT_EQ(objectOf(axis).cfg().command.done, 1);

    const u8 forced[] = {1, 0, 2, 1, 1};
    copyBytes(axis.dig_in.force, forced);
    perform(axis, ncDIG_IN, ncFORCE_INPUTS);
    // Only a 1 sets its bit in the last value: 1, 0, 2, 1, 1 gives bits 0, 3 and 4. The log is not
    // cleared before, so the exact match also demands that the eight switch commands left no entry
    // among these writes.
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId{93}, 258), write(ParId{110}, 258), write(ParId{93}, 259),
                                            write(ParId{110}, 259), write(ParId{185}, 0b11001)));
}

TEST_F(SingleRequests, CommandErrorAndTriggerStopShowTheirOutcome)
{
    // The error byte starts at 1 to show that a success clears it.
    virtualAxis.command_error = {.value = 3, .error = 1};
    perform(virtualAxis, ncMESSAGES, ncCOMMAND_ERROR);
    EXPECT_EQ(drive.writes().front(), write(ParId{1502}, 3));
    EXPECT_THAT((std::array{virtualAxis.command_error.done, virtualAxis.command_error.error}), ElementsAre(1, 0));
    axis.trigger_stop.event = 20;
    perform(axis, ncTRG_STOP, ncINIT);
    EXPECT_EQ(axis.trigger_stop.init, 1);

    drive.refuse(ParId{1501});
    drive.refuse(ParId{416});
    perform(axis, ncMESSAGES, ncCOMMAND_ERROR);
    perform(axis, ncTRG_STOP, ncINIT);
    EXPECT_THAT((std::array{axis.command_error.done, axis.command_error.error}), ElementsAre(0, 1));
    // init was 1 from the accepted command above, so the refused one has to take it back.
    EXPECT_EQ(axis.trigger_stop.init, 0);
    EXPECT_EQ(objectOf(axis).cfg().command.error, 1);
}

TEST_F(SingleRequests, ChangedOverridesAreSentOnceEvenWhenRefused)
{
    drive.refuse(ParId::overridesVirtual);
    axis.basis_move.vel_override = 5000;
    virtualAxis.basis_move.acc_override = 7000;
    machine.runCycles(200);
    // Each write carries the velocity override first and the acceleration override second, and the
    // unchanged one goes along as 10000. Over 200 cycles there is one write per axis, so the
    // refused one is not repeated.
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId{116}, Value::of(u16{5000}, u16{10000})),
                                            write(ParId{782}, Value::of(u16{10000}, u16{7000}))));
    EXPECT_EQ(machine.submit(&virtualAxis, ncLIMITS, ncINIT), ncOK);
}

TEST_F(SingleRequests, TheDrivesMessagesGoIntoTheirOwnAxis)
{
    drive.axis().queueMessage(driveError::fault, 1);
    drive.axis().queueMessage(driveError::warning, 2);
    drive.virtualAxis().queueMessage(driveError::fault, 3);
    machine.runCycles(30);
    EXPECT_THAT(machine.takeErrorRecords(axis),
                ElementsAre(err_rec{ParId::none, driveError::fault, 1}, err_rec{ParId::none, driveError::warning, 2}));
    EXPECT_THAT(machine.takeErrorRecords(virtualAxis), ElementsAre(err_rec{ParId::none, driveError::fault, 3}));
    // One read for each message: idle cycles must not add any.
    EXPECT_EQ(drive.reads().size(), 3);
}

TEST_F(SingleRequests, ASequenceEndsWithItsDoneOrItsErrorByte)
{
    datbl_user sequence{.index = 4};
    const auto outcome = [&] { return std::array{sequence.initialised, sequence.error}; };
    // The watch must see the drive's done bit only when the test says so.
    drive.channel().onRequest(ParId::sequenceInit, [](const Request&) { return Answer{}; });
    drive.overrideStatus(StatusBit::sequenceDone, false);
    axis.service.data_address = &sequence;

    perform(axis, ncPARAMETER_SEQUENCE, ncINIT);
    machine.runCycles(10);
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId{752}, 4)));
    EXPECT_THAT(outcome(), ElementsAre(0, 0));
    // With the done bit held off, a drive error is what ends the wait.
    drive.axis().queueMessage(Error{7402});
    machine.runCycles(10);
    EXPECT_THAT(outcome(), ElementsAre(0, 1));

    drive.overrideStatus(StatusBit::sequenceDone, true);
    perform(axis, ncPARAMETER_SEQUENCE, ncINIT);
    machine.runCycles(10);
    EXPECT_THAT(outcome(), ElementsAre(1, 0));

    drive.refuse(ParId::sequenceInit);
    perform(axis, ncPARAMETER_SEQUENCE, ncINIT);
    EXPECT_THAT(outcome(), ElementsAre(0, 1));

    // Drops the errors of the steps before, since the next check expects exactly one record.
    machine.takeErrors(axis);
    axis.service.data_address = nullptr;
    perform(axis, ncPARAMETER_SEQUENCE, ncINIT);
    EXPECT_THAT(machine.takeErrorRecords(axis), ElementsAre(err_rec{ParId::none, Error{32137}, 752}));
}

} // namespace
} // namespace vrd7::host
