// The cyclic work of the network coupling, for the NC task and for the task of the second ZWI task class.
#pragma once

#include "shared/types.h"

namespace vrd7::man {

struct nc_list;

// Early in the cycle: renews the time stamps that are not simply the task class' time.
void nw_coupling_timestamp_function(nc_list& list, i8 task_class, u32 time);

// Repeats the data of the task class' relays in the controller's frames. Costs nothing while it has none.
void nw_coupling_copy_function(nc_list& list, i8 task_class);

} // namespace vrd7::man
