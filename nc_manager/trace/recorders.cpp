/*
 * Reserves, configures, starts, polls and stops the recorders of the drives in a trace. The test
 * data points are first sorted by drive channel into the work area, whose order the later steps
 * rely on: channel drives first, the trigger drive last. The idle task sends settings and commands
 * drive by drive, then leaves a `network_command` from which the NC task sets the start and
 * trigger bits. `held` marks a drive whose recorder belongs to the trace, until a poll finds it
 * ended or a request fails. A start has to precede polls and stops, because it fills the list they
 * walk.
 */
#include "nc_manager/trace/recorders.h"

#include "nc_manager/commands/queue.h"
#include "nc_manager/objects/critical_section.h"
#include "nc_manager/storage/failure.h"
#include "nc_manager/tasks/drive_status.h"
#include "nc_manager/trace/objects.h"
#include "nc_manager/transfer/drive_trace.h"
#include "shared/hand_over.h"

#include <algorithm>

namespace vrd7::man {
namespace {

// Values for `ParId::traceCommand`. A drive started as trigger does not wait for the trigger bit;
// drives started by network get start and trigger through the cyclic bits.
enum class recorder_command : u16 { stop = 261, start_as_trigger = 280, start_by_network = 289 };

// Why a recorder cannot be had, as it is reported for the trigger and for a test data point.
struct refusals {
    Error invalid;
    Error disabled;
    Error recording;
    Error slot_taken;
};

constexpr refusals for_trigger{Error::traceTriggerObjectInvalid, Error::traceTriggerObjectDisabled,
                               Error::traceTriggerObjectBusy, Error::traceTriggerObjectNotTraceable};
constexpr refusals for_point{Error::tracePointObjectInvalid, Error::tracePointObjectDisabled,
                             Error::tracePointObjectBusy, Error::tracePointObjectNotTraceable};

// The slot is held without a command, so the channel object refuses commands of its own and otherwise ignores it.
Error take_recorder(nc_obj& object, const refusals& refusal)
{
    const critical_section guard{object.list().cs_glvar};
    u8& status = object.channel_record().trace_status;
    if (!object.chan().enabled)
        return refusal.disabled;
    if (traceStatus::isActive(status))
        return refusal.recording;
    // Taking the slot is the last test, because it changes something: a refusal further up leaves
    // nothing to undo.
    if (!object.used || !take_slot(object.cmd, command_state::none))
        return refusal.slot_taken;
    // Cleared at the moment of taking, so that `recording_is_broken` reacts to a reset during this
    // trace and not to an earlier one.
    object.chan().work.drive_was_reset = false;
    status = traceStatus::startRequested;
    return Error::none;
}

// Keeps the work area and the user's channel record in step. An inactive status also ends the
// hold, so the slot must still be the trace's when this is called; callers check `held` first.
void show_status(traced_drive& drive, u8 status)
{
    nc_obj& object = *drive.channel_object;
    const critical_section guard{object.list().cs_glvar};
    drive.status = status;
    object.channel_record().trace_status = status;
    if (!traceStatus::isActive(status)) {
        drive.held = false;
        release_slot(object.cmd);
    }
}

void give_up(std::span<traced_drive> drives)
{
    for (traced_drive& drive : drives) {
        if (drive.held)
            show_status(drive, traceStatus::off);
    }
}

// Sorts the test data points by drive channel. The trigger drive comes first here.
class drive_lister {
public:
    drive_lister(nc_obj& trace, err_rec& err, recorder_use use)
        : list_{trace.list()}, work_{trace_work_of(trace)}, err_{err}, use_{use}
    {
    }

    bool add_trigger(const TraceTrigger& trigger)
    {
        // The trigger is listed even when no test data point lies on its drive; its `point_count`
        // then stays 0. A trigger that is not set counts as success without a drive.
        work_.has_trigger_drive = trigger.isSet() && drive_of(traced_object(list_, trigger.object), for_trigger, 0);
        return work_.has_trigger_drive || !trigger.isSet();
    }

