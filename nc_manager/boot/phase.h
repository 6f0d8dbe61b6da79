// Moving a drive module from one network phase to the next, and showing that in the user records of its objects.
#pragma once

#include "nc_manager/boot/state.h"

namespace vrd7::man {

struct nc_list;
struct nc_obj;

// For any task. `initialised` makes the module's objects operational; `started` and `none` take that back, and
// `started` also ends the commands of its axes.
void set_net_phase(nc_mod& mod, net_phase phase);

// The phase of the basis initialisation, which the manager object shows.
void set_manager_phase(nc_list& list, net_phase phase);

// Shows at once that an initialisation was asked for, before the monitor has begun it.
void SetAxObjectUserStatus_NETPHASE_INIT_STARTED(nc_mod& mod);

// The drive has started its operating system: each axis shows that until the MC library acknowledges it.
void show_system_restart(nc_mod& mod);

// Marks the parameter groups of an axis as not initialised.
void DeleteInitStatusAxObj(nc_obj& axis);
// The same for all axes of a drive that is about to lose its parameters.
void NetworkInit_ResetUserStatusNcMod(nc_mod& mod);

// Copies the version of the drive's operating system into the module's objects.
void enter_ncsys_version_into_ncobj(nc_mod& mod);

} // namespace vrd7::man
