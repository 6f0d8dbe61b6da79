// Starting, triggering, polling and stopping the recorders of several drives.
#include "tests/nc_manager/trace/trace_rig.h"

namespace vrd7::host {
namespace {

using namespace testing;
using namespace std::chrono_literals;

constexpr ParId position = ParId::setPosition;
constexpr ParId speed = ParId::setSpeed;
constexpr ParId signal = ParId::identRatedSpeed; // any value that a test can set

// Node 1 carries Feed and Master, node 2 Knife and node 3 Winder. Tests compare the commands
// written to each node with the status that the trace and the channels show.
class Recording : public TraceTest {
protected:
    // The first drive is to watch for an event that only raiseTrigger() brings.
    void configureWaiting()
    {
        // The points cover all three drives, while the trigger belongs to node 1. Its signal
        // starts at 0, below the threshold of 10, and raiseTrigger() lifts it to 20.
        configure({{&knife, position}, {&feed, position}, {&winder, position}});
        trace.config.trigger = {.object = &feed, .par_id = signal, .event = 40, .threshold = 10};
        machine.drive(1).setValue(signal, 0);
        aimAt(TraceTarget::module, "data");
    }

    void raiseTrigger() { machine.drive(1).setValue(signal, 20); }

    // Returns the commands in the order written since the log was last cleared, so a test can
    // check their sequence as well as their number.
    std::vector<int> commandsOf(u8 node)
    {
        std::vector<int> commands;
        for (const Write& written : machine.drive(node).writesOf(ParId::traceCommand))
            commands.push_back(static_cast<int>(written.number()));
        return commands;
    }

    void expectNoRecorderRuns()
    {
        // Reads the status from the drives themselves, because the manager's own status could
        // claim an end that a recorder has not reached. The plus prints the node as a number
        // instead of a character.
        for (const u8 node : {1, 2, 3})
            EXPECT_LT(machine.drive(node).number(ParId::traceStatus), traceStatus::recording) << "node " << +node;
    }

    void clearLogs()
    {
        for (const u8 node : {1, 2, 3})
            machine.drive(node).clearLog();
    }

