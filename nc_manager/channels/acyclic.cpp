#include "nc_manager/channels/acyclic.h"

#include "nc_manager/channels/pending.h"
#include "nc_manager/objects/critical_section.h"
#include "nc_manager/objects/records.h"
#include "nc_manager/tasks/idle_only.h"
#include "nc_manager/zwi/transport.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

constexpr by_access<Error> send_failed{Error::acyclicReadSendFailed, Error::acyclicWriteSendFailed};
constexpr by_access<Error> broadcast_failed{Error::broadcastReadSendFailed, Error::broadcastWriteSendFailed};
constexpr by_access<Error> receive_failed{Error::acyclicReadReceiveFailed, Error::acyclicWriteReceiveFailed};
constexpr by_access<Error> timed_out{Error::acyclicReadTimeout, Error::acyclicWriteTimeout};
constexpr by_access<trace_code> request_code{trace_code::acyclic_read_request, trace_code::acyclic_write_request};
constexpr by_access<trace_code> response_code{trace_code::acyclic_read_response, trace_code::acyclic_write_response};

// Why a request was not sent, beside the answers of the library.
constexpr pl::Result response_outstanding = 1;
constexpr pl::Result nobody_answers = 2;

constexpr unsigned channel_shift = 4;
constexpr u8 access_mask = 0x0F;

// What the time-out counts, and how long one count lasts.
u32 clock_of(const nc_mod& mod)
{
    return mod.on_powerlink() ? mod.list->ticks() : observe(mod.list->nc_tick);
}

u32 clock_period_us(const nc_mod& mod)
{
    return mod.on_powerlink() ? kx::tickMicroseconds : mod.list->timing.cycle_us;
}

pl::Result write_frame(const drive_port& port, pl::Handle handle, acyc_request_state& request)
{
    if (!port.mod.on_powerlink())
        return ZWI_AcycWrite(port.mod, port.channel, request.frame, request.length);
    u32 accepted = 0;
    return port.mod.plk.fn->plAcycWrite(handle, &request.frame, request.length, &accepted);
}

// Asks for at least as much as an error response has. What does not arrive reads as 0.
pl::Result read_frame(const drive_port& port, std::size_t expected)
{
    acyc_chan& chan = port.mod.acyc;
    const std::size_t wanted = expected < cyc_data_size ? cyc_data_size : expected;
    const MutableBytes data = MutableBytes{chan.response.data}.first(wanted < acyc_data_size ? wanted : acyc_data_size);
    std::memset(data.data(), 0, data.size());
    const auto length = static_cast<u32>(acyc_header_size + data.size());
    if (!port.mod.on_powerlink())
        return ZWI_AcycRead(port.mod, port.channel, chan.response, length);
    u32 received = 0;
    return port.mod.plk.fn->plAcycRead(chan.own, &chan.response, length, &received);
}

// Bulk traffic would flood the trace: a system module goes down before the network is up, traces come up after.
bool is_bulk(const nc_mod& mod, ParId par_id)
{
    return par_id == (mod.plk.service_over_cyclic ? ParId::readSegment : ParId::writeSegment);
}

void trace_request(const drive_port& port, const acyc_request_state& request, trace_code code)
{
    const pending_request& pending = request.pending;
    if (!pending.quiet && pending.par_id != ParId::traceStatus && !is_bulk(port.mod, pending.par_id))
        trace_frame(port, code, request.frame, pending.traced);
}

void trace_response(const drive_port& port, u8 traced)
{
    const acyc_frame& response = port.mod.acyc.response;
    const par_access access = (response.code & access_mask) != 0 ? par_access::write : par_access::read;
    trace_frame(port, response_code[access], response, traced);
}

void trace_error_response(const drive_port& port, const acyc_request_state& request)
{
    const pending_request& pending = request.pending;
    const acyc_frame& response = port.mod.acyc.response;
    if (pending.quiet)
        trace_frame(port, request_code[pending.access], request.frame, pending.traced);

    // Older drives have no identification data, which should not look like a fault.
    if (pending.par_id == ParId::identificationData && error_in(response, pending.par_id).number == Error::unknownParId)
        wr_net_trace(port.mod, trace_code::acyclic_read_response, bytesOf(pending.par_id),
                     {response.code, response.counter, {pending.traced, port.channel}});
    else if (pending.par_id != ParId::writeSegment || !is_bulk(port.mod, pending.par_id))
        trace_response(port, pending.traced);
}

