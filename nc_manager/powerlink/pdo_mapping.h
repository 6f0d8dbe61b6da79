// Where a drive's cyclic data lie in its frames: in the basic layout, or where the system configuration maps them.
#pragma once

#include "shared/err_rec.h"

namespace vrd7::man {

struct nc_list;
struct nc_mod;

// Start-up phase 1, once for each module. Disables a channel that the mapping leaves out. False with an error in `err`.
bool nc_net_Init_PDO_Mapping(nc_list& list, nc_mod& mod, err_rec& err);

} // namespace vrd7::man
