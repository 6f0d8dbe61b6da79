// The diagnostics service: it answers the controller's web diagnostics server with XML texts. Requests are queued to a
// task of their own, which runs them one at a time. See shared/diagnostics_action.h for the server's side.
#pragma once

#include "shared/diagnostics_action.h"

namespace vrd7::man {

struct nc_list;

// At the end of start-up phase 0.
void XtvMotionInit(nc_list& list);

// Whether the deployment has an axis for the service to tell of.
bool has_diagnostics_axis(const nc_list& list);

// The entry, in the server's task. The first call installs the service's FIFO and task.
Status XtvMotionAction_Frame(u32 object_ident, u32 action_id, xtv_action_rec* record);

// Deletes the task and calls the registered exit function. The entry takes no requests afterwards.
void end_diagnostics_service(nc_list& list);

} // namespace vrd7::man
