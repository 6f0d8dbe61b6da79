// Waiting for a drive whose operating system has just started. A wait that times out writes a warning into the
// module's objects, and the initialisation goes on. For the idle task.
#pragma once

#include "nc_manager/channels/request.h"

namespace vrd7::man {

struct nc_list;

// Until the station takes part in the cyclic communication.
void await_cyclic_communication(nc_mod& mod);
void await_cyclic_communication_of_all(nc_list& list);

// Until the drive accepts parameters. False when it could not be asked; the module's network error says why.
bool WaitNcSysParEnable(nc_mod& mod, u32 start_tick);
void WaitNcSysParEnableAllNcMod(nc_list& list);

// Until the drive is synchronous with the network master.
void WaitDriveSynchron(nc_mod& mod);
void WaitDriveSynchronAllNcMod(nc_list& list);

// One step of the wait for a boot loader to be synchronous and ready for a boot parameter list, within the module's
// running time-out. Here the time-out is an error: Error::driveNotSynchronous.
trip BootCycPar_WaitDriveSynchron(nc_mod& mod);

} // namespace vrd7::man
