// The diagnostics requests about the axes: their list, their state and their errors.
#pragma once

#include "nc_manager/diagnostics/request.h"

namespace vrd7::man {

// Whether the service lists the object.
bool XtvMotion_Axis(const nc_depl_rec& record);

// The listed axis that has this ident, or null. The ident comes from outside and is only compared.
xtv_nc_obj_entry* find_listed_axis(const xtv_nc_list& service, u32 ident);

// A new list ends the idents of the old one, and the answers that were given for them.
bool XtvMotionAction_CreateNcObjList(const xtv_request& request);
bool XtvMotionAction_GetNcObjList(const xtv_request& request);

// One element an axis, with none around them.
bool XtvMotionAction_GetAxisInfo(const xtv_request& request);
bool XtvMotionAction_GetErrorList(const xtv_request& request);

} // namespace vrd7::man
