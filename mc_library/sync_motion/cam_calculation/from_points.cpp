/*
 * Calculates a cam profile from a table of points. The inputs are checked, the points are divided
 * among polynomials, the method chosen by the mode fills in the coefficients, the ends of the
 * profile get their slopes and curvatures, and the result is copied out. All steps before the last
 * work in the TAip work area, so the caller's profile stays untouched when one of them reports an
 * error.
 */
#include "mc_library/sync_motion/cam_calculation/from_points.h"

#include "mc_library/sync_motion/cam_calculation/corrections.h"
#include "mc_library/sync_motion/cam_calculation/interpolations.h"

#include <cmath>
#include <cstring>

namespace vrd7::mc {
namespace {

struct Method {
    Interpolation* fctpInterpolImpl;
    u32 order;
};

// By the high byte of the mode. The spline's own order is 3, but the corrections at the profile's ends need 5.
constexpr Method methods[] = {
    {TaNatsplineInterpolation, 5},      {TaNatsplineInterpolation, 5}, {TaSlopeInterpolation, 5},
    {TaSlopecurvatureInterpolation, 5}, {TaBestfitInterpolation, 5},   {TaBestfitInterpolation, 6},
};

// Mode 0x0203 gives 2, the slope interpolation; the low byte plays no part in the choice. The
// result may lie past the table, so checkInputs() must have passed before it is used as an index.
u32 methodIndex(const CamPointsOptions& options)
{
    return raw(options.Mode) / 0x100U;
}

// Any value other than 1 means an open profile.
bool isCyclic(const CamPointsOptions& options)
{
    return options.Cyclic == 1;
}

Error checkInputs(const PointTable& points, const CamPointsOptions& options)
{
    if (const Error error = checkIpPos(points); error != Error::none)
        return error;
    if (points.slaves == nullptr)
        return Error::invalidDataAddress;
    if (methodIndex(options) >= std::size(methods))
        return Error::invalidInterpolationMode;
    // A maximum of 0 passes; it later stands for as many as the work area holds.
    if (options.MaxPolynomials > TAip::mostPolynomials)
        return Error::tooManyPolynomials;
    const f32 endValues[] = {options.StartSlope, options.StartCurvature, options.EndSlope, options.EndCurvature};
    // A cyclic profile derives its end values itself, so the given ones may then be anything, even
    // NaN.
    const bool finite = allFinite({points.slaves, points.count}) && (isCyclic(options) || allFinite(endValues));
    return finite ? Error::none : Error::invalidInput;
}

void TaInterpolInit(TAip& work, const PointTable& points, u32 order)
{
    work.points = points;
    work.order = order;
    work.polynomial_count = 0;
    work.boundary_points[0] = 0;
    // Coefficients that a method does not set must be 0, because writeProfile() copies whole rows.
    std::memset(work.coefficients, 0, sizeof work.coefficients);
}

// The straight distance of a point from the one before it.
f64 TaEquiArclengthSelector_distance(const PointTable& points, u32 point)
{
    // Needs a point from 1 on. Master and slave units are mixed as plain numbers: a run of 3 and a
    // rise of 4 give 5.
    const f32 run = points.getIpposition(point) - points.getIpposition(point - 1);
    const f32 rise = points.getIpvalue(point) - points.getIpvalue(point - 1);
    return std::sqrt(f64{run * run + rise * rise});
}

f64 TaBoundariesSelector_getFullDistance(const PointTable& points)
{
    f64 sum = 0.0;
    for (u32 point = 1; point < points.count; ++point)
        sum += TaEquiArclengthSelector_distance(points, point);
    return sum;
}

// A polynomial ends at the first point at which it has had its share of the curve's length, and the last at the last.
void insertBoundaries(TAip& work, u32 mostPolynomials)
{
    const PointTable& points = work.points;
    u32& count = work.polynomial_count;
    // With few enough points, each interval between neighbours gets its own polynomial.
    if (points.last() <= mostPolynomials) {
        for (u32 point = 1; point < points.count; ++point)
            work.boundary_points[++count] = point;
        return;
    }
    // The maximum must not be 0 here; the caller has replaced it. With 11 points spaced 10 apart
    // along the curve and at most 4 polynomials, the share is 25, so the boundaries fall at points
    // 3, 5 and 8, where 30, 50 and 80 are covered, and at the last point, 10.
    const f64 share = TaBoundariesSelector_getFullDistance(points) / mostPolynomials;
    f64 covered = 0.0;
    // Stops one polynomial short of the maximum to keep the last one for the rest. A point ends at
    // most one polynomial, so a long jump cannot produce an empty one.
    for (u32 point = 1; point < points.last() && count + 1 < mostPolynomials; ++point) {
        covered += TaEquiArclengthSelector_distance(points, point);
        if ((count + 1) * share - covered <= camTolerance)
            work.boundary_points[++count] = point;
    }
    work.boundary_points[++count] = points.last();
}

// An open profile makes do without a correction that fails.
Error applyEndConditions(TAip& work, const CamPointsOptions& options)
{
    if (isCyclic(options))
        return setCyclic(work);
    // The slope is set before the curvature, because its correction would disturb a curvature
    // already set.
    setLeftDerivative(work, options.StartSlope, 1);
    setLeftDerivative(work, options.StartCurvature, 2);
    setRightDerivative(work, options.EndSlope, 1);
    setRightDerivative(work, options.EndCurvature, 2);
    return Error::none;
}

Error writeProfile(const TAip& work, CamProfileData& profile)
{
    const u32 count = work.polynomial_count;
    // The periods come from the last boundary and the rise of the slave from first to last
    // boundary, not from the options.
    const auto periods = periodsOf(work.getBoundary(count), work.valueAtBoundary(count) - work.valueAtBoundary(0));
    if (!periods)
        return Error::invalidLastPointPosition;
    // All coefficients are checked before the first is copied, so a failed calculation cannot
    // leave a mixed profile.
    for (u32 index = 0; index < count; ++index)
        if (!allFinite(work.coefficients[index]))
            return Error::calculationFailed;

    for (u32 index = 0; index < count; ++index) {
        CamPolynom& polynomial = profile.polynomials[index];
        std::memcpy(polynomial.coefficients, work.coefficients[index], sizeof polynomial.coefficients);
        polynomial.master_end = work.getBoundary(index + 1);
    }
    // After a best fit this shifts the whole first polynomial, and leaves a small step at its end.
    profile.polynomials[0].coefficients[0] = work.valueAtBoundary(0);
    profile.master_period = periods->master;
    profile.slave_period = periods->slave;
    profile.polynomial_count = count;
    return Error::none;
}

} // namespace

Error CalculateCamFromPoints(TAip& work, const CamPoints& points, const CamPointsOptions& options,
                             CamProfileData& profile)
{
    const PointTable table{points.masters, points.slaves, points.count, options.MasterPeriod};
    if (const Error error = checkInputs(table, options); error != Error::none)
        return error;
    const Method& method = methods[methodIndex(options)];
    TaInterpolInit(work, table, method.order);
    insertBoundaries(work, options.MaxPolynomials == 0 ? TAip::mostPolynomials : options.MaxPolynomials);
    // The boundaries must be set by now, and the end conditions follow because they correct the
    // coefficients that this call produces.
    if (const Error error = method.fctpInterpolImpl(work); error != Error::none)
        return error;
    if (const Error error = applyEndConditions(work, options); error != Error::none)
        return error;
    return writeProfile(work, profile);
}

} // namespace vrd7::mc
