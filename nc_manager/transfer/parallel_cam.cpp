/*
 * Downloads cam data over the acyclic channel in short steps, so that the transfers of several
 * drives can overlap. The state is in the `xfer_req`: `parallel_step` says what comes next, `next`
 * and `remaining` how much is left. `transfer_cam_parallel` starts and releases each transfer; in
 * between it makes the steps itself, except for Powerlink drives, whose steps are made in rounds
 * over all drives by a task of their own or by `transfer_cam_parallel_control`. Counts of the
 * running transfers tell the rounds whether there is work, and let the idle task wait for its end.
 */
#include "nc_manager/transfer/parallel_cam.h"

#include "nc_manager/channels/acyclic.h"
#include "nc_manager/startup/logbook.h"
#include "nc_manager/storage/failure.h"
#include "nc_manager/tasks/idle_only.h"
#include "nc_manager/tasks/install.h"
#include "nc_manager/tasks/profiler.h"
#include "nc_manager/transfer/block_writes.h"
#include "nc_manager/transfer/callers_data.h"
#include "nc_manager/transfer/framed_download.h"
#include "shared/hand_over.h"
#include "shared/text.h"

namespace vrd7::man {
namespace {

using wake_up_message = u32;
constexpr u32 fifo_size = 10 * sizeof(wake_up_message);

// The step says whose turn it is, so it is written last.
enum class cam_step : u8 { start = 0, send_first = 1, send_next = 3, await_answer = 7, await_last = 8, ended = 13 };

cam_step step_of(const xfer_req& xfer)
{
    return cam_step{observe(xfer.parallel_step)};
}

// Relies on the numeric order of the steps. `await_last` lies outside the range, so the last
// answer is fetched by `transfer_cam_parallel` and not by a round.
bool is_left_to_rounds(const xfer_req& xfer)
{
    const cam_step step = step_of(xfer);
    return step >= cam_step::send_first && step <= cam_step::await_answer && xfer.parallel_counted != 0;
}

// Reading and writing the count are separate. Only `start` and `release` call this, both from
// `transfer_cam_parallel`; the rounds merely read the counts.
void count_running(const transfer_job& job, int change)
{
    const auto add = [change](u16& count) { publish(count, static_cast<u16>(count + change)); };
    nc_mod& mod = job.axis().mod();
    add(mod.parallel_cam_count);
    if (mod.on_powerlink())
        add(job.list().parallel_cam.powerlink_count);
}

bool find_profile(transfer_job& job, Bytes& profile)
{
    // `suits_parallel_transfer` lets a missing record through, so it is here that it becomes an
    // error.
    const datbl_user* record = job.user_record();
    if (record == nullptr)
        return fail(job.err, Error::dataBlockRecordZero);
    if (record->index == 0)
        return fail(job.err, Error::dataBlockIndexZero);
    if (!textOf(record->name).empty())
        return fail(job.err, Error::dataBlockNameNotAllowed);
    return find_callers_memory(job.err, *record, profile);
}

cam_step start(transfer_job& job)
{
    // Counted before anything can fail, because `release` counts down in every case, including
    // that of a profile which is not found.
    count_running(job, 1);
    Bytes profile;
    if (!find_profile(job, profile))
        return cam_step::ended;
    xfer_req& xfer = job.xfer();
    xfer.next = profile.data();
    xfer.remaining = static_cast<u32>(profile.size());
    xfer.parallel_counted = job.axis().mod().on_powerlink();
    return cam_step::send_first;
}

void release(transfer_job& job)
{
    xfer_req& xfer = job.xfer();
    // Back to `start`, or the next transfer of this axis would be taken for one that has already
    // ended.
    publish(xfer.parallel_step, raw(cam_step::start));
    xfer.parallel_counted = 0;
    xfer.parallel_allowed = 0;
    // Comes last: once the count is zero, the idle task stops waiting for this transfer.
    count_running(job, -1);
}

Bytes take_data(xfer_req& xfer, u32 room)
{
    // Takes what is left if that is less than the room, and moves the request on by as much.
    const Bytes data{xfer.next.get(), xfer.remaining < room ? xfer.remaining : room};
    xfer.next = data.data() + data.size();
    xfer.remaining -= static_cast<u32>(data.size());
    return data;
}

bool send_first(transfer_job& job)
{
    xfer_req& xfer = job.xfer();
    u8 frame[acyc_data_size]{};
    // Must be made before `take_data` lowers `remaining`, since the header states the length of
    // the whole profile.
    const framed_header header{job.user_record()->index, xfer.remaining};
    // The frame goes out in full size; behind a short profile it holds zeros.
    ByteWriter{frame}.append(header.bytes).append(take_data(xfer, sizeof frame - sizeof header));
    par_request request = par_segment(frame, acyc_data_size, false);
    request.par_id = ParId::camIndexAndData;
    return nc_net_AcycMultiRequ(job.port(), request);
}

bool send_next(transfer_job& job)
{
    // Taken first, so that `remaining` is already zero below when this is the last segment.
    const Bytes data = take_data(job.xfer(), acyc_data_size);
    return nc_net_AcycMultiRequ(job.port(), par_segment(data, acyc_data_size, job.xfer().remaining == 0));
}

// The drive's acyclic channel stays locked until the answer is in.
cam_step send(transfer_job& job, cam_step step)
{
    nc_mod& mod = job.axis().mod();
    if (!acyc_try_lock(mod))
        return step;
    if (!(step == cam_step::send_first ? send_first(job) : send_next(job))) {
        // No answer will come for a request that failed, so `poll` would not get to unlock the
        // channel.
        acyc_unlock(mod);
        return cam_step::ended;
    }
    if (job.xfer().remaining != 0)
        return cam_step::await_answer;
    mark(job.list(), profiler_mark::cam_last_request);
    return cam_step::await_last;
}

cam_step poll(transfer_job& job, cam_step step)
{
    mark(job.list(), profiler_mark::cam_poll);
    const drive_port port = job.port();
    const trip answer = nc_net_AcycMultiResp(port);
    if (answer == trip::waiting)
        return step;
    // Given back before the answer is judged, so it is free after a failure too. The next segment
    // has to lock it again.
    acyc_unlock(port.mod);
    if (!may_go_on(port, answer == trip::done))
        return cam_step::ended;
    if (step == cam_step::await_answer)
        return send(job, cam_step::send_next);
    // The only place that sets a result; every other way to `ended` thus counts as a failure.
    job.result = transfer_result{job.user_record()->length};
    return cam_step::ended;
}

void transfer_cam_parallel_data_transfer(transfer_job& job)
{
    xfer_req& xfer = job.xfer();
    const cam_step step = step_of(xfer);
    const bool sends = step == cam_step::send_first || step == cam_step::send_next;
    publish(xfer.parallel_step, raw(sends ? send(job, step) : poll(job, step)));
}

void make_round(nc_list& list, profiler_mark begin, profiler_mark end)
{
    mark(list, begin);
    for (const nc_mod& mod : list.modules()) {
        if (observe(mod.parallel_cam_count) == 0)
            continue;
        for (nc_obj& axis : mod.axes()) {
            if (is_left_to_rounds(axis.cfg().xfer))
                transfer_cam_parallel_data_transfer(axis.chan().work.job);
        }
    }
    mark(list, end);
}

[[noreturn]] void CamTransfer_Task(void* argument)
{
    nc_list& list = *static_cast<nc_list*>(argument);
    for (;;) {
        wake_up_message message = 0;
        if (RtkReadFifo(list.parallel_cam.fifo, &message, sizeof message, kx::waitForever) == kx::ok)
            make_round(list, profiler_mark::cam_task_round_begin, profiler_mark::cam_task_round_end);
        else
            RtkSleepTaskUsec(kx::tickMicroseconds);
        // Cleared after the round, so that no further wake-ups pile up in the FIFO while a round
        // is being made.
        publish(list.parallel_cam.woken, false);
    }
}

void wake_task(nc_list& list)
{
    parallel_cam_state& state = list.parallel_cam;
    mark(list, profiler_mark::cam_wake_up_begin);
    if (observe(state.woken)) {
        mark(list, profiler_mark::cam_task_still_awake);
    } else {
        // Set before the message is written: the task may make its round at once and clear it, and
        // setting it afterwards would block all later wake-ups.
        publish(state.woken, true);
        const wake_up_message message = 0;
        if (RtkWriteFifo(state.fifo, &message, sizeof message) != kx::ok)
            publish(state.woken, false);
    }
    mark(list, profiler_mark::cam_wake_up_end);
}

bool CamTransfer_TaskInstall(nc_list& list)
{
    const u8 configured = list.cfg.header->cam_transfer_task_class;
    const std::optional<kx::Priority> priority =
        cyclic_priority_of(list.os_fn, configured != 0 ? configured : list.nc_tc);
    if (!priority)
        return false;
    // The FIFO has to exist before the task, which begins by reading from it.
    if (const kx::Status status = RtkCreateFifo("Vrd7CamTrfFifo", fifo_size, 0, &list.parallel_cam.fifo);
        status != kx::ok) {
        log_error(status, "CreateFifo Vrd7CamTrfFifo");
        return false;
    }
    return create_kernel_task(list.parallel_cam.task, *priority - 1, CamTransfer_Task, &list);
}

bool has_powerlink_drive(const nc_list& list)
{
    for (const nc_mod& mod : list.modules()) {
        if (mod.on_powerlink())
            return true;
    }
    return false;
}

} // namespace

// False only if the installation failed. Where parallel transfer is not wanted, not needed or not
// possible the answer is true, and `switched_on` is not set.
bool set_up_parallel_cam_transfer(nc_list& list)
{
    if (list.cfg.header->parallel_cam_transfer == 0 || !has_powerlink_drive(list))
        return true;
    if (!list.sios_avail) {
        log_information(manager_info, "Parallel transfer of CAM data not possible");
        return true;
    }
    parallel_cam_state& state = list.parallel_cam;
    copyText(state.task.name, "Vrd7CamTrfTsk");
    state.switched_on = log_installation(state.task, CamTransfer_TaskInstall(list));
    return state.switched_on;
}

bool suits_parallel_transfer(nc_obj& axis)
{
    const xfer_req& xfer = axis.cfg().xfer;
    const auto* record = xfer.user_record.as<const datbl_user>();
    return xfer.kind == TransferKind::download && xfer.par_id == ParId::camData &&
           (record == nullptr || textOf(record->name).empty()) &&
           (!axis.mod().on_powerlink() || axis.list().parallel_cam.switched_on);
}

bool transfer_cam_parallel(transfer_job& job)
{
    xfer_req& xfer = job.xfer();
    // `start` has filled in `next`, `remaining` and `parallel_counted` by the time the step is
    // published. From then on a round in another task may take the transfer over.
    if (step_of(xfer) == cam_step::start)
        publish(xfer.parallel_step, raw(start(job)));
    if (is_left_to_rounds(xfer))
        return false;
    if (step_of(xfer) != cam_step::ended)
        transfer_cam_parallel_data_transfer(job);
    // Read again, as the step just made may have ended the transfer; it is then released in the
    // same call.
    if (step_of(xfer) != cam_step::ended)
        return false;
    release(job);
    return true;
}

void transfer_cam_parallel_control(nc_list& list)
{
    if (observe(list.parallel_cam.powerlink_count) == 0)
        return;
    // Without a task of its own the round is made right here, in the caller's time.
    if (list.parallel_cam.has_task())
        wake_task(list);
    else
        make_round(list, profiler_mark::cam_round_begin, profiler_mark::cam_round_end);
}

void wait_for_parallel_cam_transfers(const nc_mod& mod)
{
    expect_idle_task(*mod.list, __func__);
    // A Powerlink drive waits for the transfers of all Powerlink drives, any other only for its
    // own. It is a reference, so that the loop sees the count change.
    const u16& running = mod.on_powerlink() ? mod.list->parallel_cam.powerlink_count : mod.parallel_cam_count;
    while (observe(running) != 0)
        RtkSleepTaskUsec(0);
}

} // namespace vrd7::man
