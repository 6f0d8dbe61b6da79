/*
 * Works the trace commands of a channel object in two tasks that share one command slot. The NC
 * task posts a queued command, rzt_command_execute carries it out in the idle task and marks it
 * finished, and the NC task then records the error and releases the slot. Flags queue the
 * follow-up commands: a start brings status polls, and each uploaded block brings the next one.
 * Trace data reaches the caller through two buffers filled in turn, and a buffer is filled again
 * only once its state is free and its abort mark is cleared.
 */
#include "nc_manager/transfer/drive_trace.h"

#include "nc_manager/channels/acyclic.h"
#include "nc_manager/commands/queue.h"
#include "nc_manager/errors/error_records.h"
#include "nc_manager/objects/critical_section.h"
#include "nc_manager/storage/failure.h"
#include "nc_manager/transfer/channel_object.h"
#include "nc_manager/transfer/hprio.h"
#include "shared/actions.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

channel_object_state& work_of(const nc_obj& object)
{
    return object.chan().work;
}

trc_upl_block& block_to_fill(const trc_upl_buf& buffers)
{
    // The index flips between 0 and 1 with each block handed over.
    return *buffers.buffers[buffers.index & 1].get();
}

// In the NC task.

void fail_upload(trc_upl_status& status, Error number)
{
    // The error is stored before the upload is shown as ended, so a caller who sees it inactive
    // also finds the reason.
    status.error = number;
    publish(status.active, 0);
}

void abort_upload(const channel_object_state& work, Error number)
{
    fail_upload(*work.upload_status, number);
    trc_upl_block& block = block_to_fill(*work.upload_buffers);
    // The block is marked free as it holds no data, but its abort mark keeps
    // upload_when_buffer_is_free from filling it until that mark is cleared.
    block.state = trc_upl_block::State::free;
    publish(block.aborted, trc_upl_block::abortedMark);
}

void show_failure(nc_obj& object, Error number)
{
    // The slot still names the command here. A failed stop or status poll has no place of its own
    // to show, so it ends up in the error record alone.
    switch (object.cmd.state) {
    case command_state::trace_start: publish(object.channel_record().trace_status, traceStatus::off); break;
    case command_state::trace_upload: fail_upload(*work_of(object).upload_status, number); break;
    case command_state::trace_data_upload: abort_upload(work_of(object), number); break;
    default: break;
    }
}

void complete_command(nc_obj& object)
{
    const err_rec& err = object.cmd.idle_err;
    // Errors and success are judged apart: a write answered with a warning leaves a number here
    // though the command succeeded, and is then recorded without being shown as a failure.
    if (err.number != Error::none)
        write_err_rec(object, err);
    if (!work_of(object).trace_command_succeeded)
        show_failure(object, err.number);
    // Released last, since the steps above still read the error and the state from the slot.
    release_slot(object.cmd);
}

void poll_when_due(nc_obj& object)
{
    u32& countdown = work_of(object).poll_countdown;
    if (countdown != 0)
        --countdown;
    // With 50 cycles in 100 ms the poll is queued in the 50th cycle after the countdown was set.
    // If the slot is taken, the countdown stays at 0 and the poll is tried again in the next
    // cycle.
    if (countdown == 0 && object.mod().net.init && queue_own_command(object.cmd, command_state::trace_status))
        countdown = object.mod().timing.cycles_in_100ms;
}

void upload_when_buffer_is_free(nc_obj& object)
{
    channel_object_state& work = work_of(object);
    const trc_upl_block& block = block_to_fill(*work.upload_buffers);
    if (observe(block.state) != trc_upl_block::State::free || observe(block.aborted) != 0)
        return;
    // Without an initialised network the upload is given up and the flag cleared. If merely the
    // slot is taken, the early return keeps the flag, so the block is tried again in the next
    // cycle.
    if (!object.mod().net.init)
        abort_upload(work, Error::cyclicDataTimeout);
    else if (!queue_own_command(object.cmd, command_state::trace_data_upload))
        return;
    work.clear(channel_flag::upload_trace_block);
}

