// Exchanging the program's axis variable for the NC test's copy, and back. Only the NC task does that, between two
// commands of the axis, and it carries the contents over in the same step so that no status or error record is lost.
#pragma once

#include "nc_manager/objects/records.h"
#include "shared/hand_over.h"

namespace vrd7::man {

inline bool awaits_switch(const nc_obj& axis)
{
    return observe(axis.link.requested) != record_switch::none;
}

// From now on the caller leaves both records alone, until the axis no longer awaits the switch. `none` does nothing.
void request_switch(nc_obj& axis, record_switch wanted);

// In the NC task, for a module with `pending_switches`.
void NcLink_switch(nc_mod& mod);

} // namespace vrd7::man
