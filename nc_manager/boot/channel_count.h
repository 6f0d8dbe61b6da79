// Fitting a module's channels to the drive that was found.
#pragma once

namespace vrd7::man {

struct nc_mod;

// Disables the channels that the drive's hardware type lacks, and tells their objects.
void init_ncmod_max_channel(nc_mod& mod);

} // namespace vrd7::man