// In the idle task.

void change_flags(nc_obj& object, void (channel_object_state::*change)(u16), u16 flag)
{
    // Both tasks change the flags, and an unlocked change here could undo one made by the NC task.
    const critical_section guard{object.list().cs_glvar};
    (work_of(object).*change)(flag);
}

void list_source(par_init_list& list, const TraceAddress& memory, ParId address_id, ParId par_id, ParId source_id)
{
    // A memory address needs its data type written first; a ParID stands alone, under the source's
    // own ParID.
    if (memory.isSet()) {
        list.write(ParId::traceDataType, memory.data_type);
        list.write(address_id, memory.address);
    } else {
        list.write(source_id, par_id);
    }
}

void list_channels(par_init_list& list, const DriveTraceConfig& config)
{
    // Used channels are packed together: if 0 and 2 are configured, the drive gets them as 0 and
    // 1. The first index left over, here 2, is then written with no source.
    u16 used = 0;
    for (unsigned i = 0; i < traceChannelCount; ++i) {
        if (!config.addresses[i].isSet() && config.par_ids[i] == ParId::none)
            continue;
        list.write(ParId::traceChannelIndex, used++);
        list_source(list, config.addresses[i], ParId::traceChannelAddress, config.par_ids[i],
                    ParId::traceChannelSource);
    }
    if (used < traceChannelCount) {
        list.write(ParId::traceChannelIndex, used);
        list.write(ParId::traceChannelSource, ParId::none);
    }
}

bool rzt_cmd_trace_start(nc_obj& object, const drive_port& port)
{
    par_init_list& list = object.list().trace_list;
    list.start();
    list_trace_configuration(list, object.channel_record().trace);
    list.write(ParId::traceCommand, ncSTART);

    // The idle task leaves the cyclic request alone; the flag asks the NC task to clear both trace
    // bits.
    change_flags(object, &channel_object_state::set, channel_flag::clear_trace_bits);
    if (!rzt_init_execute(port, list))
        return false;

    // One lock covers the countdown and the flag, so the NC task cannot start polling with an old
    // countdown. The first poll comes a full 100 ms after the start.
    const critical_section guard{object.list().cs_glvar};
    work_of(object).poll_countdown = object.mod().timing.cycles_in_100ms;
    work_of(object).set(channel_flag::poll_trace);
    note_trace_start(object);
    return true;
}

bool rzt_cmd_write(const drive_port& port, u16 command)
{
    return rzt_request(port, par_write(ParId::traceCommand, command));
}

bool rzt_cmd_read(nc_obj& object, const drive_port& port)
{
    u8 status = 0;
    if (!rzt_request(port, par_read(ParId::traceStatus), mutableBytesOf(status)))
        return false;
    publish(object.channel_record().trace_status, status);
    // Once the trace is no longer active, polling ends until the next start sets the flag again.
    if (!traceStatus::isActive(status))
        change_flags(object, &channel_object_state::clear, channel_flag::poll_trace);
    return true;
}

bool rzt_cmd_trace_upload(nc_obj& object, const drive_port& port)
{
    trc_upl_status& status = *work_of(object).upload_status;
    // rzt_cmd_trace_data_upload reads one segment before it looks at the room left, so the buffer
    // must hold at least one.
    if (status.buffer_size < acyc_data_size)
        return fail(port.err, Error::transferBufferTooSmall);
    u32 length = 0;
    if (!open_trace_data(port, length))
        return false;

    status.length = length;
    trc_upl_buf& buffers = *work_of(object).upload_buffers;
    buffers.remaining = length;
    buffers.index = 0;
    for (const Addr32<trc_upl_block> block : buffers.buffers) {
        block->state = trc_upl_block::State::free;
        block->aborted = 0;
    }
    // Set last: from here on the NC task may queue the first block, and by then the length, the
    // index and both buffers must be ready.
    change_flags(object, &channel_object_state::set, channel_flag::upload_trace_block);
    return true;
}

