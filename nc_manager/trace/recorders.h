// Works the recorders of all drives of a trace. Each gets its configuration and its commands over the acyclic channel;
// what must reach all of them in the same cycle, start and trigger, travels as bits of the cyclic requests.
#pragma once

#include "nc_manager/channels/request.h"
#include "nc_manager/trace/state.h"

namespace vrd7::man {

// In the NC task, under `cs_glvar`.
void serve_network_command(mutrc_work& work);

// The rest runs in the idle task and takes a trace object. Failures and the drives' warnings are left in `err`.

enum class recorder_use : u8 { look_only, take };

// Lists the drives of a configuration in the work area, which must not be that of a running trace. What it has taken
// stays taken after a failure too.
bool rzt_cmd_mutrc_init_ncman_config(nc_obj& trace, err_rec& err, const TraceConfiguration& config, recorder_use use);

// After a failure the recorders that run already are stopped by the commands that follow.
bool start_recorders(nc_obj& trace, err_rec& err);

// These two go on behind a drive that fails, give that drive up, and keep the first failure.
bool stop_recorders(nc_obj& trace, err_rec& err);
// Sets the status of the trace, and gives the recorders back that have ended.
bool poll_recorders(nc_obj& trace, err_rec& err);

drive_port port_of(const traced_drive& drive, err_rec& err);

} // namespace vrd7::man
