// The arithmetic that the cam calculations share: how a result becomes a coefficient or a period of a profile.
#pragma once

#include "mc_library/sync_motion/cam_profile/evaluation.h"
#include "mc_library/sync_motion/cam_table/cam_table.h"

#include <limits>
#include <optional>
#include <span>

namespace vrd7::mc {

// The slave's position, slope and curvature at some master position.
template <typename Real>
struct CamMotion {
    Real position;
    Real slope;
    Real curvature;
};

// A coefficient as it is stored: 0 in place of a subnormal number, and the largest number in place of infinity. NaN
// stays, so a calculation looks at its results with allFinite().
constexpr f32 narrowed(f64 value)
{
    constexpr f64 smallest = std::numeric_limits<f32>::min();
    constexpr f64 largest = std::numeric_limits<f32>::max();
    if (value > -smallest && value < smallest)
        return 0.0F;
    return static_cast<f32>(value > largest ? largest : value < -largest ? -largest : value);
}

bool allFinite(std::span<const f32> values);

// What is left of a position when its whole part is taken off.
f32 fractionOf(f32 position);

// n (n - 1) ... down to `factors` factors: what differentiating that often puts before the n-th power.
constexpr u32 fallingFactorial(u32 n, u32 factors)
{
    u32 product = 1;
    for (u32 taken = 0; taken < factors; ++taken)
        product *= n - taken;
    return product;
}

// A derivative of a polynomial at a distance from its start. Derivative 0 is the value.
f64 evalPolyDerivative(std::span<const f32> coefficients, f64 distance, u32 derivative);

// The master's end is cut to a whole number and the slave's rise rounded, halves away from zero. Nothing when a profile
// cannot have these periods.
std::optional<CamPeriods> periodsOf(f32 masterEnd, f32 slaveRise);

} // namespace vrd7::mc
