// How transfers are accepted, take turns and end, and the drive's trace.
#include "nc_manager/actions/dispatcher.h"
#include "nc_manager/transfer/drive_trace.h"
#include "shared/text.h"
#include "tests/nc_manager/storage/storage_rig.h"

namespace vrd7::host {
namespace {

using namespace testing;
using namespace std::chrono_literals;

class HandOver : public StorageTest {
protected:
    Status submitCam(VRD7AXIS_typ& record, datbl_user& cam, u16 index, u32 taskClass = ncClass)
    {
        // The flags and the sent length start with values other than zero, so a test can see that
        // an accepted transfer clears them and that a refused one leaves them alone.
        cam = {.sent_length = 9, .done = 1, .error = 1, .length = sizeof camBytes, .data = camBytes, .index = index};
        record.service.data_address = &cam;
        return machine.submit(&record, ncCAM_DATA, ncDOWNLOAD, taskClass);
    }

    // Any error in the record counts as a failed transfer, so tests can state the result as a
    // single true or false.
    bool outcomeOf(const datbl_user& record) { return outcome(record.done, record.error); }

    static inline const u8 camBytes[1000] = {1};
    datbl_user& first = controller.make<datbl_user>();
    datbl_user& second = controller.make<datbl_user>();
};

TEST_F(HandOver, TheAxesOfAChannelTakeTurnsAndEachHasOneTransfer)
{
    // The two submissions come from different task classes, so the turns are also taken between
    // callers of different priority.
    ASSERT_EQ(submitCam(virtualAxis, first, 1, slowClass), ncOK);
    ASSERT_EQ(submitCam(axis, second, 2), ncOK);
    // The values 9, 1 and 1 set by submitCam must be gone although the transfer has not had its
    // turn. The cast gives the three values one type, as std::array needs to deduce its element.
    EXPECT_THAT((std::array{second.done, second.error, u8(second.sent_length)}), Each(0)) << "cleared while it waits";

    datbl_user third{};
    // The axis already has a transfer waiting, so a second one is refused at once and not queued.
    EXPECT_EQ(submitCam(axis, third, 3), Status::busy);
    EXPECT_EQ(third.done, 1) << "untouched";
    EXPECT_EQ(machine.submit(&axis, ncLIMITS, ncINIT), ncOK) << "the axis' own slot is free";

    ASSERT_TRUE(machine.runUntil([&] { return first.done != 0; }));
    // The first transfer is done and nothing of the second has arrived at the drive, which shows
    // that the two do not overlap.
    EXPECT_THAT(drive.block(ParId::camData, 2), IsEmpty());
    // The record is used again while the second transfer is still to come, so block 3 has to wait
    // behind block 2. The loop at the end finds all three blocks complete.
    EXPECT_EQ(submitCam(virtualAxis, first, 3), ncOK) << "free as soon as done shows";
    EXPECT_TRUE(outcomeOf(second));
    EXPECT_TRUE(outcomeOf(first));
    for (const u16 index : {1, 2, 3})
        EXPECT_EQ(drive.block(ParId::camData, index), copyOf(camBytes));
}

TEST_F(HandOver, RefusesWhatItCannotCarryOut)
{
    EXPECT_EQ(machine.submit(&axis, ncCAM_DATA, ncUPLOAD), Status::actionNotAllowed);
    EXPECT_EQ(machine.submit(&axis, ncDATA_BLOCK, ncINIT_DOWNLOAD), Status::actionNotAllowed);
    EXPECT_EQ(machine.submit(&axis, ncPARAMETER_TRACE, ncSTART), Status::subjectNotAllowed);

    // A null address is found out when the action is carried out and not when it is submitted, so
    // it shows as an error of the axis. The second pass proves that the first failure did not keep
    // the slot occupied.
    axis.service.data_address = nullptr;
    for (int time = 0; time < 2; ++time) {
        perform(axis, ncPARAMETER_SEQUENCE, ncINIT_DOWNLOAD);
        EXPECT_THAT(machine.takeErrors(axis), ElementsAre(Error::dataBlockRecordZero));
    }
}

TEST_F(HandOver, ADataBlockTransferCanWorkWithASecondRecord)
{
    // The dispatcher is called directly because the flag for the second record has to be passed
    // with the action. The call runs in the context of the task class, and its status comes out
    // through the captured variable.
    const auto submitRead = [this] {
        Status status{};
        controller.callAs(ncClass, [&] {
            status = man::ncaction_hw_execute({objectOf(axis), ncDATA_BLOCK, ncGET_PAR, actionFlag::secondStruct});
        });
        return status;
    };
    EXPECT_EQ(submitRead(), Status::missingRecord);

    u8 content[8]{};
    VRD7AXIS_typ other{
        .data_block = {.error = 1, .par_id = ParId::sequenceData, .buffer_length = 8, .buffer = content}};
    // There are two steps to the record: second_struct points to a link, and the link holds the
    // address of the record.
    Addr32<void> link = &other;
    axis.link.second_struct = &link;
    // The drive has 6 bytes for a buffer of 8, so the length reported below must be that of the
    // content and not that of the buffer.
    drive.setBlock(ParId::sequenceData, pattern(6));
    ASSERT_EQ(submitRead(), ncOK);
    EXPECT_TRUE(outcome(other.data_block.done, other.data_block.error));
    EXPECT_EQ(other.data_block.length, 6U);
    // The result goes to the second record alone; the axis' own block must not look finished.
    EXPECT_EQ(axis.data_block.done, 0);
}

TEST_F(HandOver, AFullMessageFifoFailsTheTransferAndLeavesNothingToRunLater)
{
    // The failure lasts for one write, so the next message gets through. The submission itself
    // still returns ncOK, and the failure appears in the record.
    controller.fail("RtkWriteFifo", {.times = 1});
    ASSERT_EQ(submitCam(axis, first, 1), ncOK);
    EXPECT_FALSE(outcomeOf(first));
    controller.fail("RtkWriteFifo", {.times = 1});
    ASSERT_EQ(machine.submit(&axis, ncDATA_BLOCK, ncUPLOAD), ncOK);
    EXPECT_FALSE(outcome(axis.data_block.done, axis.data_block.error));
    EXPECT_THAT(machine.takeErrorRecords(axis),
                AllOf(SizeIs(2), Each(errorOf(Error::idleMessageFailed, kx::deviceError))));

    ASSERT_EQ(submitCam(axis, first, 2), ncOK);
    EXPECT_TRUE(outcomeOf(first));
    // One last segment for three attempts: neither failed transfer was kept and carried out
    // afterwards.
    EXPECT_THAT(drive.writesOf(ParId::writeLastSegment), SizeIs(1));
}

TEST_F(HandOver, ANetworkInitialisationEndsRunningAndWaitingWork)
{
    // With its segments ignored the first transfer cannot finish, which keeps the second one and
    // the saving waiting until the initialisation ends them.
    drive.ignore(ParId::writeSegment);
    ASSERT_EQ(submitCam(axis, first, 1), ncOK);
    ASSERT_EQ(submitCam(virtualAxis, second, 2), ncOK);
    copyText(axis.setup.nameField(), "initpar1");
    ASSERT_EQ(machine.submit(&axis, ncSETUP_CONTROLLER, ncSAVE), ncOK);
    // The cycles let the first transfer get under way, so that running as well as waiting work is
    // hit.
    machine.runCycles(5);
    ASSERT_EQ(machine.submit(&axis, ncNETWORK_CONTROL, ncINIT_RESET), ncOK);

    EXPECT_FALSE(outcomeOf(second));
    EXPECT_FALSE(outcome(axis.setup.done, axis.setup.error));
    EXPECT_FALSE(outcomeOf(first));
    // The drive has to answer again before the initialisation can complete.
    drive.behave();
    ASSERT_TRUE(machine.runUntil([&] { return axis.network.init != 0; }));
    // The same work is submitted once more to show that no slot stayed occupied by what was ended.
    ASSERT_EQ(submitCam(axis, first, 1), ncOK);
    ASSERT_EQ(machine.action(&axis, ncSETUP_CONTROLLER, ncSAVE), ncOK);
    EXPECT_TRUE(outcomeOf(first));
    EXPECT_TRUE(outcome(axis.setup.done, axis.setup.error));
}

class DriveTrace : public HandOver {
protected:
    using State = trc_upl_block::State;

