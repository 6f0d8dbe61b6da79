// Deciding at start-up what the microsecond I/O system is used for, and installing the tasks that handle NetCyc.
#pragma once

namespace vrd7::man {

struct nc_list;

// Sets `sios_avail`, `sios_mode` and `sios_tick_us`. False when the system is wanted but has no tick.
bool decide_microsecond_io(nc_list& list);

// For the basis initialisation, once the interfaces have chosen their handlers. The modules of a handler that cannot
// be installed lose NetCyc and get a network error.
void install_net_cyc_handlers(nc_list& list);

} // namespace vrd7::man
