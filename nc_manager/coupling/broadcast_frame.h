// Setting up the controller's own cyclic frame on an interface, in the idle task. Nothing here stops the interface:
// a failure stays in the record, and the commands that need the frame report it.
#pragma once

#include "nc_manager/coupling/records.h"
#include "nc_manager/powerlink/records.h"
#include "shared/bytes.h"

namespace vrd7::man {

struct nc_list;

// Once for each interface of any kind, before all else: makes its record known to the cyclic copy.
void enrol_interface(nc_list& list, nwc_brc_rec& frame);

// For both, the record must have its cycle time and say whether it is time-stamped.
void nc_plk_if_init_MN_PRes(nc_list& list, const PlkIfInfo& interface, nwc_brc_rec& frame);

// A ZWI or simulated interface brings its own buffer and runs in one task class, whose time it is given.
void nc_virt_if_init_MN_PRes(nwc_brc_rec& frame, MutableBytes buffer, i8 task_class, u32& time);

} // namespace vrd7::man