    // The data follows its head directly. The 504 bytes given as buffer_size count the data
    // without the head.
    struct UploadBuffer {
        trc_upl_block head;
        u8 data[504];
    };

    DriveTrace()
    {
        // 0.27 s at 0.002 s per sample gives 135 samples. At four bytes each they take 540 bytes,
        // and the 60 bytes before the first sample make it 600.
        record.trace = {.recording_time = 0.27F, .sampling_time = 0.002F, .par_ids = {ParId::identRatedSpeed}};
        record.upload_status = &status;
        record.upload_buffers = &controller.make(trc_upl_buf{.buffers = {&buffer[0].head, &buffer[1].head}});
    }

    void command(u16 action)
    {
        // A failing ASSERT leaves just this helper, and the calling test goes on.
        ASSERT_EQ(machine.action(&record, ncPARAMETER_TRACE, action), ncOK);
        settle();
    }

    void awaitStatus(u8 wanted)
    {
        ASSERT_TRUE(machine.runUntil([&] { return record.trace_status == wanted; }));
    }

    // Of 135 samples, which are 600 bytes with their head.
    void recordTrace()
    {
        command(ncSTART);
        awaitStatus(traceStatus::finished);
    }

    void upload()
    {
        // While the lock is set, a new upload is answered with busy.
        status.lock = 0;
        command(ncUPLOAD);
        // A fixed time is used because an upload may stop halfway to wait for a free buffer, so
        // its end cannot be awaited here.
        machine.runFor(100ms);
    }