void trace_good_response(const drive_port& port, const pending_request& pending)
{
    acyc_chan& chan = port.mod.acyc;
    if (pending.quiet || is_bulk(port.mod, pending.par_id))
        return;
    if (pending.par_id != ParId::traceStatus) {
        trace_response(port, pending.traced);
    } else if (chan.traced_trace_status[port.channel] != chan.response.data[0]) {
        chan.traced_trace_status[port.channel] = chan.response.data[0];
        trace_frame(port, trace_code::trace_status_response, chan.response, pending.traced);
    }
}

void compose(acyc_request_state& state, const drive_port& port, const par_request& request, u8 counter)
{
    state.pending = pending_of(port, request, clock_of(port.mod));
    state.length = acyc_header_size + (request.length < acyc_data_size ? request.length : acyc_data_size);
    state.frame = {.counter = counter,
                   .code = static_cast<u8>(raw(request.access) | port.channel << channel_shift),
                   .par_id = request.par_id};
    copyBytes(state.frame.data, request.data());
}

// Sends a composed request, for the first time or again.
bool nc_net_AcycWrite(const drive_port& port, acyc_request_state& request)
{
    pending_request& pending = request.pending;
    const pl::Result result = write_frame(port, port.mod.acyc.own, request);
    pending.waiting = result == pl::result::ok;
    pending.sent_at = clock_of(port.mod);
    if (pending.waiting)
        trace_request(port, request, request_code[pending.access]);
    else
        port.err = {pending.par_id, send_failed[pending.access], result};
    return pending.waiting;
}

enum class arrival : u8 { nothing, foreign, ours, failed };

arrival nc_net_AcycRead(const drive_port& port, const acyc_request_state& request, std::size_t expected)
{
    const pl::Result result = read_frame(port, expected);
    if (result == pl::result::ok)
        return port.mod.acyc.response.counter == request.frame.counter ? arrival::ours : arrival::foreign;
    if (result == pl::result::nothingReceived)
        return arrival::nothing;
    port.err = {request.pending.par_id, receive_failed[request.pending.access], result};
    return arrival::failed;
}

// Ask before reading: a response that arrived while the task was held up is not late.
bool is_overdue(const nc_mod& mod, const pending_request& pending)
{
    return clock_of(mod) - pending.sent_at > mod.acyc.timeout;
}

trip time_out(const drive_port& port, const pending_request& pending)
{
    port.err = {pending.par_id, timed_out[pending.access], port.mod.acyc.timeout * clock_period_us(port.mod)};
    return trip::failed;
}

trip take_response(const drive_port& port, const pending_request& pending, MutableBytes answer)
{
    const acyc_frame& response = port.mod.acyc.response;
    if (response.par_id == ParId::errorResponse) {
        port.err = error_in(response, pending.par_id);
        return trip::failed;
    }
    copyBytes(answer, response.data);
    return trip::done;
}

trip accept_response(const drive_port& port, MutableBytes answer)
{
    acyc_chan& chan = port.mod.acyc;
    if (chan.response.par_id == ParId::errorResponse)
        trace_error_response(port, chan.request);
    else
        trace_good_response(port, chan.request.pending);
    chan.total_resends += chan.resends;
    if (chan.resends > chan.most_resends)
        chan.most_resends = chan.resends;
    return take_response(port, chan.request.pending, answer);
}

// One look at the module's request. Its end releases the lock.
trip poll(const drive_port& port, MutableBytes answer, u8 allowed_resends)
{
    acyc_chan& chan = port.mod.acyc;
    if (!chan.request.pending.waiting) // abandoned, so the lock is no longer ours
        return time_out(port, chan.request.pending);

    const bool overdue = is_overdue(port.mod, chan.request.pending);
    const arrival arrived = nc_net_AcycRead(port, chan.request, answer.size());
    trip state = trip::waiting;
    if (arrived == arrival::ours) {
        state = accept_response(port, answer);
    } else if (arrived == arrival::failed) {
        state = trip::failed;
    } else if (overdue && chan.resends < allowed_resends) {
        ++chan.resends;
        state = nc_net_AcycWrite(port, chan.request) ? trip::waiting : trip::failed;
    } else if (overdue) {
        state = time_out(port, chan.request.pending);
    }

    if (state != trip::waiting) {
        chan.request.pending.waiting = false;
        acyc_unlock(port.mod);
    }
    return state;
}

