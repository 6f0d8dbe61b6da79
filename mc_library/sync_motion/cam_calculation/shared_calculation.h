// The calculation from points as a block runs it: in the library's one work area, under its lock.
#pragma once

#include "mc_library/core/module/mc_list.h"
#include "mc_library/sync_motion/cam_calculation/from_points.h"

#include <optional>

namespace vrd7::mc {

// Nothing while another task is calculating: try again in the next call. The library must have been initialised.
inline std::optional<Error> tryCalculateCamFromPoints(Ticket& ticket, const CamPoints& points,
                                                      const CamPointsOptions& options, CamProfileData& profile)
{
    McList& list = *library.p_mc_list;
    if (!list.lockMcEquSys.take(ticket))
        return std::nullopt;
    const Error error = CalculateCamFromPoints(*list.cam_work_area, points, options, profile);
    list.lockMcEquSys.release(ticket);
    return error;
}

} // namespace vrd7::mc
