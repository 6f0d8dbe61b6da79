// The manager's tasks in task classes other than its own, which are installed on demand, in the NC idle task.
#pragma once

#include "nc_manager/objects/records.h"

#include <optional>

namespace vrd7::man {

// Decides which task class handles the cyclic PLCopen data of a channel (0 is the NC task) and sees that the class
// calls the MC library. Nothing, with `error` filled, when that fails.
std::optional<i8> init_mc_taskclass_function(nc_list& list, nc_mod& mod, unsigned channel, err_rec& error);

// Installs the slot's task unless its task class has one. False with `error` filled.
bool install_mc_taskclass_function(nc_list& list, task_class_slot& slot, err_rec& error);

// Serves a client's request and writes its status last.
void install_task_class_function(nc_list& list, TaskClassFunctionRequest& request, err_rec& error);

// The deployment's "PLCopen_CyclicData_TaskClass" of an axis, if it has one.
std::optional<i32> get_NcObj_tc_CycDat_PLCopen(nc_obj& axis);

// One cycle of a slot's task, and the kernel task around it. The argument is the task_class_slot.
void mc_cyc_us_task_TK_begin_funct(void* slot);
void mc_cyc_us_task_TK_begin(void* slot);

// Calls the function that a client has installed in the slot, if any.
void call_client_function(const task_class_slot& slot);

} // namespace vrd7::man
