// The ways to lay polynomials along a table of points. Each finds the boundaries chosen and the coefficients 0.
#pragma once

#include "mc_library/sync_motion/cam_calculation/work_area.h"

namespace vrd7::mc {

using Interpolation = Error(TAip& work);

// Cubics through the boundary points, continuous up to the curvature. The end slopes are those of the outer chords.
Interpolation TaNatsplineInterpolation;

// Quintics through the boundary points, with the slopes that their neighbours in the table suggest. The curvature at
// the boundaries is 0 in the first, and estimated likewise in the second.
Interpolation TaSlopeInterpolation;
Interpolation TaSlopecurvatureInterpolation;

// A least-squares polynomial for each interval, then made continuous up to the curvature.
Interpolation TaBestfitInterpolation;

} // namespace vrd7::mc
