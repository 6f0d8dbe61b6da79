// The dispatcher of NC actions. It runs in the caller's task, answers immediate requests at once and turns the others
// into commands for the cyclic NC task. Clients come through entries.h.
#pragma once

#include "nc_manager/actions/request.h"

namespace vrd7::man {

Status ncaction_hw_execute(const action_request& request);

// 0 when the caller is no cyclic program.
u32 task_class_of_caller(const nc_list& list);

} // namespace vrd7::man
