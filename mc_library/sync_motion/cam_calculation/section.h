// Turns one section of a cam into polynomials. A motion law is sampled at a few support points, and each gap between
// two of them becomes the polynomial that has the law's position, slope and curvature at both its ends.
#pragma once

#include "mc_library/sync_motion/cam_calculation/numbers.h"

#include <vrd7/cam_calculation.h>

namespace vrd7::mc {

struct SupportPoint {
    f32 master;
    CamMotion<f32> slave;
};

struct CamSectionCalc {
    CamLaw law;
    SupportPoint start; // absolute
    SupportPoint end;
    f32 turningPoint; // as the program gave it
    bool turningPointIsRelative;

    f32 length() const { return end.master - start.master; }
    bool isDwell() const;
};

// How many polynomials a known law makes of the section; 0 when it does not take the derivatives that are given.
u32 polynomialCountOf(const CamSectionCalc& section);

// Fills exactly that many polynomials.
Error calculateSection(const CamSectionCalc& section, std::span<CamPolynom> polynomials);

} // namespace vrd7::mc
