// The motion laws of VDI 2143 in normalised form: as x goes from 0 to 1, so does the position. The first half of a law
// accelerates and ends at the turning point `lambda`, which lies between 0 and 1; the second half brakes.
#pragma once

#include "mc_library/sync_motion/cam_calculation/numbers.h"

namespace vrd7::mc {

struct LawParameters {
    f32 lambda;
    f32 startSlope; // for the modified sine and the harmonic combination
    f32 endSlope;   // for the modified sine
};

using LawValue = CamMotion<f64>;
using NormalisedLaw = LawValue(const LawParameters& law, f64 x);

// From rest to rest.
NormalisedLaw quadraticParabola;
NormalisedLaw simpleSine;
NormalisedLaw inclinedSine;
NormalisedLaw modifiedAccelerationTrapezoid;
// From one slope to another.
NormalisedLaw modifiedSine;
// Into a reversal: the trapezoid from rest, the harmonic combination from a slope. Mirrored, they lead out of one.
NormalisedLaw ModAccTrapRUURNorm;
NormalisedLaw harmonicCombination;

// The turning point at which a law has a curvature of this magnitude in its reversal; nothing when there is none.
std::optional<f32> simpleSineLambda(f32 curvature);
std::optional<f32> trapezoidLambda(f32 curvature);
std::optional<f32> harmonicCombinationLambda(f32 curvature, f32 startSlope);

// From a higher start slope, the harmonic combination would have to brake in its first half too.
f64 harmonicCombinationSlopeLimit(f32 lambda);

} // namespace vrd7::mc
