// The drives' entries in the controller's hardware tree. For the idle task.
#pragma once

namespace vrd7::man {

struct nc_mod;

// Announces the component that the module has just read, if it is present and the drive is on POWERLINK.
void VrdHwInfo_InsertHwTree(nc_mod& mod);

// Lists the tree into a text file, on a controller that can.
void dump_hardware_tree(const char* path);

} // namespace vrd7::man