// Under the lock, so that a caller who has seen the last block finds the upload ended when it asks for the next.
void hand_block_over(nc_obj& object, std::size_t length, bool last)
{
    const critical_section guard{object.list().cs_glvar};
    channel_object_state& work = work_of(object);
    trc_upl_block& block = block_to_fill(*work.upload_buffers);
    // The length has to be in place before the state is published, as the state tells the caller
    // that the block can be read.
    block.length = static_cast<u16>(length);
    publish(block.state, last ? trc_upl_block::State::last : trc_upl_block::State::full);
    if (last) {
        publish(work.upload_status->active, 0);
    } else {
        // The switch and the flag go together, so the NC task looks at the other buffer next.
        // After the last block neither happens, which ends the chain.
        work.upload_buffers->index ^= 1;
        work.set(channel_flag::upload_trace_block);
    }
}

bool rzt_cmd_trace_data_upload(nc_obj& object, const drive_port& port)
{
    const trc_upl_status& status = *work_of(object).upload_status;
    trc_upl_buf& buffers = *work_of(object).upload_buffers;
    // This counts as success, so no error is shown, and as no block is handed over the flag stays
    // clear and the upload stops.
    if (observe(status.active) == 0) // the caller has given the upload up
        return true;

    // The data lies directly behind the block's header, hence the step of one whole header.
    ByteWriter data{{reinterpret_cast<u8*>(&block_to_fill(buffers) + 1), status.buffer_size}};
    // Starts from what earlier blocks left over; the count is stored after each segment, so the
    // next command carries on where this one stopped.
    segment_reader reader{buffers.remaining, acyc_data_size};
    // Stops at the end of the data or when another full segment would not fit. If a segment held
    // 200 bytes, a buffer of 500 would take two, and the last 100 bytes would stay unused.
    do {
        u8 segment[acyc_data_size]{};
        if (!rzt_request(port, reader.request(), segment))
            return false;
        data.append(reader.take(segment));
        buffers.remaining = reader.remaining();
    } while (!reader.done() && data.remaining() >= acyc_data_size);
    hand_block_over(object, data.position(), reader.done());
    return true;
}

bool report_refusal(nc_obj& object, err_rec& err)
{
    // For a state that is none of the trace commands, the slot's value is the number of the error
    // to report. The upload status comes from the channel record and may be missing.
    const Error number{object.cmd.value};
    if (trc_upl_status* const status = object.channel_record().upload_status.get())
        status->error = number;
    return fail(err, number);
}

bool carry_out(nc_obj& object)
{
    // Errors of the requests land in the slot's own record, where complete_command picks them up.
    const drive_port port{object.mod(), object.cmd.idle_err, static_cast<u8>(object.channel), ncMODULE};
    switch (object.cmd.state) {
    case command_state::trace_start: return rzt_cmd_trace_start(object, port);
    case command_state::trace_stop: return rzt_cmd_write(port, ncSTOP);
    case command_state::trace_upload: return rzt_cmd_trace_upload(object, port);
    case command_state::trace_data_upload: return rzt_cmd_trace_data_upload(object, port);
    case command_state::trace_status: return rzt_cmd_read(object, port);
    default: return report_refusal(object, port.err);
    }
}

} // namespace

bool has_trace_command(const nc_obj& channel_object)
{
    return channel_object.cmd.queued && channel_object.cmd.state != command_state::none;
}

void step_trace_command(nc_obj& channel_object)
{
    if (!has_trace_command(channel_object))
        return;
    nc_command& command = channel_object.cmd;
    const u8 step = observe(command.step);
    if (step == idle_step::finished) {
        complete_command(channel_object);
    } else if (step == idle_step::not_posted) {
        // Cleared before posting, so a message that cannot be posted counts as a failed command.
        work_of(channel_object).trace_command_succeeded = false;
        // Marked as posted before the message goes out; the other way round, this could write over
        // the finished mark of a quick idle task.
        publish(command.step, idle_step::posted);
        if (!post_channel_message(channel_object, idle_code::channel_object_command, command.idle_err))
            publish(command.step, idle_step::finished);
    }
}

