// Start-up, phase 0: the groups of ZWI and simulated interfaces, and which records belong to which drive channel.
#pragma once

#include "nc_manager/objects/carver.h"
#include "nc_manager/objects/records.h"

namespace vrd7::man {

// The tables for the ZWI interfaces of one task class, as part of the manager's allocation.
zwi_tables take_zwi_tables(carver& block, const nc_cfg_summary& summary, u8 task_class);

// Shares a ZWI group's tables out among its interfaces and drives.
void ZWI_NCCFG_IF_Init(nc_list& list, zwi_group& group, const zwi_tables& tables, u8 task_class);

// Announces the ZWI task classes and provides the interface module of the second. False after a logged error.
bool prepare_zwi_task_classes(nc_list& list);

// Builds the simulated interfaces, once the drives' simulation modes are known. False after a logged error.
bool build_simulated_interfaces(nc_list& list);

} // namespace vrd7::man
