// The commands that send parameters from the axis record to the drive: one group, all groups, or the simulation's.
#pragma once

#include "nc_manager/commands/list_runner.h"
#include "nc_manager/commands/par_groups.h"

namespace vrd7::man {

// One group, also as a part of another command. With a motion library the first error ends it, whatever the policy.
progress cmd_init(nc_obj& axis, const par_group& group, on_drive_error policy);

step_result cmd_group_init(nc_obj& axis);
step_result cmd_contr_init_sw_on(nc_obj& axis);
step_result cmd_simulation_init(nc_obj& axis);

// Loads the axis' init-parameter module, sends all groups, or does both; and saves that module.
step_result cmd_global_init(nc_obj& axis);
step_result cmd_global_save(nc_obj& axis);
void fail_global_command(nc_obj& axis);

} // namespace vrd7::man
