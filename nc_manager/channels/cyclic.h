// The cyclic parameter channel: one request at a time for each drive channel, with up to six data bytes each way.
// There is no lock. Commands use it while they own the drive channel, the idle task while the objects are not
// operational.
#pragma once

#include "nc_manager/channels/request.h"

namespace vrd7::man {

// One step of a round trip: places the request when `placed` is false, and looks for the response otherwise.
// `placed` is the caller's to keep between calls, and is false again once the result is not `waiting`.
trip cyc_round_trip(const drive_port& port, const par_request& request, bool& placed);

// The whole round trip, for the idle task only. False when it failed.
bool cyc_requ_wait_resp(const drive_port& port, const par_request& request);

// The two halves. A request is refused (false), not queued, while the last one still waits.
bool cyc_par_requ(const drive_port& port, const par_request& request);
trip cyc_par_resp(const drive_port& port);

// For NetCyc, which follows its requests itself: replaces the standing request, and traces the standing response.
void cyc_place(const drive_port& port, const par_request& request);
void cyc_trace_response(const drive_port& port);

// The six data bytes of the response; they stand until the next request is answered.
Bytes cyc_answer(const drive_port& port);

template <typename T>
T cyc_answer_as(const drive_port& port)
{
    return load<T>(cyc_answer(port));
}

// After `failed`: true when the drive sent an error response, false when it never answered.
bool cyc_drive_answered(const drive_port& port);

// Stops waiting for the response, so that the channel takes the next request.
void cyc_abandon(const drive_port& port);

// For a drive that starts anew: forgets the requests of all its commands, and leaves a read of the boot state with
// counter 0 standing on every channel.
void reset_parameter_channels(nc_mod& mod);

} // namespace vrd7::man
