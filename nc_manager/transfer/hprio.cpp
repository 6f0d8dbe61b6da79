/*
 * Passes the work of an axis through its channel object's single slot. A request only sets a flag;
 * `take_next_work` turns it into a job once the slot can be had, and `step_hprio_work` posts that
 * job to the idle task, through the FIFO or, for an upload, as a message of its own. The `step` of
 * the command says whose turn it is: the idle task publishes `finished`, and the next step shows
 * the outcome and releases the slot. A parallel cam transfer is advanced by `step_hprio_work`
 * itself instead of being posted.
 */
#include "nc_manager/transfer/hprio.h"

#include "nc_manager/commands/queue.h"
#include "nc_manager/commands/setup_run.h"
#include "nc_manager/errors/error_records.h"
#include "nc_manager/objects/critical_section.h"
#include "nc_manager/transfer/channel_object.h"
#include "nc_manager/transfer/parallel_cam.h"
#include "nc_manager/transfer/setup_tables.h"
#include "nc_manager/transfer/transfers.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

// What can wait for the slot, in the order in which it gets it.
struct waiting_work {
    u16 flag;
    command_state state;
    bool of_virtual_axis;

    // The axis has the same channel number as the channel object, so a waiting flag is enough to
    // find out who asked.
    nc_obj& requester(const nc_obj& object) const
    {
        return of_virtual_axis ? object.mod().virtual_axis(object.channel) : object.mod().real_axis(object.channel);
    }
};

// Each search begins at the top, so a real axis that asks again goes before a setup save that has
// waited longer.
constexpr waiting_work kinds_of_work[] = {
    {channel_flag::axis_transfer, command_state::transfer, false},
    {channel_flag::virtual_axis_transfer, command_state::transfer, true},
    {channel_flag::setup_save, command_state::setup_save, false},
};

transfer_job& job_of(const nc_obj& object)
{
    return object.chan().work.job;
}

void take_next_work(nc_obj& object)
{
    channel_object_state& work = object.chan().work;
    for (const waiting_work& kind : kinds_of_work) {
        if (work.has(kind.flag) && take_slot(object.hprio, kind.state)) {
            // Cleared only once the slot is taken; until then the flag is all that remembers the
            // request.
            work.clear(kind.flag);
            // Replaces the whole job, so that neither result nor error of the one before is taken
            // for the outcome of this one.
            work.job = {.requester = &kind.requester(object)};
            object.hprio.queued = true;
        }
    }
}

// Asking twice before the slot is free leaves one piece of work, as both requests set the same
// flag.
void request_work(nc_obj& axis, u16 flag)
{
    axis.chan().work.set(flag);
    take_next_work(axis.channel_object());
}

bool runs_parallel_transfer(const nc_obj& object)
{
    return object.hprio.queued && object.hprio.state == command_state::transfer &&
           job_of(object).xfer().parallel_allowed != 0;
}

bool is_upload(const nc_obj& object)
{
    const TransferKind kind = job_of(object).xfer().kind;
    return object.hprio.state == command_state::transfer &&
           (kind == TransferKind::upload || kind == TransferKind::read);
}

// The message goes first, so that a failure leaves nothing behind in the FIFO. The idle task cannot look there before
// the caller has left `cs_glvar`.
bool enter_into_fifo(nc_obj& object, err_rec& err)
{
    nc_list& list = object.list();
    if (list.hprio_fifo.full)
        return fail(err, Error::hprioFifoFull, 1);
    // One message serves all entries, because `rzt_hprio_command_execute` empties the FIFO.
    // Another is posted only after the idle task has cleared the flag.
    if (!list.hprio_message_posted && !post_channel_message(object, idle_code::hprio_fifo, err))
        return false;
    list.hprio_message_posted = true;
    return list.hprio_fifo.push(channel_message(object, idle_code::hprio_fifo));
}

void transfer_hprio_mod_cmd_to_nc_idle_task(nc_obj& object)
{
    err_rec& err = job_of(object).err;
    // Must precede the message: the idle task may publish `finished` as soon as it has that, and a
    // later `posted` would overwrite it.
    publish(object.hprio.step, idle_step::posted);
    if (!(is_upload(object) ? post_channel_message(object, idle_code::hprio_command, err)
                            : enter_into_fifo(object, err)))
        publish(object.hprio.step, idle_step::finished);
}

void show_outcome(datblock_axstruct& record, const std::optional<transfer_result>& result)
{
    if (result) {
        record.length = result->length;
        record.ident = result->ident;
        record.data_address = const_cast<u8*>(result->data);
    }
    // Written last, so that a caller who sees `done` finds length, ident and address already in
    // place. After a failure they keep their old values.
    publish(result ? record.done : record.error, 1);
}

