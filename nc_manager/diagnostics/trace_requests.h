// The diagnostics requests about traces. The service has a multi-axis trace object of its own beside the user's; only
// one of the two can record at a time.
#pragma once

#include "nc_manager/diagnostics/request.h"

namespace vrd7::man {

// Into a data module that is named after the time of day.
bool XtvMotionAction_SaveNetTrace(const xtv_request& request);

// Stores a ".mtc" text as a data module, and loads one into the service's trace object.
bool XtvMotionAction_CreateParTraceConfig(const xtv_request& request);
bool XtvMotionAction_LoadParTraceConfig(const xtv_request& request);

// When the trace ends, its data go into a data module without a further request.
bool XtvMotionAction_StartParTrace(const xtv_request& request);
// Stops the active trace, also the user's.
bool XtvMotionAction_StopParTrace(const xtv_request& request);

// Acknowledges the errors that it tells of.
bool XtvMotionAction_GetParTraceInfo(const xtv_request& request);
bool XtvMotionAction_GetBasicInfo(const xtv_request& request);

} // namespace vrd7::man
