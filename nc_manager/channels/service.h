// The service interface: one parameter by ParID, read or written as a value or as a text.
#pragma once

#include "nc_manager/commands/command.h"

namespace vrd7::man {

struct nc_obj;

// One step of the commands `service` and `service_text`, from the command's copy of the axis' service area. The last
// step answers in the axis record: with the ParID, or with `AxisService::failed` and an error record.
step_result cmd_service(nc_obj& axis);

} // namespace vrd7::man
