// Takes a cam profile apart into points or sections, which the cam calculations take as their input. Pure.
#pragma once

#include <span>
#include <vrd7/cam_calculation.h>

namespace vrd7::mc {

// Whether a profile can be sampled at this many points, and at these master positions if there are any.
Error checkSamplePositions(const f32* masters, u16 count);

// Fills `slaves` with the profile's values at positions that have passed that check. Without master positions, the
// points are spread evenly over the period. The options are written only on success.
Error calculatePointsFromCam(const CamProfileData& profile, const f32* masters, std::span<f32> slaves,
                             CamPointsOptions& options);

// Writes a point for the start of each polynomial, and the end point.
Error calculateSectionsFromCam(const CamProfileData& profile, CamSectionPoint* points);

} // namespace vrd7::mc
