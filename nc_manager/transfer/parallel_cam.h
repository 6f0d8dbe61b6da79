// The parallel cam transfer: cam profiles from memory go to many drives at once, one request a drive and round, and
// not one after the other through the idle task. A POWERLINK drive's rounds are made by a task of their own, up to the
// last request; the start, the last answer and all rounds of other drives are steps of the channel object.
#pragma once

#include "nc_manager/objects/records.h"

namespace vrd7::man {

// For start-up, after the microsecond I/O decision. False when the task is wanted and cannot be installed.
bool set_up_parallel_cam_transfer(nc_list& list);

// Whether the transfer that the axis' `xfer_req` describes takes this road.
bool suits_parallel_transfer(nc_obj& axis);

// One step of the channel object, under `cs_glvar`. True when the transfer has ended and the job holds its outcome.
bool transfer_cam_parallel(transfer_job& job);

// Starts a round, if a POWERLINK drive needs one. For the microsecond I/O task, or else the NC task.
void transfer_cam_parallel_control(nc_list& list);

// Holds the idle task up while transfers run that its work for the drive would compete with.
void wait_for_parallel_cam_transfers(const nc_mod& mod);

} // namespace vrd7::man
