/*
 * Samples a finished cam profile at given or evenly spread master positions, or reads the boundary
 * points of its polynomials. Both ways share the helpers for start and end points, which read
 * derivatives straight from the coefficients, because each polynomial counts its master distance
 * from its own start. Both check the polynomial count before they touch a polynomial, and both
 * refuse results that are not finite.
 */
#include "mc_library/sync_motion/cam_calculation/conversion.h"

#include "mc_library/sync_motion/cam_calculation/numbers.h"
#include "mc_library/sync_motion/cam_calculation/point_table.h"

#include <cmath>

namespace vrd7::mc {
namespace {

// Compares exactly: even a tiny remainder in a higher coefficient makes the polynomial count as
// curved, and so does NaN.
bool isStraight(const CamPolynom& polynomial)
{
    bool straight = true;
    for (const f32 coefficient : std::span{polynomial.coefficients}.subspan(2))
        straight = straight && coefficient == 0.0F;
    return straight;
}

// At distance 0 only one term of each derivative is left. For c0 + c1 x + c2 x² + ..., the second
// derivative is 2 c2, so a coefficient of 1.5 gives a curvature of 3.
CamSectionPoint startPointOf(const CamProfileData& profile, u32 index)
{
    const CamPolynom& polynomial = profile.polynomials[index];
    return {.MasterPosition = profile.masterStartOf(index),
            .SlavePosition = polynomial.coefficients[0],
            .Slope = polynomial.coefficients[1],
            .Curvature = 2 * polynomial.coefficients[2],
            .Law = isStraight(polynomial) ? CamLaw::straightLine : CamLaw::fifthOrderPolynomial};
}

CamSectionPoint endPointOf(const CamProfileData& profile)
{
    // Needs at least one polynomial, or the index would wrap; the callers check the count first.
    const u32 last = profile.polynomial_count - 1;
    const CamPolynom& polynomial = profile.polynomials[last];
    // The end lies at this distance from the start of the last polynomial: with a period of 360
    // and a start at 270, the derivatives are taken at 90.
    const f32 length = static_cast<f32>(profile.master_period) - profile.masterStartOf(last);
    return {.MasterPosition = polynomial.master_end,
            .SlavePosition = static_cast<f32>(profile.slave_period),
            .Slope = static_cast<f32>(evalPolyDerivative(polynomial.coefficients, length, 1)),
            .Curvature = static_cast<f32>(evalPolyDerivative(polynomial.coefficients, length, 2)),
            .Law = CamLaw::endOfProfile};
}

bool isFinite(const CamSectionPoint& point)
{
    return allFinite({{point.MasterPosition, point.SlavePosition, point.Slope, point.Curvature}});
}

} // namespace

// The comparisons are put so that NaN fails them.
Error checkSamplePositions(const f32* masters, u16 count)
{
    if (count <= 2)
        return Error::invalidInput;
    // Evenly spread points need no further check.
    if (masters == nullptr)
        return Error::none;
    const bool endsFit = masters[0] < camTolerance && fractionOf(masters[count - 1]) < camTolerance;
    if (!endsFit)
        return Error::invalidBoundary;
    // Equal neighbours fail too: 0, 10, 10 is refused at the third point.
    for (u32 index = 1; index < count; ++index)
        if (!std::isgreater(masters[index], masters[index - 1]))
            return Error::masterNotMonotonic;
    return Error::none;
}

// On an error, `slaves` may already be partly or wholly overwritten.
Error calculatePointsFromCam(const CamProfileData& profile, const f32* masters, std::span<f32> slaves,
                             CamPointsOptions& options)
{
    if (!profile.hasValidCount())
        return Error::invalidPolynomialCount;
    const PointTable points{masters, nullptr, static_cast<u32>(slaves.size()), static_cast<i32>(profile.master_period)};
    for (u32 index = 0; index < points.count; ++index) {
        const CamPosition slave = camSlavePosition(&profile, points.getIpposition(index), {});
        if (slave.error != Error::none)
            return slave.error;
        // The slave period is a whole number, so the last value is freed of rounding residue:
        // 99.99998 becomes 100.
        slaves[index] = index == points.last() ? std::round(slave.value) : slave.value;
    }
    const CamSectionPoint start = startPointOf(profile, 0);
    const CamSectionPoint end = endPointOf(profile);
    if (!allFinite(slaves) || !isFinite(start) || !isFinite(end))
        return Error::invalidInput;
    // With these options the points can go back into a spline calculation that meets the profile's
    // slope and curvature at both ends.
    options = {.Mode = CamInterpolation::cubicSpline,
               .MasterPeriod = points.period,
               .StartSlope = start.Slope,
               .StartCurvature = start.Curvature,
               .EndSlope = end.Slope,
               .EndCurvature = end.Curvature};
    return Error::none;
}

Error calculateSectionsFromCam(const CamProfileData& profile, CamSectionPoint* points)
{
    if (!profile.hasValidCount())
        return Error::invalidPolynomialCount;
    // Runs one past the last polynomial: three polynomials give four points, the last from
    // endPointOf(). On an error, the points up to and including the bad one have been written.
    for (u32 index = 0; index <= profile.polynomial_count; ++index) {
        points[index] = index < profile.polynomial_count ? startPointOf(profile, index) : endPointOf(profile);
        if (!isFinite(points[index]))
            return Error::invalidInput;
    }
    return Error::none;
}

} // namespace vrd7::mc
