// The commands that take one or two round trips.
#pragma once

#include "nc_manager/commands/exchange.h"

namespace vrd7::man {

// The single writes, told apart by the command's state.
step_result cmd_write(nc_obj& axis);
void fail_write(nc_obj& axis);

// Two of them, as parts of other commands. A virtual axis has no controller in the drive, only the byte in its record.
progress switch_controller(nc_obj& axis, u16 action);
progress write_trigger_stop(nc_obj& axis);

// Fetches one record from the drive's message queue.
step_result cmd_read(nc_obj& axis);

// Reads the results of a homing, and only then shows the axis as homed.
step_result cmd_read_homing_status(nc_obj& axis);

// Reports the command value as an error number.
step_result cmd_action_error(nc_obj& axis);

// Starts a parameter sequence in the drive; the NC task then watches for its end.
step_result cmd_par_sequ_init(nc_obj& axis);
void fail_par_sequence(nc_obj& axis);

// Switches the drive's supervision of the network's live sign on.
step_result hprio_cmd_set_t_nw_ctrl(nc_obj& axis);

} // namespace vrd7::man
