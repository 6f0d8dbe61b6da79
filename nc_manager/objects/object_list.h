// Builds the drive modules and the NC objects from the configuration.
#pragma once

#include "nc_manager/objects/memory_layout.h"

namespace vrd7::man {

// The list must have its software version and its motion-library mode. What is wrong with the deployment's attributes
// becomes the start-up error or a module's init error.
void nc_list_init(nc_list& list, const nc_cfg_summary& summary, const object_memory& memory);

} // namespace vrd7::man
