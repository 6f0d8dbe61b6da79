// The acyclic parameter channel: one for each drive, with up to 252 data bytes each way.
// A request holds the channel's lock from sending until its end; the functions here take and release it. `answer`
// receives the response data before the lock is released, and its size is the length that is expected.
#pragma once

#include "nc_manager/channels/request.h"

namespace vrd7::man {

// The whole round trip with the request's resends, for the idle task only. False when it failed.
bool acyc_requ_wait_resp(const drive_port& port, const par_request& request, MutableBytes answer = {});

template <typename T>
bool acyc_read(const drive_port& port, ParId par_id, T& value)
{
    return acyc_requ_wait_resp(port, par_read(par_id), mutableBytesOf(value));
}

// With one value or none; see par_write.
template <typename... T>
bool acyc_write(const drive_port& port, ParId par_id, const T&... value)
{
    return acyc_requ_wait_resp(port, par_write(par_id, value...));
}

// The halves, for an idle task that serves many drives at once. After acyc_requ has answered true, the request must
// be ended by acyc_wait_resp, by polling acyc_resp (which never sends again), or by acyc_abandon.
bool acyc_requ(const drive_port& port, const par_request& request);
bool acyc_wait_resp(const drive_port& port, MutableBytes answer = {});
trip acyc_resp(const drive_port& port, MutableBytes answer = {});
void acyc_abandon(nc_mod& mod); // does nothing when no request waits

// One step of a round trip for a cyclic task: like cyc_round_trip, and `waiting` while another holds the lock.
trip acyc_round_trip(const drive_port& port, const par_request& request, bool& placed, MutableBytes answer = {});

// Throws away one response that nobody waits for, such as a late one from before a restart.
void acyc_discard_response(nc_mod& mod);

// A write to all drives of the module's interface, which none answers. The frame carries the given counter, or the
// module's own unchanged.
bool acyc_broadcast(const drive_port& port, const par_request& request);
bool acyc_broadcast(const drive_port& port, const par_request& request, u8 counter);

// The parallel variant keeps one request for each drive channel, and expects at most six data bytes back. A poll
// drops a response that is meant for another channel, so the caller holds the lock from request to response.
bool acyc_try_lock(nc_mod& mod);
void acyc_unlock(nc_mod& mod);
bool nc_net_AcycMultiRequ(const drive_port& port, const par_request& request);
trip nc_net_AcycMultiResp(const drive_port& port);

} // namespace vrd7::man
