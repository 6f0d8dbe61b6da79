// The running manager's own records, for the few tests that look behind its interfaces.
#pragma once

#include "nc_manager/objects/records.h"
#include "shared/axis.h"

namespace vrd7::host {

inline man::nc_obj& objectOf(const VRD7AXIS_typ& axis)
{
    return static_cast<man::nc_obj&>(*axis.header.nc_obj);
}

inline man::nc_mod& moduleOf(const VRD7AXIS_typ& axis)
{
    return objectOf(axis).mod();
}

} // namespace vrd7::host
