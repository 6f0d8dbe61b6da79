// Start-up, phase 0: which drives and channels the deployment has simulated, and in which mode.
#pragma once

namespace vrd7::man {

struct nc_depl_rec;
struct nc_list;
struct nc_obj;

// For each deployed axis, before it has a user record. One simulated axis takes its whole drive off POWERLINK.
void Init_SIM_NcObjDepl(nc_obj& axis, const nc_depl_rec& record);

// Settles the mode of every channel and builds the simulated interfaces. False after a logged error.
bool Init_SIM_NcCfg(nc_list& list);

} // namespace vrd7::man
