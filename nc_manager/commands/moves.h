// Starting a homing or a basis movement, and stopping whatever moves. The dispatcher has taken the movement slot.
#pragma once

#include "nc_manager/commands/exchange.h"

namespace vrd7::man {

// With ncINIT the trigger stop, if the subject asks for one, and the movement's parameter group go first.
step_result cmd_move(nc_obj& axis);

// Ends a start that the drive has carried out; busy while it is not yet over. When the drive's own stop after a fault
// overtook the start on its way, the drive may have carried it out after that stop, and nothing else would stop the
// movement: the command then stops the axis as its stop record says before it ends.
progress end_start(nc_obj& axis);

// A stop as the axis' stop configuration says, or a halt on the ramps of the basis movements.
step_result hprio_cmd_move_stop(nc_obj& axis);

// A stop configuration serves one stop. This also frees it for the next block that wants to stop the axis.
void clear_stop_config(nc_obj& axis);

// The group that ncINIT sends before the start.
command_state group_of_start(command_state start);

} // namespace vrd7::man
