// Setup runs, in which the drive identifies its motor or tunes its controller. One command sends the parameters and the
// start; the NC task then polls the drive with a second one, which reads the results back when the run is over.
//
// `setup.active` and `setup.kind` of the axis record are cleared only after the run's done or error byte is set: a
// block takes a run that ends without either for one that was stopped.
#pragma once

#include "nc_manager/commands/exchange.h"

namespace vrd7::man {

// The record whose setup area a start, stop or save works on.
VRD7AXIS_typ& setup_record_of(const nc_command& command);

step_result cmd_ax_setup(nc_obj& axis);
step_result cmd_read_pident_state(nc_obj& axis);
step_result cmd_ax_setup_save(nc_obj& axis);
step_result hprio_cmd_stop_setup(nc_obj& axis);

// End a start, a save or a stop with the error byte.
void fail_setup_start(nc_obj& axis);
void fail_setup_save(nc_obj& axis);
void fail_setup_stop(nc_obj& axis);

// The record of the run or the save that the axis has taken on.
VRD7AXIS_typ& running_record(const nc_obj& axis);

// For the channel object, which carries a save out. Without the ident of a module, it has failed.
void end_setup_save(nc_obj& axis, std::optional<u32> ident);

} // namespace vrd7::man