    bool add_points(const TraceConfiguration& config)
    {
        for (u32 index = 0; index < tracePointCount; ++index) {
            if (!add_point(config.points[index], index))
                return false;
        }
        // A trigger alone is not enough: without a single usable test data point the listing
        // fails.
        return any_point_ || fail(err_, Error::traceNoPoint);
    }

private:
    bool add_point(TracePoint point, u32 index)
    {
        const nc_obj* const object = traced_object(list_, point.object);
        // Empty entries are skipped: those without a reference, and those with a valid object but
        // no parameter. A reference that leads to no object goes on to `drive_of`, which reports
        // it with the index of the point.
        if (point.object == nullptr || (object != nullptr && point.par_id == ParId::none))
            return true;
        traced_drive* const drive = drive_of(object, for_point, index);
        if (drive == nullptr)
            return false;
        if (drive->point_count == traceChannelCount)
            return fail(err_, Error::traceTooManyPoints, traceChannelCount);
        // A drive listed for the trigger may get its first point here, so the test is on the
        // number of points and not on whether the drive is new.
        if (drive->point_count == 0)
            drive->first_object = object;
        drive->par_ids[drive->point_count++] = point.par_id;
        any_point_ = true;
        return true;
    }

    // Lists the drive unless it is listed. Null after a failure.
    traced_drive* drive_of(const nc_obj* object, const refusals& refusal, u32 info)
    {
        Error error = refusal.invalid;
        if (object != nullptr) {
            nc_obj& channel_object = object->channel_object();
            // Several axes or points can share one channel object. The search finds the existing
            // entry, so a recorder is taken once per drive channel and its points gather in one
            // entry.
            for (traced_drive& drive : work_.drives()) {
                if (drive.channel_object == &channel_object)
                    return &drive;
            }
            const bool takes = use_ == recorder_use::take;
            error = takes ? take_recorder(channel_object, refusal) : Error::none;
            // The table cannot overflow: each point adds at most one entry and the trigger one
            // more, which makes `tracePointCount + 1`. With `look_only` the entry is not held, so
            // nothing has to be given back.
            if (error == Error::none)
                return &(work_.drive_table[work_.drive_count++] = {.channel_object = &channel_object, .held = takes});
        }
        fail(err_, error, info);
        return nullptr;
    }

