// The manager's way through a basis initialisation, which the NC task hands to the idle task and takes back.
#pragma once

#include "shared/types.h"

namespace vrd7::man {

struct nc_list;

enum class drives_belong_to : u8 { basis_init, nc_task };

// One step of `cyc_state` in each NC cycle. The answer holds for this cycle.
drives_belong_to advance_manager_state(nc_list& list);

} // namespace vrd7::man
