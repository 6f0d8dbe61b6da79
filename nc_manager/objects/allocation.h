// The entries through which other modules obtain NC objects, the manager's records and its functions. They run in the
// caller's task. The requests are listed in shared/nc_records.h.
#pragma once

#include "shared/nc_records.h"

namespace vrd7::man {

struct nc_obj;

// `out` is filled whenever the thing asked for exists, also when it cannot be used, as with Status::initError.
Status ncalloc_hw(u16 net, u16 node, u16 type, u16 sub, void** out, nc_list_head* list);

// The same for an object of the deployment, by its name.
Status ncaccess_hw(u16 mode, const char* name, void** out, nc_list_head* list);

// Takes an object of a drive into use.
Status ncalloc_standard_nc_obj(nc_obj& object);

// Has the NC task check, once, that the drive has the channel of an object that the deployment does not know.
void set_nc_object_in_use_without_nc_mapping(nc_obj& object);

// Version 1 of the output is a HardwareIdentity.
Status VordanHwInfoVersionIndependent(const void* axis, void* out, u32 size, u32 version);

} // namespace vrd7::man
