// Calculates a cam profile from a row of sections, each with its motion law. Pure.
#pragma once

#include <vrd7/cam_calculation.h>

namespace vrd7::mc {

struct SectionStatus {
    Error error = Error::none;
    u16 index = 0; // of the section or the point at fault
};

// Reads up to the end point, and at most 65 points. The header is written last: after an error the profile has its old
// header and some new polynomials.
SectionStatus CalculateCamFromSections(const CamSectionPoint* points, CamProfileData& profile);

} // namespace vrd7::mc