// The caller has just taken the lock, and loses it when the request does not go out.
bool send_locked(const drive_port& port, const par_request& request)
{
    acyc_chan& chan = port.mod.acyc;
    chan.resends = 0;
    chan.allowed_resends = request.resends;
    compose(chan.request, port, request, ++chan.counter);
    if (nc_net_AcycWrite(port, chan.request))
        return true;
    acyc_unlock(port.mod);
    return false;
}

} // namespace

bool acyc_try_lock(nc_mod& mod)
{
    return sem_alloc(mod.acyc.lock, mod.list->cs_cmd);
}

void acyc_unlock(nc_mod& mod)
{
    publish(mod.acyc.lock, 0);
}

bool acyc_requ(const drive_port& port, const par_request& request)
{
    expect_idle_task(*port.mod.list, __func__);
    while (!acyc_try_lock(port.mod))
        RtkSleepTaskUsec(0);
    return send_locked(port, request);
}

trip acyc_resp(const drive_port& port, MutableBytes answer)
{
    return poll(port, answer, 0);
}

bool acyc_wait_resp(const drive_port& port, MutableBytes answer)
{
    expect_idle_task(*port.mod.list, __func__);
    trip state = trip::waiting;
    while ((state = poll(port, answer, port.mod.acyc.allowed_resends)) == trip::waiting)
        RtkSleepTaskUsec(0);
    return state == trip::done;
}

bool acyc_requ_wait_resp(const drive_port& port, const par_request& request, MutableBytes answer)
{
    return acyc_requ(port, request) && acyc_wait_resp(port, answer);
}

trip acyc_round_trip(const drive_port& port, const par_request& request, bool& placed, MutableBytes answer)
{
    if (placed) {
        const trip state = acyc_resp(port, answer);
        placed = state == trip::waiting;
        return state;
    }
    if (!acyc_try_lock(port.mod))
        return trip::waiting;
    placed = send_locked(port, request);
    return placed ? trip::waiting : trip::failed;
}

void acyc_abandon(nc_mod& mod)
{
    if (!mod.acyc.request.pending.waiting)
        return;
    mod.acyc.request.pending.waiting = false;
    acyc_unlock(mod);
}

void acyc_discard_response(nc_mod& mod)
{
    if (!acyc_try_lock(mod))
        return;
    err_rec unused{};
    read_frame({mod, unused}, 0);
    acyc_unlock(mod);
}

bool acyc_broadcast(const drive_port& port, const par_request& request, u8 counter)
{
    const acyc_chan& chan = port.mod.acyc;
    acyc_request_state broadcast;
    compose(broadcast, port, request, counter);

    const pl::Result result = chan.request.pending.waiting ? response_outstanding
                              : request.access == par_access::read
                                  ? nobody_answers
                                  : write_frame(port, chan.broadcast_request, broadcast);
    if (result != pl::result::ok) {
        port.err = {request.par_id, broadcast_failed[request.access], result};
        return false;
    }
    trace_request(port, broadcast, trace_code::broadcast_request);
    return true;
}

bool acyc_broadcast(const drive_port& port, const par_request& request)
{
    return acyc_broadcast(port, request, port.mod.acyc.counter);
}

bool nc_net_AcycMultiRequ(const drive_port& port, const par_request& request)
{
    acyc_chan& chan = port.mod.acyc;
    acyc_request_state& state = chan.parallel[port.channel];
    if (state.pending.waiting) {
        port.err = {request.par_id, send_failed[request.access], response_outstanding};
        return false;
    }
    compose(state, port, request, ++chan.counter);
    if (nc_net_AcycWrite(port, state))
        return true;
    --chan.counter;
    return false;
}

trip nc_net_AcycMultiResp(const drive_port& port)
{
    acyc_request_state& request = port.mod.acyc.parallel[port.channel];
    const bool overdue = is_overdue(port.mod, request.pending);
    const arrival arrived = nc_net_AcycRead(port, request, 0);
    if (arrived == arrival::ours || arrived == arrival::foreign)
        trace_response(port, request.pending.traced);

    const trip state = arrived == arrival::ours     ? take_response(port, request.pending, {})
                       : arrived == arrival::failed ? trip::failed
                       : overdue                    ? time_out(port, request.pending)
                                                    : trip::waiting;
    if (state != trip::waiting)
        request.pending.waiting = false;
    return state;
}

} // namespace vrd7::man
