// Reading over the acyclic channel what hardware a drive is and which system modules it holds. For the idle task; false
// means that the module's network error holds the reason.
#pragma once

#include "nc_manager/hardware/state.h"

namespace vrd7::man {

struct nc_mod;

// All of it in one data block, which older boot loaders do not have. Fills the module's record of the one system
// module that `only` names, or of both; then it also fixes the module's channel count.
bool read_vordan_ident_data(nc_mod& mod, ParId only = ParId::none);

// One system module, parameter by parameter. The boot loader's also gives the drive's hardware type.
bool read_drv_sysmod_dat(nc_mod& mod, ParId module, drv_sysmod_dat& record);

// For a drive on a ZWI or simulated interface, of which all is known since its interface came up.
void identify_without_reading(nc_mod& mod);

// After a failed read: true, and without the error, when the drive has only said that it lacks this system module.
bool forgive_absent_module(nc_mod& mod, ParId module);

void trace_sysmod_target(const nc_mod& mod, const sysmod_target& target);

} // namespace vrd7::man
