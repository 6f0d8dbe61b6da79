// Sending the segments of an operating system once for each POWERLINK interface instead of once for each drive. Nobody
// answers a broadcast, so time alone must keep the drives from being overrun.
#pragma once

#include "nc_manager/firmware/job.h"

namespace vrd7::man {

// Whether the image can go to all marked drives by broadcast. If so, their interfaces are ready for it.
bool start_broadcast(download_job& job, const sysmod_desc& module);

void ncsys_dl_broadcast_wait_next_requ_ok_AllPlkIf(nc_list& list);

// `broadcast_RequCnt` numbers the segments of an image from 0.
bool broadcast_segment(download_job& job, const par_request& segment, u8 broadcast_RequCnt);

} // namespace vrd7::man
