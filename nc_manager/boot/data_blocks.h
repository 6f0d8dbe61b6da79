// Data modules that hold a data block for one drive, which gets it during its initialisation.
#pragma once

namespace vrd7::man {

struct nc_mod;

// Sends every module that names the drive's node number, on whichever interface. For the idle task; false means that
// the module's network error holds the reason.
bool transfer_dbl_mod_dat(nc_mod& mod);

} // namespace vrd7::man
