// Where a cam profile is calculated from points. It is too large for a task's stack, so the library has one for all
// tasks, under lockMcEquSys.
#pragma once

#include "mc_library/sync_motion/cam_calculation/equations.h"
#include "mc_library/sync_motion/cam_calculation/numbers.h"
#include "mc_library/sync_motion/cam_calculation/point_table.h"

namespace vrd7::mc {

// Polynomial i runs from boundary i to boundary i + 1, and its variable is the distance from boundary i.
struct TAip {
    static constexpr u32 mostPolynomials = CamProfileData::mostPolynomials;
    static constexpr u32 highestOrder = 6;

    PointTable points;
    u32 order = 0; // the highest power in use
    u32 polynomial_count = 0;
    u32 boundary_points[mostPolynomials + 1]{}; // every boundary is a point of the table
    f32 coefficients[mostPolynomials][highestOrder + 1]{};
    McEquSys equ_sys;

    u32 lastPolynomial() const { return polynomial_count - 1; }
    f32 getBoundary(u32 index) const { return points.getIpposition(boundary_points[index]); }
    f32 valueAtBoundary(u32 index) const { return points.getIpvalue(boundary_points[index]); }
    f32 lengthOf(u32 polynomial) const { return getBoundary(polynomial + 1) - getBoundary(polynomial); }

    void setCoeff(u32 polynomial, u32 power, f64 value) { coefficients[polynomial][power] = narrowed(value); }

    f64 derivativeAtStart(u32 polynomial, u32 derivative) const
    {
        return f64{coefficients[polynomial][derivative]} * fallingFactorial(derivative, derivative);
    }

    f64 derivativeAtEnd(u32 polynomial, u32 derivative) const
    {
        return evalPolyDerivative({coefficients[polynomial], order + 1}, lengthOf(polynomial), derivative);
    }
};

} // namespace vrd7::mc
