// The microsecond I/O task. It is the NetCyc handler of the interfaces whose pace no task class keeps, and copies all
// parameter frames of their drives between the I/O images and the manager's records. Failures go to the logbook.
#pragma once

#include "nc_manager/objects/records.h"

namespace vrd7::man {

// Binds the microsecond I/O system. False when the controller lacks a part of it.
bool NcNetCyc_SIOS_GetArFunct(nc_list& list);

// Sets `sios_tick_us`.
bool read_microsecond_tick(nc_list& list);

bool NcNetCyc_SIOS_TaskInstall(nc_list& list);
void delete_microsecond_task(nc_list& list);

} // namespace vrd7::man
