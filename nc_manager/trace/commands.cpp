/*
 * Carries a trace object's command through two tasks. The NC task posts it to the idle task, which
 * does the slow work, publishes the step as finished and leaves error and result behind; a later
 * NC cycle evaluates them and frees the slot. While recorders are polled, the NC task also queues
 * stops and status polls in the same slot. What the tasks share is guarded by `cs_glvar` or handed
 * over through the command's step.
 */
#include "nc_manager/trace/commands.h"

#include "nc_manager/commands/queue.h"
#include "nc_manager/errors/error_records.h"
#include "nc_manager/objects/critical_section.h"
#include "nc_manager/storage/failure.h"
#include "nc_manager/trace/data_objects.h"
#include "nc_manager/trace/objects.h"
#include "nc_manager/trace/recorders.h"
#include "shared/hand_over.h"

#include <utility>

namespace vrd7::man {
namespace {

// In the NC task, under `cs_glvar`.

u32 poll_interval(const nc_list& list)
{
    // In NC cycles, for half a second: with 50 cycles in 100 ms it is 250. The list must have at
    // least one module.
    return 5 * list.modules().front().timing.cycles_in_100ms;
}

// Asked after the start and after every poll, so that a stop is made good which could not be sent, or which came before
// the recorders had started.
void plan_stop(nc_obj& trace)
{
    mutrc_work& work = trace_work_of(trace);
    work.stop_due = work.polling && (work.broken || trace.list().mutrc.stopping);
}

void complete_start(nc_obj& trace)
{
    mutrc_work& work = trace_work_of(trace);
    work.poll_countdown = poll_interval(trace.list());
    // With no recorder to poll, no later poll would end the trace, so its status is set here.
    if (!work.polling)
        trace_record_of(trace).status = traceStatus::off;
    // The drives that did not start still hold the data of an older trace.
    if ((!work.polling || work.broken) && std::exchange(trace.list().mutrc.upload_at_end, false))
        work.result = data_object_result::error;
}

// Taking the result also clears it, so each is shown once and a command without one leaves the
// record alone.
void show_result(TraceDataObject& shown, mutrc_work& work)
{
    const data_object_result result = std::exchange(work.result, data_object_result::none);
    if (result == data_object_result::none)
        return;
    const bool done = result == data_object_result::done;
    shown.ident = done ? work.ident : 0;
    (done ? shown.error : shown.done) = 0;
    // Published last, so that whoever sees the flag finds the ident and the other flag already up
    // to date.
    publish(done ? shown.done : shown.error, 1);
}

void end_active_trace(nc_list& list)
{
    if (list.mutrc.active == active_trace::diagnostics)
        trace_record_of(list.trace_object()).status = traceStatus::off;
    list.mutrc.active = active_trace::none;
    // A stop request that stayed set would make plan_stop end the next trace right after its
    // start.
    list.mutrc.stopping = false;
}

void complete_command(nc_obj& trace)
{
    nc_command& command = trace.cmd;
    mutrc_work& work = trace_work_of(trace);
    if (command.idle_err.number != Error::none)
        write_err_rec(trace, command.idle_err);
    if (command.state == command_state::trace_start)
        complete_start(trace);
    if (command.state == command_state::trace_start || command.state == command_state::trace_status)
        plan_stop(trace);
    // A stop alone doesn't end the trace while its recorders are still polled; the poll that finds
    // them finished does. The comparison keeps a command of the other trace object from ending
    // this one's trace.
    if (!work.polling && trace.list().mutrc.active == identity_of(trace))
        end_active_trace(trace.list());
    show_result(trace_record_of(trace).data_object, work);
    // Comes last, since the slot's error and state are needed up to here.
    release_slot(command);
}

// One step per call. While the message is posted but not yet served, neither branch applies and
// the command just waits.
void step_command(nc_obj& trace)
{
    nc_command& command = trace.cmd;
    const u8 step = observe(command.step);
    if (step == idle_step::finished) {
        complete_command(trace);
    } else if (step == idle_step::not_posted) {
        // Set before the message goes out: the idle task could otherwise finish first, and its
        // `finished` would be overwritten, leaving the command stuck.
        publish(command.step, idle_step::posted);
        const kx::Status status = post_idle_message(trace.list(), {idle_code::multi_axis_trace_command, &trace});
        if (status != kx::ok) {
            fail(command.idle_err, Error::idleMessageFailed, status);
            // No message is on its way, so the step is finished here, and the next cycle reports
            // the error and frees the slot.
            publish(command.step, idle_step::finished);
        }
    }
}

void queue_stop_and_polls(nc_obj& trace)
{
    mutrc_work& work = trace_work_of(trace);
    // Tried before the poll, so that a stop gets the slot first. It stays due until it has been
    // queued.
    if (work.stop_due && queue_own_command(trace.cmd, command_state::trace_stop))
        work.stop_due = false;
    if (work.poll_countdown != 0)
        --work.poll_countdown;
    // If the command can't be queued, the countdown stays at 0 and the next cycle tries again.
    if (work.poll_countdown == 0 && queue_own_command(trace.cmd, command_state::trace_status))
        work.poll_countdown = poll_interval(trace.list());
}

// Asked for both trace objects in every NC cycle, apart from the work itself, so that an idle trace costs no call.
bool has_trace_work(const nc_obj& trace)
{
    return observe(trace.cmd.queued) || observe(trace_work_of(trace).polling);
}

void mutrc_obj_command_execute(nc_obj& trace)
{
    mutrc_work& work = trace_work_of(trace);
    const critical_section guard{trace.list().cs_glvar};
    serve_network_command(work);
    if (trace.cmd.queued)
        step_command(trace);
    if (work.polling)
        queue_stop_and_polls(trace);
}

// In the idle task.

void leave_result(nc_obj& trace, std::optional<u32> ident)
{
    mutrc_work& work = trace_work_of(trace);
    work.result = ident ? data_object_result::done : data_object_result::error;
    work.ident = ident.value_or(0);
}

// Either trace object stops whichever trace is active.
void stop(nc_list& list, err_rec& err)
{
    if (nc_obj* const active = active_trace_object(list))
        stop_recorders(*active, err);
}

bool upload_is_due(nc_obj& trace)
{
    const critical_section guard{trace.list().cs_glvar};
    // The request is cleared only when polling has ended, so it survives the polls before that and
    // leads to one upload.
    return !trace_work_of(trace).polling && std::exchange(trace.list().mutrc.upload_at_end, false);
}

void poll(nc_obj& trace, err_rec& err)
{
    // This may end the polling, in which case the upload follows within the same command. If a
    // recorder hasn't answered, nothing is uploaded and the result is an error.
    const bool all_answered = poll_recorders(trace, err);
    if (upload_is_due(trace))
        leave_result(trace, all_answered ? rzt_cmd_mutrc_upload(trace, err) : std::nullopt);
}

std::optional<u32> save_data(nc_obj& trace, err_rec& err)
{
    const TraceConfiguration config = trace_record_of(trace).config;
    // Must come before the upload, which goes by the drives listed in the work area.
    if (!rzt_cmd_mutrc_init_ncman_config(trace, err, config, recorder_use::look_only))
        return std::nullopt;
    return rzt_cmd_mutrc_upload(trace, err);
}

} // namespace

void mutrc_command_execute(nc_list& list)
{
    if (nc_obj& trace = list.trace_object(); has_trace_work(trace)) [[unlikely]]
        mutrc_obj_command_execute(trace);
    // The pointer is read once, so that the test and the call use the same object.
    if (nc_obj* const second = observe(list.mutrc.diagnostics_object); second != nullptr && has_trace_work(*second))
        [[unlikely]]
        mutrc_obj_command_execute(*second);
}

void rzt_mutrc_command_execute(nc_obj& trace)
{
    err_rec& err = trace.cmd.idle_err;
    switch (trace.cmd.state) {
    case command_state::trace_start: start_recorders(trace, err); break;
    case command_state::trace_stop: stop(trace.list(), err); break;
    case command_state::trace_status: poll(trace, err); break;
    case command_state::trace_save_data: leave_result(trace, save_data(trace, err)); break;
    case command_state::trace_load_config: leave_result(trace, rzt_cmd_mutrc_mtc_load(trace, err)); break;
    case command_state::trace_save_config: leave_result(trace, rzt_cmd_mutrc_mtc_save(trace, err)); break;
    default: fail(err, Error{trace.cmd.value}); break;
    }
    // Reached after a failure too, since the NC task frees the slot only once it sees this step.
    // Error and result must be in place before it.
    publish(trace.cmd.step, idle_step::finished);
}

} // namespace vrd7::man