    Error takeError()
    {
        // The number has to be read before the acknowledgement, which takes the shown error away.
        const Error number = record.message.shown.number;
        machine.action(&record, ncMESSAGES, ncACKNOWLEDGE);
        return number;
    }

    mod_obj_user& record = *allocate(alloc::ofDrive(ModuleKind::powerlink, 0, 1, ncMODULE, 1)).as<mod_obj_user>();
    trc_upl_status& status = controller.make(trc_upl_status{.buffer_size = 504});
    std::array<UploadBuffer, 2>& buffer = controller.make<std::array<UploadBuffer, 2>>();
};

TEST_F(DriveTrace, AStartNumbersTheUsedChannels)
{
    // Slot 1 is empty, so slots 0 and 2 become channels 0 and 1. In slot 2 the address set below
    // takes precedence over the parameter. Slot 3 has an address without a data type and gets no
    // channel; the zero source written for index 2 closes the list.
    record.trace = {1, 0.5, -0.25, ParId::identRatedSpeed, 40, 0, 7, 2, {ParId::statusBits, {}, ParId::statusBits}};
    record.trace.addresses[2] = {.data_type = 4, .address = 0x1000};
    record.trace.addresses[3] = {.address = 0x2000};
    command(ncSTART);
    EXPECT_THAT(drive.writes(),
                ElementsAre(write(ParId::traceChannelIndex, 0), write(ParId::traceChannelSource, 178),
                            write(ParId::traceChannelIndex, 1), write(ParId::traceDataType, 4),
                            write(ParId::traceChannelAddress, 0x1000), write(ParId::traceChannelIndex, 2),
                            write(ParId::traceChannelSource, 0.0), write(ParId::traceTriggerSource, 979),
                            write(ParId::traceTriggerEvent, 40), write(ParId::traceTriggerThreshold, 7),
                            write(ParId::traceTriggerWindow, 2), write(ParId::traceSamplingTime, 0.5),
                            write(ParId::traceDelay, -0.25), write(ParId::traceRecordingTime, 1),
                            write(ParId::abortBlockRead), write(ParId::traceCommand, 260)));
    // The trace has to be off before the next start, since a start is refused while one is active.
    command(ncSTOP);
    awaitStatus(traceStatus::off);

    drive.clearLog();
    // With ten slots in use there are exactly ten index writes, so no closing entry follows a full
    // list.
    std::fill_n(record.trace.addresses, 10, TraceAddress{.data_type = 4, .address = 0x1000});
    record.trace.trigger_address = {.data_type = 8, .address = 0x3000};
    command(ncSTART);
    EXPECT_THAT(drive.writesOf(ParId::traceChannelIndex), SizeIs(10));
    EXPECT_THAT(drive.writes(), Contains(write(ParId::traceTriggerAddress, 0x3000)));
    EXPECT_EQ(takeError(), Error::none);
}

TEST_F(DriveTrace, IsPolledUntilItEndsAndRefusesASecondStart)
{
    // Starting and polling work without a status record; the upload below is what needs it.
    record.upload_status = nullptr;
    command(ncSTART);
    EXPECT_EQ(record.trace_status, traceStatus::startRequested);
    awaitStatus(traceStatus::recording);
    command(ncSTART);
    // The refusal is an error in the record, and the running trace keeps its status.
    EXPECT_EQ(takeError(), Error::traceActive);
    EXPECT_EQ(record.trace_status, traceStatus::recording);
    machine.runFor(1s);
    EXPECT_EQ(record.trace_status, traceStatus::finished);
    // Three reads in more than a second show that polling stops once the trace has finished.
    EXPECT_THAT(drive.reads(), ElementsAre(ParId::traceStatus, ParId::traceStatus, ParId::traceStatus));
    EXPECT_EQ(machine.submit(&record, ncPARAMETER_TRACE, ncUPLOAD), Status::missingRecord);
    EXPECT_EQ(machine.submit(&record, ncPARAMETER_TRACE, ncSAVE), Status::actionNotAllowed);
}

TEST_F(DriveTrace, AnErrorEndsAStartButAWarningDoesNot)
{
    // The start command is the last thing a start writes, so an error in a parameter before it
    // keeps the drive from starting at all.
    drive.refuse(Requests{ParId::traceDelay}.once());
    command(ncSTART);
    EXPECT_EQ(takeError(), driveError::invalidValue);
    EXPECT_EQ(record.trace_status, traceStatus::off);
    controller.fail("RtkWriteFifo", {.times = 1});
    command(ncSTART);
    EXPECT_EQ(takeError(), Error::idleMessageFailed);
    EXPECT_THAT(drive.writesOf(ParId::traceCommand), IsEmpty());

    // The warning is returned on each write of the delay. The trace still runs to its end, and the
    // warning is reported afterwards.
    drive.refuse(ParId::traceDelay, driveError::warning);
    recordTrace();
    EXPECT_EQ(takeError(), driveError::warning);
}

TEST_F(DriveTrace, ARecorderFollowsTheTraceBitsWhichAStartClears)
{
    // The bits are set on the channel of the axis, while the trace itself is commanded through the
    // module record.
    man::nc_obj& object = objectOf(axis).channel_object();
    const auto statusWith = [&](u8 bits) {
        man::set_trace_bits(object, bits);
        machine.runFor(1s);
        return drive.number(ParId::traceStatus);
    };
    EXPECT_EQ(statusWith(man::trace_bit::start | man::trace_bit::trigger), traceStatus::off);
    recordTrace();

    // This command goes to the drive directly and not through the manager. The manager's start
    // before it has cleared the bits, so the new trace must wait until they are set again.
    ASSERT_EQ(drive.command(write(ParId::traceCommand, 289)), accepted);
    machine.runFor(1s);
    EXPECT_FALSE(drive.statusWord().has(StatusBit::traceTriggered)) << "not started by the old bits";
    EXPECT_EQ(statusWith(man::trace_bit::start), traceStatus::recording);
    EXPECT_TRUE(drive.statusWord().has(StatusBit::traceTriggered));
    EXPECT_EQ(statusWith(man::trace_bit::start | man::trace_bit::trigger), traceStatus::finished);
}

TEST_F(DriveTrace, ADownloadOvertakesAStart)
{
    ASSERT_EQ(machine.submit(&record, ncPARAMETER_TRACE, ncSTART), ncOK);
    // Two cycles let the start begin without finishing, so the download arrives between its
    // writes.
    machine.runCycles(2);
    ASSERT_EQ(submitCam(axis, first, 1), ncOK);
    ASSERT_TRUE(machine.runUntil([&] { return first.done != 0; }));
    // The download is complete before the start command has been written. The start then continues
    // by itself, without a second request.
    EXPECT_THAT(drive.writesOf(ParId::traceCommand), IsEmpty());
    awaitStatus(traceStatus::finished);
}

TEST_F(DriveTrace, TheUploadBringsTheSamplesAroundTheTrigger)
{
    record.trace.trigger_par_id = ParId::identRatedSpeed;
    record.trace.trigger_event = 44;
    record.trace.threshold = 10;
    // A negative delay places the beginning before the trigger: 0.01 s at 0.002 s per sample is
    // five samples.
    record.trace.delay = -0.01F;
    drive.setValue(ParId::identRatedSpeed, 5);
    command(ncSTART);
    // The wait is longer than the recording time of 0.27 s, so the trace cannot finish without its
    // trigger.
    machine.runFor(1s);
    drive.setValue(ParId::identRatedSpeed, 20);
    awaitStatus(traceStatus::finished);
    upload();

    EXPECT_EQ(u32{status.length}, 600U);
    EXPECT_THAT(buffer[0].head, FieldsAre(State::full, 0, 504));
    EXPECT_THAT(buffer[1].head, FieldsAre(State::last, 0, 96));
    EXPECT_EQ(status.active, 0);
    // The 600 bytes are spread over the two buffers as 504 and 96, and are joined again before
    // they are read.
    ByteVector data = copyOf(buffer[0].data);
    data.insert(data.end(), buffer[1].data, buffer[1].data + 96);
    EXPECT_THAT((load<std::array<u32, 6>>(data)),
                ElementsAre(135, std::bit_cast<u32>(0.002F), 0, _, 20, 8 << 16 | 979));
    std::vector<f32> expected(135, 20);
    // The five samples before the trigger still have the old speed of 5, the other 130 the new one
    // of 20.
    std::fill_n(expected.begin(), 5, 5);
    EXPECT_THAT((load<std::array<f32, 135>>(Bytes{data}.subspan(60))), ElementsAreArray(expected));
}

TEST_F(DriveTrace, TheUploadWaitsForItsBufferAndAdmitsNoSecond)
{
    recordTrace();
    // The data comes in pieces of 252 bytes. 504 would hold two of them, 503 holds one, and so
    // both buffers are full after 504 of the 600 bytes.
    status.buffer_size = 503;
    upload();
    EXPECT_THAT(buffer[0].head, FieldsAre(State::full, 0, 252));
    EXPECT_THAT(buffer[1].head, FieldsAre(State::full, 0, 252));
    EXPECT_EQ(status.active, 1);

    EXPECT_EQ(machine.submit(&record, ncPARAMETER_TRACE, ncUPLOAD), Status::busy);
    // The helper clears the lock, so the request gets past the check that has just answered busy
    // and ends with an error in the record. The active upload is not disturbed.
    upload();
    EXPECT_EQ(takeError(), Error::traceUploadActive);
    EXPECT_EQ(status.lock, 0);

    // Resetting the head hands the buffer back, and the remaining 96 bytes arrive as the last
    // block.
    buffer[0].head = {};
    machine.runFor(100ms);
    EXPECT_THAT(buffer[0].head, FieldsAre(State::last, 0, 96));
}

TEST_F(DriveTrace, AFailedUploadEndsAndTheNextOneWorks)
{
    const auto expectFailure = [this](Error number) {
        EXPECT_EQ(Error{status.error}, number);
        EXPECT_EQ(status.active, 0);
    };
    // One recording serves all uploads below, so a failed upload must not use up the samples in
    // the drive.
    recordTrace();
    status.buffer_size = 251;
    upload();
    expectFailure(Error::transferBufferTooSmall);

    status.buffer_size = 252;
    // In an upload a warning is as final as an error, unlike in a start.
    drive.refuse(Requests{ParId::traceData}.once(), driveError::warning);
    upload();
    expectFailure(driveError::warning);

    // The first segment is read and the second one refused, so the second buffer is marked as
    // aborted and remains free.
    drive.refuse(Requests{ParId::readSegment}.after(1).once());
    upload();
    expectFailure(driveError::invalidValue);
    EXPECT_THAT(buffer[1].head, FieldsAre(State::free, 0x80, _));

    upload();
    EXPECT_THAT(buffer[1].head, FieldsAre(State::full, 0, 252));
    // Both buffers are full at this point and the upload is waiting. The lost drive is therefore
    // noticed when a buffer is freed and the next piece is wanted.
    drive.unplug();
    machine.runFor(100ms);
    buffer[0].head = {};
    machine.runCycles(2);
    expectFailure(Error::cyclicDataTimeout);
    EXPECT_EQ(buffer[0].head.aborted, 0x80);
}

} // namespace
} // namespace vrd7::host
