/*
 * Checks and converts the single-precision numbers that go into a profile, and evaluates its
 * polynomials in double precision.
 */
#include "mc_library/sync_motion/cam_calculation/numbers.h"

#include "shared/convert.h"

#include <cmath>

namespace vrd7::mc {

bool allFinite(std::span<const f32> values)
{
    bool finite = true;
    for (const f32 value : values)
        finite &= std::isfinite(value);
    return finite;
}

f32 fractionOf(f32 position)
{
    return position - std::trunc(position);
}

f64 evalPolyDerivative(std::span<const f32> coefficients, f64 distance, u32 derivative)
{
    f64 sum = 0.0;
    // Lower powers vanish when differentiated, so the sum starts at `derivative`. The first
    // derivative of {1, 2, 3} at 2 is 2 + 3 * 2 * 2 = 14.
    for (u32 power = derivative; power < coefficients.size(); ++power)
        sum += f64{coefficients[power]} * fallingFactorial(power, derivative) * std::pow(distance, power - derivative);
    return sum;
}

std::optional<CamPeriods> periodsOf(f32 masterEnd, f32 slaveRise)
{
    const auto master = truncated<u32>(masterEnd);
    const auto slave = truncated<i32>(std::round(slaveRise));
    if (!master || *master == 0 || !slave)
        return std::nullopt;
    return CamPeriods{*master, *slave};
}

} // namespace vrd7::mc
