// The network monitor watches a drive that is not initialised, and has the idle task initialise it once it answers.
// It runs in the NC task and never blocks.
#pragma once

#include "nc_manager/boot/state.h"

namespace vrd7::man {

// One NC cycle, for a module whose last final phase is not `initialised`.
void TK_begin_net_init(nc_mod& mod);

// The idle task's side of the monitor's two messages.
void serve_boot_state_request(nc_mod& mod);
void serve_network_init_request(nc_mod& mod, init_step start);

// Lets a monitor that was parked for a basis initialisation begin anew.
void restart_monitor(nc_mod& mod);

} // namespace vrd7::man
