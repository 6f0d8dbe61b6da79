// Binding the POWERLINK library, and bringing its interfaces and stations up. All but the binding runs in the idle
// task. A function that takes an error record answers false when it has left an error there.
#pragma once

#include "shared/err_rec.h"

namespace vrd7::man {

struct nc_list;
struct nc_mod;

// Start-up phase 0. False when a function is missing, which is then in the logbook.
bool nc_net_read_plk_fkt(nc_list& list);

// Brings up one interface of the configuration, and waits until it is ready.
bool nc_net_if_init(nc_list& list, u8 if_idx, err_rec& err);

// For every POWERLINK module without an error; a failure becomes its initialisation and network error.
void nc_net_GetPlActionIdentAllNcMod(nc_list& list);
void nc_net_AcycOpenAllNcMod(nc_list& list);

// Learns whether the station is multiplexed, and sets the time-outs that follow from its cycle.
bool nc_net_properties_NcMod(nc_mod& mod, err_rec& err);

} // namespace vrd7::man
