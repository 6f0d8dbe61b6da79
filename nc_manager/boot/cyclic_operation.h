// Setting up the cyclic exchange with a drive, and the values that every drive gets after the start of its operating
// system. For the idle task; false means that the module's network error holds the reason.
#pragma once

namespace vrd7::man {

struct nc_list;
struct nc_mod;

// Before the operating system starts, this sets up only the parameter channel of drive channel 0.
bool NetworkInit_InitCyclicPlkOperation(nc_mod& mod);

// Resets what the manager remembers of having sent to the drive.
void NetworkInit_InitNcManDefaultValues(nc_mod& mod);

// One drive over the acyclic channel, or all good drives side by side over the cyclic one.
bool NetworkInit_InitVordanDefaultValues(nc_mod& mod);
void BootCycPar_InitVordanDefaultValues_AllNcMod(nc_list& list);

} // namespace vrd7::man
