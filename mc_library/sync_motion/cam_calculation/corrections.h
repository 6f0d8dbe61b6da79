// Gives interpolated polynomials the derivatives they should have at their ends, by taking off the polynomial of lowest
// order that makes up the difference. A correction of one derivative keeps the lower ones at both ends, and that one at
// the other end; higher ones may change. A correction that fails changes nothing.
#pragma once

#include "mc_library/sync_motion/cam_calculation/work_area.h"

namespace vrd7::mc {

// At the start and at the end of the profile. Derivative 1 is the slope, and 2 the curvature.
Error setLeftDerivative(TAip& work, f64 value, u32 derivative);
Error setRightDerivative(TAip& work, f64 value, u32 derivative);

// Gives both ends of the profile the mean of their slopes, and then of their curvatures.
Error setCyclic(TAip& work);

// Makes position, slope and curvature continuous: at each inner boundary they become the mean of its two sides.
void joinPolynomials(TAip& work);

} // namespace vrd7::mc
