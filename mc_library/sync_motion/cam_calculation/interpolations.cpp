/*
 * Fills the coefficients of a work area whose boundaries are already chosen, each polynomial
 * running from the start of its interval. The spline solves one equation system for all boundary
 * slopes, while the two quintic methods take slopes and curvatures straight from the point table.
 * The best fit solves a system of its own for each interval and joins the results afterwards.
 * Spline and best fit share the work area's equation system, so a solution has to be read before
 * the next system is set up.
 */
#include "mc_library/sync_motion/cam_calculation/interpolations.h"

#include "mc_library/sync_motion/cam_calculation/corrections.h"

#include <algorithm>
#include <cmath>

namespace vrd7::mc {
namespace {

f32 riseOf(const TAip& work, u32 polynomial)
{
    return work.valueAtBoundary(polynomial + 1) - work.valueAtBoundary(polynomial);
}

// The unknowns are the slopes at the boundaries. An inner row asks for the same curvature on both sides.
bool solveSplineSlopes(TAip& work)
{
    // There is one row for each boundary, so one more than there are intervals. The first and last
    // rows simply fix the outer slopes.
    McEquSys& system = work.equ_sys;
    const u32 end = work.polynomial_count;
    system.CMmaLinearEquationsInit(end + 1);
    system.CMmaSetCoefficient(0, 0, 1.0);
    system.CMmaSetRightHandSide(0, riseOf(work, 0) / work.lengthOf(0));
    // Two intervals of length 1 that rise by 1 and 3 have the outer slopes 1 and 3. The inner row
    // then reads 1 + 4 m + 3 = 12, which gives the middle slope 2.
    for (u32 row = 1; row < end; ++row) {
        const f64 before = work.lengthOf(row - 1);
        const f64 after = work.lengthOf(row);
        system.CMmaSetCoefficient(row, row - 1, 1 / before);
        system.CMmaSetCoefficient(row, row, 2 * (1 / before + 1 / after));
        system.CMmaSetCoefficient(row, row + 1, 1 / after);
        system.CMmaSetRightHandSide(row,
                                    3 * (riseOf(work, row - 1) / before / before + riseOf(work, row) / after / after));
    }
    system.CMmaSetCoefficient(end, end, 1.0);
    system.CMmaSetRightHandSide(end, riseOf(work, end - 1) / work.lengthOf(end - 1));
    return system.CMmaCalculate();
}

// What a quintic has at one of its boundaries.
struct Joint {
    f32 position;
    f64 slope;
    f64 curvature;
};

// The rise and the lower powers of the length are in single precision.
void setAllCoeffs(TAip& work, u32 polynomial, const Joint& from, const Joint& to)
{
    const f32 h = work.lengthOf(polynomial);
    const f32 h2 = h * h;
    const f32 h3 = h2 * h;
    const f64 h4 = f64{h} * h * h * h;
    const f64 h5 = h4 * h;
    const f32 rise = to.position - from.position;
    // These solve the six conditions at both ends. With length 1, rise 1 and no slopes or
    // curvatures, the upper three are 10, -15 and 6: they add up to the rise, and the end slope 30
    // - 60 + 30 is 0.
    const f64 coefficients[] = {
        from.position,
        from.slope,
        from.curvature / 2,
        10 * rise / h3 - (4 * to.slope + 6 * from.slope) / h2 + (to.curvature - 3 * from.curvature) / 2 / h,
        -15 * rise / h4 + (7 * to.slope + 8 * from.slope) / h3 + (3 * from.curvature - 2 * to.curvature) / 2 / h2,
        6 * rise / h5 - 3 * (from.slope + to.slope) / h4 + (to.curvature - from.curvature) / 2 / h3,
    };
    for (u32 power = 0; power < std::size(coefficients); ++power)
        work.setCoeff(polynomial, power, coefficients[power]);
}

// The mean over the boundary and the points a quarter of the way to its neighbours.
f64 smoothedCurvature(const TAip& work, u32 boundary)
{
    const PointTable& points = work.points;
    const auto towards = [&](u32 neighbour) {
        return points.getCurv(points.next((3 * work.getBoundary(boundary) + work.getBoundary(neighbour)) * 0.25F));
    };
    const f64 own = points.getCurv(work.boundary_points[boundary]);
    // The boundary must not be 0, or the unsigned subtraction would wrap. The last boundary has no
    // right neighbour and stands in for it itself.
    return (towards(boundary - 1) + own + towards(std::min(boundary + 1, work.polynomial_count))) / 3;
}

// Each joint is calculated once and serves as the end of one quintic and the start of the next.
// That is what makes the curve continuous up to the curvature.
Error joinWithQuintics(TAip& work, bool withCurvature)
{
    const auto jointAt = [&](u32 boundary) {
        return Joint{work.valueAtBoundary(boundary), work.points.getSlope(work.boundary_points[boundary]),
                     withCurvature && boundary != 0 ? smoothedCurvature(work, boundary) : 0.0};
    };
    Joint from = jointAt(0);
    for (u32 polynomial = 0; polynomial < work.polynomial_count; ++polynomial) {
        const Joint to = jointAt(polynomial + 1);
        setAllCoeffs(work, polynomial, from, to);
        from = to;
    }
    return Error::none;
}

struct PointWindow {
    u32 first;
    u32 last;
};

// The points of an interval and a fifth of those of each neighbour, widened if they do not decide a polynomial.
PointWindow fitWindow(const TAip& work, u32 polynomial, u32 degree)
{
    // Adding 2 before the division rounds to the nearest point: boundary 10 with neighbour 3 gives
    // 45 / 5 = 9. At the ends of the table the boundary is its own neighbour, so the window stops
    // there.
    const auto reachingInto = [&](u32 boundary, u32 neighbour) {
        const u32 fifths = 4 * work.boundary_points[boundary] + work.boundary_points[neighbour];
        return (fifths + 2) / 5;
    };
    const u32 first = reachingInto(polynomial, polynomial == 0 ? 0 : polynomial - 1);
    const u32 last = reachingInto(polynomial + 1, std::min(polynomial + 2, work.polynomial_count));
    if (last - first >= degree)
        return {first, last};
    // Widens to exactly degree + 1 points, about evenly on both sides but within the table. For
    // degree 5, the window 4 to 6 lacks 3 and becomes 3 to 8, or 2 to 7 if point 7 is the last.
    // The inner minimum keeps the unsigned difference from wrapping.
    const u32 missing = degree - (last - first);
    const u32 start = std::min(first - std::min(first, missing / 2), work.points.last() - degree);
    return {start, start + degree};
}

// Solves the normal equations of the least-squares problem.
bool createBestfitPolynom(TAip& work, u32 polynomial)
{
    // A table of n points decides a polynomial of degree n - 1 at most. fitWindow() also relies on
    // this limit when it subtracts the degree from the last index.
    const u32 degree = std::min(work.order, work.points.last());
    const PointWindow window = fitWindow(work, polynomial, degree);
    f64 powerSums[2 * TAip::highestOrder + 1]{};
    f64 weightedSums[2 * TAip::highestOrder + 1]{};
    for (u32 point = window.first; point <= window.last; ++point) {
        // Measured from the interval's start, as the coefficients are; it is negative for points
        // taken from the interval before.
        const f64 distance = work.points.getIpposition(point) - work.getBoundary(polynomial);
        for (u32 power = 0; power <= 2 * degree; ++power) {
            const f64 term = std::pow(distance, power);
            powerSums[power] += term;
            weightedSums[power] += work.points.getIpvalue(point) * term;
        }
    }

    McEquSys& system = work.equ_sys;
    system.CMmaLinearEquationsInit(degree + 1);
    // Distances 0, 1, 2 with values 1, 3, 5 and degree 1 give 3a + 3b = 9 and 3a + 5b = 13, hence
    // a = 1 and b = 2.
    for (u32 row = 0; row <= degree; ++row) {
        for (u32 column = 0; column <= degree; ++column)
            system.CMmaSetCoefficient(row, column, powerSums[row + column]);
        system.CMmaSetRightHandSide(row, weightedSums[row]);
    }
    if (!system.CMmaCalculate())
        return false;
    for (u32 power = 0; power <= degree; ++power)
        work.setCoeff(polynomial, power, system.CMmaGetSolution(power));
    return true;
}

} // namespace

Error TaNatsplineInterpolation(TAip& work)
{
    if (work.polynomial_count < 2)
        return Error::tooFewCamPoints;
    if (!solveSplineSlopes(work))
        return Error::calculationFailed;
    // In the example of solveSplineSlopes(), the quadratic coefficients become -1 and 2 and the
    // first cubic one 1. Both sides of the middle boundary then have the curvature 4.
    for (u32 polynomial = 0; polynomial < work.polynomial_count; ++polynomial) {
        const f64 length = work.lengthOf(polynomial);
        const f64 chord = riseOf(work, polynomial) / length;
        const f64 startSlope = work.equ_sys.CMmaGetSolution(polynomial);
        const f64 endSlope = work.equ_sys.CMmaGetSolution(polynomial + 1);
        work.setCoeff(polynomial, 0, work.valueAtBoundary(polynomial));
        work.setCoeff(polynomial, 1, startSlope);
        work.setCoeff(polynomial, 2, (3 * chord - 2 * startSlope - endSlope) / length);
        work.setCoeff(polynomial, 3, (startSlope - 2 * chord + endSlope) / (length * length));
    }
    return Error::none;
}

Error TaSlopeInterpolation(TAip& work)
{
    return joinWithQuintics(work, false);
}

Error TaSlopecurvatureInterpolation(TAip& work)
{
    return joinWithQuintics(work, true);
}

Error TaBestfitInterpolation(TAip& work)
{
    for (u32 polynomial = 0; polynomial < work.polynomial_count; ++polynomial)
        if (!createBestfitPolynom(work, polynomial))
            return Error::calculationFailed;
    // The fits know nothing of each other and need not meet at the boundaries, so joining has to
    // wait until all of them exist.
    joinPolynomials(work);
    return Error::none;
}

} // namespace vrd7::mc