    const nc_list& list_;
    mutrc_work& work_;
    err_rec& err_;
    recorder_use use_;
    bool any_point_ = false;
};

DriveTraceConfig recorder_config(const TraceConfiguration& config, const traced_drive& drive, bool watches_trigger)
{
    DriveTraceConfig recorder{
        .recording_time = config.recording_time, .sampling_time = config.sampling_time, .delay = config.delay};
    std::copy_n(drive.par_ids, traceChannelCount, recorder.par_ids);
    // The trigger settings go to the drive that watches for the event. For the other drives an
    // offset of zero or less is added to the delay: delay 100 and offset -20 give 80. A positive
    // offset leaves their delay as it is.
    if (watches_trigger) {
        recorder.trigger_par_id = config.trigger.par_id;
        recorder.trigger_event = config.trigger.event;
        recorder.threshold = config.trigger.threshold;
        recorder.window = config.trigger.window;
    } else if (config.trigger_offset <= 0) {
        recorder.delay += config.trigger_offset;
    }
    return recorder;
}

bool configure_recorders(nc_obj& trace, err_rec& err, const TraceConfiguration& config)
{
    mutrc_work& work = trace_work_of(trace);
    par_init_list& list = trace.list().trace_list;
    for (const traced_drive& drive : work.drives()) {
        list.start();
        // The stop stands ahead of the new configuration in the same list, so a recorder that
        // still runs is stopped first.
        list.write(ParId::traceCommand, recorder_command::stop);
        list_trace_configuration(list, recorder_config(config, drive, &drive == work.trigger_drive()));
        if (!rzt_init_execute(port_of(drive, err), list))
            return false;
    }
    return true;
}

bool send(const traced_drive& drive, err_rec& err, recorder_command command)
{
    return rzt_request(port_of(drive, err), par_write(ParId::traceCommand, command));
}

// Gives the number of drives that have taken theirs.
std::size_t send_start_commands(mutrc_work& work, err_rec& err)
{
    std::size_t started = 0;
    for (const traced_drive& drive : work.drives()) {
        // When the trigger drive waits, it is started by network like the others and gets the
        // trigger bit back through the cyclic requests.
        const bool leads = &drive == work.trigger_drive() && !work.trigger_drive_waits;
        const bool taken =
            send(drive, err, leads ? recorder_command::start_as_trigger : recorder_command::start_by_network);
        note_trace_start(*drive.channel_object);
        // Stopping at the first refusal makes the started drives an unbroken run from the front of
        // the list. `start_recorders` relies on this when it gives up the rest.
        if (!taken)
            break;
        ++started;
    }
    return started;
}

// `request` gets a drive and an error record.
template <typename Request>
bool ask_held_drives(nc_obj& trace, err_rec& err, Request request)
{
    // The first failure goes to `err`, later ones to a record that is dropped. If the second and
    // third of three drives fail, `err` holds the second's failure, and the third is still asked
    // and given up.
    bool all_answered = true;
    err_rec outranked{};
    for (traced_drive& drive : trace_work_of(trace).drives()) {
        if (drive.held && !request(drive, all_answered ? err : outranked)) {
            show_status(drive, traceStatus::off);
            all_answered = false;
        }
    }
    return all_answered;
}

bool read_status(traced_drive& drive, err_rec& err)
{
    u8 status = 0;
    if (!rzt_request(port_of(drive, err), par_read(ParId::traceStatus), mutableBytesOf(status)))
        return false;
    // When the drive reports an inactive status, this also releases its slot, so the next poll
    // passes it by.
    show_status(drive, status);
    return true;
}

// A network initialisation restarts the recorder, and without the trigger drive the others would wait for ever.
bool recording_is_broken(mutrc_work& work)
{
    for (const traced_drive& drive : work.drives()) {
        if (drive.held && drive.channel_object->chan().work.drive_was_reset)
            return true;
    }
    const traced_drive* const trigger = work.trigger_drive();
    // Once the trigger has been passed on, `network` is `none` again, and the trigger drive may
    // end before the others without breaking the recording.
    return trigger != nullptr && !trigger->held && work.network == network_command::pass_trigger_on;
}

void set_bits(std::span<traced_drive> drives, u8 bits)
{
    for (const traced_drive& drive : drives)
        set_trace_bits(*drive.channel_object, bits);
}

// Without a trigger drive the answer is yes at once, so the trigger bit follows in the first call
// after the one that set the start bit.
bool trigger_has_occurred(mutrc_work& work)
{
    const traced_drive* const trigger = work.trigger_drive();
    return trigger == nullptr || (trigger->channel_object->chan().drive_status & status_bit::trace_triggered) != 0;
}

} // namespace

void serve_network_command(mutrc_work& work)
{
    // One step per call: `start` moves on to `pass_trigger_on`, which stays until the trigger has
    // occurred. The start bit therefore goes out in an earlier call than the trigger bit.
    switch (work.network) {
    case network_command::none: break;
    case network_command::clear_bits:
        set_bits(work.drives(), 0);
        work.network = network_command::none;
        break;
    case network_command::start:
        set_bits(work.drives(), trace_bit::start);
        work.network = network_command::pass_trigger_on;
        break;
    case network_command::pass_trigger_on:
        if (!trigger_has_occurred(work))
            break;
        // A trigger drive that does not wait is left out, since it has found the event itself. The
        // start bit is given again together with the trigger bit.
        set_bits(work.trigger_drive_waits ? work.drives() : work.channel_drives(),
                 trace_bit::start | trace_bit::trigger);
        work.network = network_command::none;
        break;
    }
}

bool rzt_cmd_mutrc_init_ncman_config(nc_obj& trace, err_rec& err, const TraceConfiguration& config, recorder_use use)
{
    mutrc_work& work = trace_work_of(trace);
    work.drive_count = 0;
    drive_lister lister{trace, err, use};
    if (!lister.add_trigger(config.trigger) || !lister.add_points(config))
        return false;
    // The listing puts the trigger drive first, but the work area wants it last: T, A, B becomes
    // A, B, T. `trigger_drive()` and `channel_drives()` hold only after this step.
    if (work.has_trigger_drive)
        std::rotate(work.drives().begin(), work.drives().begin() + 1, work.drives().end());
    // With the trigger drive alone there is no other drive to wait with, so a positive offset has
    // no effect on how it is started.
    work.trigger_drive_waits = config.trigger_offset > 0 && !work.channel_drives().empty();
    return true;
}

bool start_recorders(nc_obj& trace, err_rec& err)
{
    mutrc_work& work = trace_work_of(trace);
    const TraceConfiguration config = trace_record_of(trace).config; // the user can change the record meanwhile
    std::size_t started = 0;
    if (rzt_cmd_mutrc_init_ncman_config(trace, err, config, recorder_use::take)) {
        // Asks the NC task to take back bits left from an earlier recording before the recorders
        // get their new configuration and start commands.
        publish(work.network, network_command::clear_bits);
        if (configure_recorders(trace, err, config))
            started = send_start_commands(work, err);
    }
    // Drives that were taken but not started go back. With three drives and a refusal by the
    // second, `started` is 1 and the last two are given up.
    give_up(work.drives().subspan(started));

    const critical_section guard{trace.list().cs_glvar};
    // The test for zero matters when listing fails before any drive is entered: 0 started of 0
    // listed would otherwise count as complete.
    const bool complete = started != 0 && started == work.drive_count;
    work.network = complete ? network_command::start : network_command::none;
    // After a partial start polling is on although the call fails, because the recorders that run
    // must be followed until they end. `broken` marks them for stopping.
    work.polling = started != 0;
    work.broken = !complete;
    return complete;
}

bool stop_recorders(nc_obj& trace, err_rec& err)
{
    // A successful stop leaves the drive held. It is released when a later poll reads that the
    // recorder has ended.
    return ask_held_drives(trace, err, [](const traced_drive& drive, err_rec& drive_err) {
        return send(drive, drive_err, recorder_command::stop);
    });
}

bool poll_recorders(nc_obj& trace, err_rec& err)
{
    mutrc_work& work = trace_work_of(trace);
    {
        // This check comes before the reading, because reading an ended recorder clears `held`,
        // after which a reset of that drive no longer counts. `broken` stays set until the next
        // start.
        const critical_section guard{trace.list().cs_glvar};
        work.broken = work.broken || recording_is_broken(work);
    }
    const bool all_answered = ask_held_drives(trace, err, read_status);

    // The trace shows the highest status of its drives, so one recorder that is still active keeps
    // the whole trace active and polled. Drives given up count as off.
    u8 highest = traceStatus::off;
    for (const traced_drive& drive : work.drives())
        highest = std::max(highest, drive.status);

    const critical_section guard{trace.list().cs_glvar};
    trace_record_of(trace).status = highest;
    work.polling = traceStatus::isActive(highest);
    // With no recorder left active, a command still pending for the NC task has nothing to act on.
    if (!work.polling)
        work.network = network_command::none;
    return all_answered;
}

drive_port port_of(const traced_drive& drive, err_rec& err)
{
    const nc_obj& object = *drive.channel_object;
    return {object.mod(), err, static_cast<u8>(object.channel), ncMODULE};
}

} // namespace vrd7::man
