// Learning which firmware the drives hold, and whether the manager can work with it. For the idle task; false means
// that the module's network error holds the reason.
#pragma once

namespace vrd7::man {

struct nc_list;
struct nc_mod;

// Both also fix the channel count. A drive that cannot tell all in one data block is asked parameter by parameter: one
// drive over the acyclic channel, all drives side by side over the cyclic channel where their boot loaders have it.
bool read_system_modules(nc_mod& mod);
void read_system_modules_of_all(nc_list& list);

// The drive must have an operating system of the manager's version, and a PDO mapping where its hardware needs one.
bool check_firmware(nc_mod& mod);

} // namespace vrd7::man
