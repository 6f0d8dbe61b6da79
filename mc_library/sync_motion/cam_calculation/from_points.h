// Calculates a cam profile from a table of points. Pure, but for the work area that the caller lends.
#pragma once

#include <vrd7/cam_calculation.h>

namespace vrd7::mc {

struct TAip;

struct CamPoints {
    const f32* masters; // null: spread evenly over the options' MasterPeriod
    const f32* slaves;
    u16 count;
};

// Writes the profile only on success, and only as far as its polynomials reach.
Error CalculateCamFromPoints(TAip& work, const CamPoints& points, const CamPointsOptions& options,
                             CamProfileData& profile);

} // namespace vrd7::mc
