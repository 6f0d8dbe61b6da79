// The commands of the network coupling. Their records are in shared/coupling_records.h.
#pragma once

#include "nc_manager/commands/command.h"

namespace vrd7::man {

struct nc_obj;

// Tells the drive what to send to other drives, or where to find what another one sends.
step_result cmd_vrd_par_nw_coupl(nc_obj& axis);

// Allocates a data point in the controller's frame on the axis' interface. It needs no word with the drive.
step_result cmd_vrd_par_brc_dp(nc_obj& axis);

// Set the error byte of a command that was dropped.
void fail_coupling(nc_obj& axis);
void fail_broadcast_point(nc_obj& axis);

} // namespace vrd7::man
