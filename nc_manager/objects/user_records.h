// The user records of the NC objects, and what stands in them when the user's program first sees them.
#pragma once

#include "nc_manager/objects/records.h"

namespace vrd7::man {

// Of an object of a drive.
constexpr u16 user_record_size(NcObjectType type)
{
    return type == ncMODULE ? sizeof(mod_obj_user) : sizeof(VRD7AXIS_typ);
}

// The header of the object's user record.
UserRecordHeader user_header_of(nc_obj& object);

// Clears the record and links it and the object to each other.
template <typename Record>
void attach_user_record(nc_obj& object, Record& record)
{
    object.p_user = &record;
    object.p_msg = &record.message;
    object.user_size = sizeof record;
    record = {.header = user_header_of(object)};
    record.message.lines = 1;
}

// The same for an axis, which also gets its second area and its defaults.
void attach_axis_record(nc_obj& axis, VRD7AXIS_typ& record, McAxisCfg& cfg);

// The defaults that no init-parameter module can change.
void nc_obj_init_after_read_initpar_mod(nc_list& list);

// The NetworkInit parameters as `network.init_flags` of a real axis shows them.
u16 network_init_flags(const network_init_par& set);

} // namespace vrd7::man