void serve_trace_flags(nc_obj& channel_object)
{
    channel_object_state& work = work_of(channel_object);
    // The poll comes before the upload, so it has the first try at the slot when both are due.
    if (work.has(channel_flag::poll_trace))
        poll_when_due(channel_object);
    if (work.has(channel_flag::upload_trace_block))
        upload_when_buffer_is_free(channel_object);
    if (work.has(channel_flag::clear_trace_bits)) {
        set_trace_bits(channel_object, 0);
        work.clear(channel_flag::clear_trace_bits);
    }
}

void set_trace_bits(nc_obj& channel_object, u8 bits)
{
    constexpr u8 others = static_cast<u8>(~(trace_bit::start | trace_bit::trigger));
    cyc_par_chan& chan = channel_object.mod().cyc[channel_object.channel];
    // Kept for the requests still to come; the two atomic operations below change the one that
    // stands.
    chan.command_bits = (chan.command_bits & others) | bits;
    // A NetCyc handler can pre-empt this task and place a request, whose access code must not be written over.
    __atomic_fetch_or(&chan.out.request.code, bits, __ATOMIC_SEQ_CST);
    // The first operation adds the new bits and this one removes the old. With code 0x41 and bits
    // 0x80, the code goes to 0xC1 and then, masked with 0xBF, to 0x81. The lower six bits are kept
    // throughout.
    __atomic_fetch_and(&chan.out.request.code, static_cast<u8>(others | bits), __ATOMIC_SEQ_CST);
}

void rzt_command_execute(nc_obj& channel_object)
{
    // The outcome must be stored before the step is published, since the NC task reads it as soon
    // as it sees the command finished.
    work_of(channel_object).trace_command_succeeded = carry_out(channel_object);
    publish(channel_object.cmd.step, idle_step::finished);
}

bool rzt_request(const drive_port& port, const par_request& request, MutableBytes answer)
{
    // Done before each request, so that an axis transfer waits for one request of a long command
    // and not for all of it.
    rzt_hprio_command_execute(*port.mod.list, &port.mod);
    return acyc_requ_wait_resp(port, request, answer) ||
           (request.access == par_access::write && isWarning(port.err.number));
}

void list_trace_configuration(par_init_list& list, const DriveTraceConfig& config)
{
    list_channels(list, config);
    list_source(list, config.trigger_address, ParId::traceTriggerAddress, config.trigger_par_id,
                ParId::traceTriggerSource);
    list.write(ParId::traceTriggerEvent, config.trigger_event);
    list.write(ParId::traceTriggerThreshold, config.threshold);
    list.write(ParId::traceTriggerWindow, config.window);
    list.write(ParId::traceSamplingTime, config.sampling_time);
    list.write(ParId::traceDelay, config.delay);
    list.write(ParId::traceRecordingTime, config.recording_time);
    // Ends a block read that an earlier upload may have left open.
    list.add_write(ParId::abortBlockRead, {});
}

bool rzt_init_execute(const drive_port& port, par_init_list& list)
{
    // On failure the index stays at the entry that failed, so another call with the same list
    // begins there again.
    for (; list.index < list.count; ++list.index) {
        const par_init_entry& entry = list.entries[list.index];
        if (!rzt_request(port, par_write_bytes(entry.par_id, {entry.value, entry.length})))
            return false;
    }
    return true;
}

bool open_trace_data(const drive_port& port, u32& length)
{
    return rzt_request(port, par_write(ParId::abortBlockRead)) &&
           rzt_request(port, par_read(ParId::traceData), mutableBytesOf(length));
}

void note_trace_start(nc_obj& channel_object)
{
    channel_object.mod().acyc.traced_trace_status[channel_object.channel] = traceStatus::startRequested;
}

} // namespace vrd7::man
