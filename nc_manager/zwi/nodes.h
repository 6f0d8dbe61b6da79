// Connecting the drives of one ZWI or simulated interface to its records, in the NC idle task.
#pragma once

#include "nc_manager/objects/records.h"

namespace vrd7::man {

// Both set up the group's interface of that position, whose task class and timing the group record must have.
void ZWI_IF_Init(nc_list& list, zwi_group& group, std::size_t position);
void SIM_IF_Init(nc_list& list, zwi_group& group, std::size_t position);

// The interface module stands for the drive's boot loader and operating system. Fixes the channel count.
void ZWI_Node_InitNcSysModDat(nc_mod& mod, const ncmod_props& interface_module);

// Tells the MC library and other clients where the drive's cyclic data are. False with the module's network error set.
bool publish_node_areas(nc_mod& mod);

} // namespace vrd7::man
