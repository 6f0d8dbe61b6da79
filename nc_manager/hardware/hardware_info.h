// Reading what a drive, its plug-in cards and its motors are. The results go into the module, the user records of its
// objects, the network trace and the controller's hardware tree. For the idle task.
#pragma once

namespace vrd7::man {

struct nc_list;
struct nc_mod;

// Over the cyclic parameter channel. A failed read is written into the module's objects and ends the reading, but not
// the initialisation.
void VrdHwInfo_NcMod(nc_mod& mod);
void VrdHwInfo_AllNcMod(nc_list& list);

// Clears the hardware identity in the user records of the module's objects.
void delete_vrd_hw_inf_nc_mod(nc_mod& mod);

// Reads all running drives once more, over the acyclic channel and into the network trace only.
void rzt_read_drive_hw_info_all_ncmod(nc_list& list);

} // namespace vrd7::man
