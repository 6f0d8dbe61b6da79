// The commands that write and read a caller's parameter list. Each ends with exactly one of done, error and refused in
// the list's header.
#pragma once

#include "nc_manager/commands/exchange.h"

namespace vrd7::man {

step_result cmd_par_list_init(nc_obj& axis);
step_result cmd_par_list_read(nc_obj& axis);
void fail_par_list(nc_obj& axis);

} // namespace vrd7::man
