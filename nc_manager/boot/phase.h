// Moving a drive module from one network phase to the next, and showing that in the user records of its objects.
#pragma once

#include "nc_manager/boot/state.h"

namespace vrd7::man {

struct nc_list;

// For any task. `initialised` makes the module's objects operational; `started` and `none` take that back, and
// `started` also ends the commands of its axes.
void set_net_phase(nc_mod& mod, net_phase phase);

// Phase 1 drops all commands, but a drive that is not reset goes on moving. So the NC task first calls this in every
// cycle, under `cs_glvar`: the axes take no more actions, and the answer is true once every accepted stop has ended.
bool let_stops_through(nc_mod& mod);

// Copies the module's network flags into its objects; those of a disabled channel show zeros.
void show_network_state(nc_mod& mod);

// The phase of the basis initialisation, which the manager object shows.
void set_manager_phase(nc_list& list, net_phase phase);

// Shows at once that an initialisation was asked for, before the monitor has begun it.
void SetAxObjectUserStatus_NETPHASE_INIT_STARTED(nc_mod& mod);

// The drive has started its operating system: each axis shows that until the MC library acknowledges it.
void show_system_restart(nc_mod& mod);

// For a drive that is about to lose its parameters: marks the parameter groups of its axes as not initialised.
void NetworkInit_ResetUserStatusNcMod(nc_mod& mod);

// Copies the version of the drive's operating system into the module's objects.
void enter_ncsys_version_into_ncobj(nc_mod& mod);

} // namespace vrd7::man
