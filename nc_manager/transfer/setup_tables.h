// What a setup run keeps in data modules: the parameter table that it starts from, and the save of its results. Both
// run in the idle task.
#pragma once

#include "nc_manager/commands/par_init_list.h"
#include "nc_manager/transfer/state.h"

namespace vrd7::man {

// Fills the list of the axis' running command from the table that `setup` names; see idle_task_work.
void rzt_cmd_setup_ini_apt_par(nc_obj& axis, AxisSetup& setup, par_init_list& list);

void rzt_save_setup_parameters(transfer_job& job);

} // namespace vrd7::man
