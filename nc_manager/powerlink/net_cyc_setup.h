// Deciding whether a drive's parameter lists are streamed at the network's pace (NetCyc), and by which task.
#pragma once

#include "nc_manager/powerlink/records.h"
#include "shared/err_rec.h"

namespace vrd7::man {

struct nc_list;

// Chooses the task for the modules of an interface. Cycle times that do not fit leave NetCyc off and are no failure.
bool nc_net_if_init_nc_net_cyc(nc_list& list, PlkIfInfo& interface, err_rec& err);

// Sets a module's time-out and pace from the time between two of its frames, or switches NetCyc off for it.
void fit_net_cyc_to_station(nc_mod& mod, u32 station_cycle_us);

} // namespace vrd7::man
