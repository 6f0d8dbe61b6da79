// The ways into the NC action dispatcher, one for each kind of client. All run in the caller's task and return at once:
// with ncOK when the action is done or queued, with Status::busy when it must be repeated later, or with a refusal.
#pragma once

#include "shared/status.h"

namespace vrd7 {
struct nc_list_head;
struct nc_obj_head;
} // namespace vrd7

namespace vrd7::man {

// The platform's generic NC action call.
Status ncaction_hw(nc_obj_head* object, u16 subject, u16 action);

// The MC library. An FB id other than 0 tags the action in the network trace.
Status MC_ncaction_hw(nc_obj_head* object, u16 subject, u16 action, u16 fb_id);

// The other motion package and the CNC package; both name the object by its user record. See `actionFlag`.
Status QLW_ncaction_hw(void* user_record, u16 subject, u16 action, u16 option);
Status CNC_ncaction_hw(void* user_record, u16 subject, u16 action, u16 flags);

// The diagnostics service and the engineering tool's NC test.
Status XtvMotion_ncaction_hw(nc_obj_head* object, u16 subject, u16 action);
Status MotionComp_ncaction_hw(nc_obj_head* object, u16 subject, u16 action);

// Requests that carry a record of their own in place of an object.
Status McNcaction_pParStruct(nc_list_head* list, void* record, void* value, u16 subject, u16 action, u16 tag);

} // namespace vrd7::man