void show_outcome(datbl_user& record, const std::optional<transfer_result>& result)
{
    if (result) {
        record.sent_length = result->length;
        record.ident = result->ident;
    }
    publish(result ? record.done : record.error, 1);
}

void end_transfer(xfer_req& xfer, const std::optional<transfer_result>& result)
{
    // Only a failure ends the sequence here; after a success `sequence_busy` is left as it is.
    if (!result && xfer.init_par_id != ParId::none)
        xfer.sequence_busy = 0;
    if (datblock_axstruct* const block = data_block_of(xfer))
        show_outcome(*block, result);
    else if (auto* const record = xfer.user_record.as<datbl_user>())
        show_outcome(*record, result);
    // Comes last, because the request's records are still needed above, and a free request may be
    // filled anew.
    publish(xfer.kind, TransferKind::free);
}

// The one place where a caller learns how its request has ended.
void end_job(const transfer_job& job, command_state state)
{
    // The error record comes before the outcome, so that it is there when the caller sees the
    // error.
    if (job.err.number != Error::none)
        write_err_rec(job.axis(), job.err);
    if (state == command_state::transfer)
        end_transfer(job.xfer(), job.result);
    else
        end_setup_save(job.axis(), job.result ? std::optional{job.result->ident} : std::nullopt);
}

void carry_out_transfer(transfer_job& job)
{
    switch (job.xfer().kind) {
    case TransferKind::download: rzt_cmd_dat_block_download(job); break;
    case TransferKind::xmlDownload: rzt_cmd_xml_vrd_par_download(job); break;
    case TransferKind::xmlUpload: rzt_cmd_xml_vrd_par_upload(job); break;
    case TransferKind::upload:
    case TransferKind::read: rzt_cmd_dat_block_upload(job); break;
    case TransferKind::free: break;
    }
}

void carry_out(nc_obj& object)
{
    if (object.hprio.state == command_state::transfer)
        carry_out_transfer(job_of(object));
    else
        rzt_save_setup_parameters(job_of(object));
    // The NC task may end the job and reuse the slot from here on, so result and error must be
    // complete.
    publish(object.hprio.step, idle_step::finished);
}

nc_obj* next_in_fifo(nc_list& list)
{
    // Held for the removal alone, not while the work is carried out, so the NC task can enter more
    // work during a long transfer.
    const critical_section guard{list.cs_glvar};
    const auto element = list.hprio_fifo.pop();
    return element ? element->second.as<nc_obj>() : nullptr;
}

} // namespace

void request_transfer(nc_obj& axis)
{
    request_work(axis, axis.is_real_axis() ? channel_flag::axis_transfer : channel_flag::virtual_axis_transfer);
}

void request_setup_save(nc_obj& axis)
{
    request_work(axis, channel_flag::setup_save);
}

// The finished job is ended before the next is taken, so one call can free the slot, fill it again
// and post the new work.
void step_hprio_work(nc_obj& channel_object)
{
    nc_command& command = channel_object.hprio;
    if (runs_parallel_transfer(channel_object) && transfer_cam_parallel(job_of(channel_object)))
        command.step = idle_step::finished;
    if (command.queued && observe(command.step) == idle_step::finished) {
        end_job(job_of(channel_object), command.state);
        release_slot(command);
    }
    take_next_work(channel_object);
    // Asked again, since `take_next_work` may just have put a different job into the slot.
    if (command.queued && observe(command.step) == idle_step::not_posted && !runs_parallel_transfer(channel_object))
        transfer_hprio_mod_cmd_to_nc_idle_task(channel_object);
}

void drop_waiting_hprio_work(nc_obj& channel_object)
{
    channel_object_state& work = channel_object.chan().work;
    for (const waiting_work& kind : kinds_of_work) {
        if (work.has(kind.flag))
            end_job({.requester = &kind.requester(channel_object)}, kind.state);
        work.clear(kind.flag);
    }
}

void rzt_hprio_command_execute(nc_list& list, nc_mod* mod)
{
    if (mod == nullptr) {
        const critical_section guard{list.cs_glvar};
        // Cleared before the FIFO is emptied. If it were cleared afterwards, an entry made after
        // the last look could find the flag still set, post no message and be left lying.
        list.hprio_message_posted = false;
    }
    for (;;) {
        if (mod != nullptr)
            wait_for_parallel_cam_transfers(*mod);
        nc_obj* const object = next_in_fifo(list);
        if (object == nullptr)
            return;
        carry_out(*object);
    }
}

void rzt_hprio_command_not_in_fifo_execute(nc_obj& channel_object)
{
    carry_out(channel_object);
}

} // namespace vrd7::man
