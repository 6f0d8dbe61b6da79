// The NC actions that start or leave an initialisation. They run in the caller's task and answer with its status.
#pragma once

#include "shared/status.h"

namespace vrd7::man {

struct nc_obj;

// All drives. Without a reset, those that are initialised stay as they are.
Status request_basis_init(nc_obj& manager, bool with_reset);

// The drive of a real axis. Busy while the monitor is initialising that drive by itself.
Status request_network_init(nc_obj& axis, bool with_reset);

// Takes the drive of a real axis out of the running basis initialisation; its monitor then starts it anew. At any other
// time nothing changes.
Status withdraw_from_basis_init(nc_obj& axis);

} // namespace vrd7::man
