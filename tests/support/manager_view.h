// The running manager's own records, for the few tests that look behind its interfaces.
#pragma once

#include "nc_manager/objects/records.h"
#include "shared/axis.h"
#include "tests/support/manager_access.h"

namespace vrd7::host {

// Of a manager that has started.
inline man::nc_list& managerList()
{
    return static_cast<man::nc_list&>(ncList());
}

template <typename UserRecord>
man::nc_obj& objectOf(const UserRecord& record)
{
    return static_cast<man::nc_obj&>(*record.header.nc_obj);
}

inline man::nc_mod& moduleOf(const VRD7AXIS_typ& axis)
{
    return objectOf(axis).mod();
}

} // namespace vrd7::host
