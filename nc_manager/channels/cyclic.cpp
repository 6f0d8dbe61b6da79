/*
 * Follows one request at a time on each drive channel through two standing frames: the request is
 * written into `out`, and a response counts as the answer once its counter equals the one sent.
 * cyc_par_requ notes the ParID, access, requester and tick in `pending`, and cyc_par_resp takes
 * its trace entries, errors and time-out from that note. The stepped round trip chooses between
 * these halves by the caller's `placed` flag, and the blocking one repeats the stepped one until
 * it ends. cyc_place skips `pending`, so its caller gets no time-out from here.
 */
#include "nc_manager/channels/cyclic.h"

#include "nc_manager/channels/acyclic.h"
#include "nc_manager/channels/pending.h"
#include "nc_manager/objects/records.h"
#include "nc_manager/tasks/idle_only.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

constexpr by_access<Error> still_waiting{Error::cyclicReadWhileWaiting, Error::cyclicWriteWhileWaiting};
constexpr by_access<Error> timed_out{Error::cyclicReadTimeout, Error::cyclicWriteTimeout};
constexpr by_access<trace_code> request_code{trace_code::cyclic_read_request, trace_code::cyclic_write_request};
constexpr by_access<trace_code> response_code{trace_code::cyclic_read_response, trace_code::cyclic_write_response};

cyc_par_chan& channel_of(const drive_port& port)
{
    return port.mod.cyc[port.channel];
}

par_access access_of(const cyc_frame& frame)
{
    // The code also holds the trace's command bits. Unmasked, a write with bit 6 set (0x41) would
    // not equal `write` and would be traced as a read.
    return par_access{static_cast<u8>(frame.code & raw(par_access::write))};
}

trip accept_response(const drive_port& port, cyc_par_chan& chan)
{
    const cyc_frame& response = chan.in.response;
    const bool refused = response.par_id == ParId::errorResponse;
    // A quiet request left no entry when it was placed, so a refusal adds it now, ahead of the
    // response that it explains.
    if (chan.pending.quiet && refused)
        trace_frame(port, request_code[chan.pending.access], chan.out.request, chan.pending.traced);
    if (!chan.pending.quiet || refused)
        trace_frame(port, response_code[access_of(response)], response, chan.pending.traced);

    chan.response_par_id = response.par_id;
    chan.pending.waiting = false;
    if (!refused)
        return trip::done;
    // The response's own ParID says errorResponse here, so the record takes the ParID that was
    // asked for.
    port.err = error_in(response, chan.pending.par_id);
    return trip::failed;
}

} // namespace

// The frame may be copied to the network at any moment, and the drive acts on it as soon as the counter changes.
void cyc_place(const drive_port& port, const par_request& request)
{
    cyc_par_chan& chan = channel_of(port);
    cyc_frame& frame = chan.out.request;
    frame.par_id = request.par_id;
    // A segment may be shorter than the frame: with 2 bytes left, the other 4 must be 0 and not
    // the previous request's data.
    std::memset(frame.data, 0, sizeof frame.data);
    copyBytes(frame.data, request.data());
    frame.code = raw(request.access) | chan.command_bits;
    // Must stay the last store into the frame, or the drive could act on half of a new request.
    // The counter wraps from 255 to 0, which does no harm because it is compared for equality
    // alone.
    publish(frame.counter, static_cast<u8>(frame.counter + 1));
    if (!request.quiet)
        trace_frame(port, request_code[request.access], frame, port.traced);
}

void cyc_trace_response(const drive_port& port)
{
    const cyc_frame& response = channel_of(port).in.response;
    trace_frame(port, response_code[access_of(response)], response, port.traced);
}

bool cyc_par_requ(const drive_port& port, const par_request& request)
{
    cyc_par_chan& chan = channel_of(port);
    if (chan.pending.waiting) {
        port.err = {request.par_id, still_waiting[request.access], 0};
        return false;
    }
    chan.pending = pending_of(port, request, observe(port.mod.list->nc_tick));
    cyc_place(port, request);
    return true;
}

trip cyc_par_resp(const drive_port& port)
{
    cyc_par_chan& chan = channel_of(port);
    const nc_list& list = *port.mod.list;
    // The unsigned difference stays right when the tick wraps: sent at 0xFFFFFFFE and seen at 3
    // gives 5 cycles.
    const u32 cycles = observe(list.nc_tick) - chan.pending.sent_at;
    chan.response_cycles = static_cast<u16>(cycles);
    // A request that was abandoned under its caller must not pass for answered by whatever stands there now.
    if (chan.pending.waiting && observe(chan.in.response.counter) == chan.out.request.counter)
        return accept_response(port, chan);

    const u16 timeout = port.mod.plk.cyc_timeout;
    // With a time-out of 50, cycle 50 still waits and cycle 51 fails. An abandoned request that is
    // still polled ends here too.
    if (cycles <= timeout)
        return trip::waiting;
    port.err = {chan.pending.par_id, timed_out[chan.pending.access], timeout * list.timing.cycle_us};
    // This is how cyc_drive_answered tells a silent drive from one that refused.
    chan.response_par_id = ParId::none;
    chan.pending.waiting = false;
    // Only a normal command's request is taken back. A stop is better late than never.
    if (port.mod.channels[port.channel].commands.cmd_busy)
        withdraw(chan.out.request);
    return trip::failed;
}

trip cyc_round_trip(const drive_port& port, const par_request& request, bool& placed)
{
    // The call that places a request does not look for its response, so a round trip takes at
    // least two calls.
    if (!placed) {
        placed = cyc_par_requ(port, request);
        return placed ? trip::waiting : trip::failed;
    }
    const trip state = cyc_par_resp(port);
    placed = state == trip::waiting;
    return state;
}

bool cyc_requ_wait_resp(const drive_port& port, const par_request& request)
{
    expect_idle_task(*port.mod.list, __func__);
    bool placed = false;
    trip state = trip::waiting;
    while ((state = cyc_round_trip(port, request, placed)) == trip::waiting)
        RtkSleepTaskUsec(0);
    return state == trip::done;
}

Bytes cyc_answer(const drive_port& port)
{
    return channel_of(port).in.response.data;
}

bool cyc_drive_answered(const drive_port& port)
{
    return channel_of(port).response_par_id != ParId::none;
}

void cyc_abandon(const drive_port& port)
{
    channel_of(port).pending.waiting = false;
}

void reset_parameter_channels(nc_mod& mod)
{
    for (cyc_par_chan& chan : mod.cyc) {
        // Has to come before the service state is cleared, which forgets `placed`: the acyclic
        // lock of a request under way would then stay taken.
        if (chan.service.acyclic && chan.service.placed)
            acyc_abandon(mod);
        chan.service = {};
        chan.pending.waiting = false;
        chan.out.request = {.par_id = ParId::bootState};
    }
}

} // namespace vrd7::man
