// From the state of an axis' command to the function that makes its steps. Only queue.cpp calls these.
#pragma once

#include "nc_manager/commands/command.h"

namespace vrd7::man {

struct nc_obj;

// One step. An unknown state finishes at once.
step_result command_execute(nc_obj& axis);
step_result hprio_command_execute(nc_obj& axis);

// Tells whoever waits for a command that it will not be carried out.
void report_dropped_command(nc_obj& axis, command_state state);

} // namespace vrd7::man