    // The channel has a trace of its own on the same recorder. Its status shows whether the
    // manager's trace holds the drive.
    static mod_obj_user& channelOf(const VRD7AXIS_typ& axis)
    {
        return objectOf(axis).channel_object().channel_record();
    }
};

TEST_F(Recording, EachDriveGetsItsPointsAndOnlyOneTheTrigger)
{
    // The point without an object and the one without a parameter are left out, so node 3 gets no
    // command. Feed and Master share node 1 and become its entries 0 and 1.
    configure({{&feed, position}, {&knife, speed}, {nullptr, speed}, {&winder, ParId::none}, {&master, signal}});
    trace.config.delay = 0.5;
    trace.config.trigger_offset = -0.125;
    trace.config.trigger = {&feed, speed, 20, 0, 7, 8};
    clearLogs();
    command(ncSTART);
    EXPECT_EQ(trace.status, traceStatus::startRequested);

    const auto point = [](int index) { return write(ParId::traceChannelIndex, index); };
    const auto source = [](ParId id) { return write(ParId::traceChannelSource, toNumber(id)); };
    const Write sampling = write(ParId::traceSamplingTime, 0.002);
    const Write length = write(ParId::traceRecordingTime, 0.1);
    const auto traceWrites = [&](u8 node) {
        std::vector<Write> writes = machine.drive(node).writes();
        // Cuts off what was written before the first trace command, so that the comparison begins
        // with the trace itself.
        writes.erase(writes.begin(), std::find(writes.begin(), writes.end(), write(ParId::traceCommand, 261)));
        return writes;
    };
    // An entry with no parameter ends the list of points. Only this drive gets the trigger, and
    // its delay is the configured 0.5 unchanged.
    EXPECT_THAT(traceWrites(1),
                ElementsAre(write(ParId::traceCommand, 261), point(0), source(position), point(1), source(signal),
                            point(2), source(ParId::none), write(ParId::traceTriggerSource, 114),
                            write(ParId::traceTriggerEvent, 20), write(ParId::traceTriggerThreshold, 7),
                            write(ParId::traceTriggerWindow, 8), sampling, write(ParId::traceDelay, 0.5), length,
                            write(ParId::abortBlockRead), write(ParId::traceCommand, 280)));
    // The trigger fields are written as zero rather than left out, since the drive could still
    // hold those of an earlier trace. The offset goes into the delay here: 0.5 - 0.125 = 0.375.
    EXPECT_THAT(traceWrites(2),
                ElementsAre(write(ParId::traceCommand, 261), point(0), source(speed), point(1), source(ParId::none),
                            write(ParId::traceTriggerSource, 0.0), write(ParId::traceTriggerEvent, 0.0),
                            write(ParId::traceTriggerThreshold, 0.0), write(ParId::traceTriggerWindow, 0.0), sampling,
                            write(ParId::traceDelay, 0.375), length, write(ParId::abortBlockRead),
                            write(ParId::traceCommand, 289)));
    EXPECT_THAT(commandsOf(3), IsEmpty());
    awaitEnd();
    EXPECT_EQ(trace.status, traceStatus::finished);
}

TEST_F(Recording, HoldsItsDrivesUntilTheTriggerHasReachedThemAll)
{
    for (const f32 offset : {0.F, 0.01F, 0.F}) { // each round finds the bits of the last one
        SCOPED_TRACE(offset);
        configureWaiting();
        trace.config.trigger_offset = offset;
        clearLogs();
        command(ncSTART);
        machine.runFor(2s);
        // With a positive offset the trigger drive gets the same start command as a drive without
        // a trigger; otherwise it gets its own.
        EXPECT_THAT(commandsOf(1), ElementsAre(261, offset > 0 ? 289 : 280));
        EXPECT_EQ(trace.status, traceStatus::recording);
        EXPECT_THAT(machine.drive(2).reads(), Contains(ParId::traceStatus).Times(3)) << "about every 500 ms";
        EXPECT_EQ(channelOf(knife).trace_status, traceStatus::recording);
        // While the manager's trace holds the drive, the channel's own trace action is turned
        // away, even a stop.
        EXPECT_EQ(machine.submit(&channelOf(knife), ncPARAMETER_TRACE, ncSTOP), Status::busy);

        raiseTrigger();
        awaitEnd();
        EXPECT_THAT((std::array{trace.status, channelOf(feed).trace_status, channelOf(winder).trace_status}),
                    Each(traceStatus::finished));
    }
}

TEST_F(Recording, AFaultyConfigurationLeavesNoDriveTaken)
{
    // A variable that holds an address but is no object, for a trigger pointer that leads astray.
    Addr32<void> stray = &trace.config;
    const auto errorOfStart = [&](const std::vector<TracePoint>& points, void* trigger = nullptr) {
        configure(points);
        trace.config.trigger = {trigger, position, 20, 0, 0, 1};
        return outcomeOf(ncSTART_AND_UPLOAD);
    };
    const TracePoint good{&feed, position};
    VRD7AXIS_typ& missing = objectOf(feed).mod().real_axis(1).axis();
    EXPECT_EQ(errorOfStart({}), errorOf(Error::traceNoPoint));
    EXPECT_EQ(errorOfStart({{&feed, ParId::none}}, &knife), errorOf(Error::traceNoPoint));
    EXPECT_EQ(errorOfStart({good}, &stray), errorOf(Error::traceTriggerObjectInvalid));
    // Unlike a save, a start checks the object even of a point without a parameter. The info is
    // the index of the faulty point.
    EXPECT_EQ(errorOfStart({good, {&trace, ParId::none}}, &knife), errorOf(Error::tracePointObjectInvalid, 1));
    EXPECT_EQ(errorOfStart({good}, &missing), errorOf(Error::traceTriggerObjectDisabled));
    EXPECT_EQ(errorOfStart({good, good, {&missing, position}}), errorOf(Error::tracePointObjectDisabled, 2));
    // A drive takes 10 points, so the eleventh, with index 10, is the first one too many.
    EXPECT_EQ(errorOfStart(std::vector(11, good)), errorOf(Error::traceTooManyPoints, 10));

    // The channel's own trace occupies the recorder of Knife, which makes that drive busy for the
    // manager's trace.
    channelOf(knife).trace = {.recording_time = 1, .par_ids = {position}};
    ASSERT_EQ(machine.action(&channelOf(knife), ncPARAMETER_TRACE, ncSTART), ncOK);
    EXPECT_EQ(errorOfStart({good}, &knife), errorOf(Error::traceTriggerObjectBusy));
    EXPECT_EQ(errorOfStart({good, {&knife, position}}), errorOf(Error::tracePointObjectBusy, 1));
    machine.drive(3).unplug();
    machine.runFor(2s);
    EXPECT_EQ(errorOfStart({good}, &winder), errorOf(Error::traceTriggerObjectNotTraceable));
    EXPECT_EQ(errorOfStart({good, {&winder, position}}), errorOf(Error::tracePointObjectNotTraceable, 1));
    // Feed was a valid point in these attempts, sometimes ahead of the faulty one, so it must have
    // been given back. Its drive has not seen a single command.
    EXPECT_EQ(trace.status, traceStatus::off);
    EXPECT_EQ(channelOf(feed).trace_status, traceStatus::off);
    EXPECT_THAT(commandsOf(1), IsEmpty());

    aimAt(TraceTarget::module, "data");
    // Ten points fill the list completely, so there is neither room nor need for an end entry.
    EXPECT_EQ(errorOfStart(std::vector(10, good)), done);
    EXPECT_THAT(machine.drive(1).writesOf(ParId::traceChannelIndex), SizeIs(10)) << "no end entry";
}

TEST_F(Recording, AStartThatFailsHalfWayStopsTheOthersAndUploadsNothing)
{
    configureWaiting();
    raiseTrigger();
    // A complete trace first leaves a module and a finished upload behind. With the module
    // removed, a new one could only come from the failed start below.
    ASSERT_EQ(outcomeOf(ncSTART_AND_UPLOAD), done);
    controller.removeModule("data");

    clearLogs();
    // Lets the first command through and refuses the second, so the drive fails at its start after
    // it was fully configured.
    machine.drive(3).refuse(Requests{ParId::traceCommand}.after(1).once());
    EXPECT_EQ(outcomeOf(ncSTART_AND_UPLOAD).number, driveError::invalidValue);
    awaitEnd();
    // The trigger drive is started last. Knife was already running and gets a stop, while Feed had
    // not been started and sees only the first command.
    EXPECT_THAT(commandsOf(2), ElementsAre(261, 289, 261));
    EXPECT_THAT(commandsOf(1), ElementsAre(261));
    EXPECT_EQ(trace.status, traceStatus::off);
    EXPECT_EQ(trace.data_object.done, 0);
    EXPECT_THAT(controller.moduleImage("data"), IsEmpty());

    // Here the failure comes earlier, while the parameters are being written, and the error names
    // the refused one.
    machine.drive(3).refuse(Requests{ParId::traceDelay}.once());
    EXPECT_EQ(outcomeOf(ncSTART_AND_UPLOAD).par_id, ParId::traceDelay);
    EXPECT_EQ(trace.status, traceStatus::off);
}

TEST_F(Recording, RefusesWhatWouldDisturbItAndAStopCancelsTheUpload)
{
    configureWaiting();
    command(ncSTART_AND_UPLOAD);
    command(ncSTART);
    EXPECT_THAT(takeErrors(), ElementsAre(errorOf(Error::traceActive)));
    EXPECT_EQ(outcomeOf(ncSAVE), errorOf(Error::traceActive));
    EXPECT_EQ(outcomeOf(ncLOAD, ncTRACE_CONF), errorOf(Error::traceActive));
    EXPECT_EQ(machine.action(&trace, ncTRACE_CONF, ncSTART), Status::actionNotAllowed);

    raiseTrigger();
    machine.runCycles(20);
    // The stop cancels only the upload that was tied to the start. The recorded data stay
    // available for a separate save.
    command(ncSTOP);
    expectNoRecorderRuns();
    awaitEnd();
    EXPECT_THAT(controller.moduleImage("data"), IsEmpty());
    EXPECT_EQ(outcomeOf(ncSAVE_TRACE_DATA), done) << "what was recorded until the stop";
}

TEST_F(Recording, AStopIsNotLost)
{
    configureWaiting();
    command(ncSTART);
    // The message that carries the stop fails once. The error is reported, but the recorders must
    // still be stopped without a second action.
    controller.fail("RtkWriteFifo", {.times = 1});
    command(ncSTOP);
    awaitEnd();
    expectNoRecorderRuns();
    EXPECT_THAT(takeErrors(), ElementsAre(errorOf(Error::idleMessageFailed, kx::deviceError)));

    command(ncSTART);
    // One drive that refuses the stop must not keep the command from the others.
    machine.drive(2).refuse(ParId::traceCommand);
    clearLogs();
    command(ncSTOP);
    EXPECT_THAT(commandsOf(1), ElementsAre(261)) << "behind the drive that refuses";
    awaitEnd();
    EXPECT_THAT(takeErrors(), ElementsAre(Field(&err_rec::par_id, ParId::traceCommand)));
}

TEST_F(Recording, EndsWithAnErrorWhenTheLastPollFails)
{
    configureWaiting();
    raiseTrigger();
    // The poll of one drive fails for good, so its channel goes to off while the trace as a whole
    // counts as finished. The error names the parameter that could not be read.
    machine.drive(2).refuse(ParId::traceStatus);
    EXPECT_EQ(outcomeOf(ncSTART_AND_UPLOAD).par_id, ParId::traceStatus);
    EXPECT_EQ(trace.status, traceStatus::finished);
    EXPECT_EQ(channelOf(knife).trace_status, traceStatus::off);

    machine.drive(2).behave();
    // This start asks for no upload. A module would show that the request of the failed trace was
    // still pending.
    command(ncSTART);
    awaitEnd();
    EXPECT_THAT(controller.moduleImage("data"), IsEmpty()) << "the upload is not left over for the next trace";
}

TEST_F(Recording, ANetworkInitialisationOfOneDriveStopsThemAll)
{
    configureWaiting();
    command(ncSTART_AND_UPLOAD);
    // Resets the network of one drive in the middle of the trace. All the recorders must stop, and
    // the requested upload ends with an error instead of waiting for data.
    ASSERT_EQ(machine.action(&winder, ncNETWORK_CONTROL, ncINIT_RESET), ncOK);
    EXPECT_EQ(outcome(), errorOf(Error::noTraceData));
    expectNoRecorderRuns();

    // The drives must be free again, so a new trace with the same configuration succeeds.
    raiseTrigger();
    EXPECT_EQ(outcomeOf(ncSTART_AND_UPLOAD), done);
}

TEST_F(Recording, DoesNotWaitForATriggerDriveThatIsGone)
{
    configureWaiting();
    command(ncSTART_AND_UPLOAD);
    // The event can no longer arrive from this drive, and the others wait for it. Without an end
    // on the lost connection the trace would hold them indefinitely; instead Knife gets its stop
    // command and the upload reports an error.
    machine.drive(1).unplug();
    awaitEnd();
    EXPECT_EQ(trace.data_object.error, 1);
    EXPECT_THAT(commandsOf(2), ElementsAre(261, 289, 261));
    EXPECT_THAT(takeErrors(), Not(IsEmpty()));
}

} // namespace
} // namespace vrd7::host
