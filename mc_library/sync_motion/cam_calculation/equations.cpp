/*
 * Solves a banded system in three stages: row scales are found, the matrix is replaced by its two
 * triangular factors, and the right-hand side is turned into the solution. The caller begins with
 * CMmaLinearEquationsInit, sets the nonzero coefficients and right-hand sides, calls CMmaCalculate
 * and then reads the unknowns. As matrix and right-hand side are overwritten, each new system must
 * begin with the initialization again.
 */
#include "mc_library/sync_motion/cam_calculation/equations.h"

#include <algorithm>
#include <cmath>

namespace vrd7::mc {

void McEquSys::CMmaLinearEquationsInit(u32 dimension)
{
    solved_ = false;
    dimension_ = std::clamp(dimension, 1U, mostUnknowns);
    below_ = above_ = 0;
    for (u32 row = 0; row < dimension_; ++row)
        std::fill_n(matrix_[row], dimension_, 0.0);
    std::fill_n(right_, dimension_, 0.0);
}

void McEquSys::CMmaSetCoefficient(u32 row, u32 column, f64 value)
{
    if (row >= dimension_ || column >= dimension_)
        return;
    solved_ = false;
    matrix_[row][column] = value;
    // The band only grows until the next initialization: setting row 2, column 0 makes below_ 2,
    // even if the value is 0.
    if (row > column)
        below_ = std::max(below_, row - column);
    else
        above_ = std::max(above_, column - row);
}

void McEquSys::CMmaSetRightHandSide(u32 row, f64 value)
{
    if (row >= dimension_)
        return;
    solved_ = false;
    right_[row] = value;
}

bool McEquSys::CMmaCalculate()
{
    solved_ = scaleRows() && CMmaLU_Decompose();
    if (solved_)
        CMmaLU_Solve();
    return solved_;
}

// The scales only weigh pivot candidates; the matrix itself stays unscaled. A row of zeros makes
// the system singular and has no scale.
bool McEquSys::scaleRows()
{
    for (u32 row = 0; row < dimension_; ++row) {
        f64 largest = 0.0;
        for (u32 column = row - std::min(row, below_); column < columnsEnd(row); ++column)
            largest = std::max(largest, std::abs(matrix_[row][column]));
        if (largest == 0.0)
            return false;
        scales_[row] = 1.0 / largest;
    }
    return true;
}

// Weighs an entry against the largest of its row: 1 in a row with 1000 counts 0.001, and 0.5 in a
// row with nothing larger counts 1 and wins. On a tie the lower row is taken.
u32 McEquSys::pivotFor(u32 column) const
{
    u32 pivot = column;
    f64 best = 0.0;
    for (u32 row = column; row < rowsEnd(column); ++row) {
        const f64 weight = scales_[row] * std::abs(matrix_[row][column]);
        if (weight >= best) {
            best = weight;
            pivot = row;
        }
    }
    return pivot;
}

// An exchange of rows leaves the factors of earlier columns where they are, which keeps them within the band.
bool McEquSys::CMmaLU_Decompose()
{
    for (u32 step = 0; step < dimension_; ++step) {
        const u32 pivot = pivotFor(step);
        const u32 end = columnsEnd(step);
        if (pivot != step) {
            std::swap_ranges(matrix_[step] + step, matrix_[step] + end, matrix_[pivot] + step);
            // One direction is enough, since the row now at `step` is never a candidate again.
            scales_[pivot] = scales_[step];
        }
        pivots_[step] = static_cast<u8>(pivot);
        // The pivot has the largest weight, so a 0 here means that the column has nothing left to
        // eliminate with.
        if (matrix_[step][step] == 0.0)
            return false;
        const f64 reciprocal = 1.0 / matrix_[step][step];
        for (u32 row = step + 1; row < rowsEnd(step); ++row) {
            // The factor is kept in the place of the entry it eliminates, where CMmaLU_Solve needs
            // it.
            const f64 factor = matrix_[row][step] *= reciprocal;
            for (u32 column = step + 1; column < end; ++column)
                matrix_[row][column] -= factor * matrix_[step][column];
        }
    }
    return true;
}

void McEquSys::CMmaLU_Solve()
{
    for (u32 step = 0; step < dimension_; ++step) {
        // Each exchange must come just before its elimination step, because the factors of earlier
        // columns were not moved with their rows.
        std::swap(right_[step], right_[pivots_[step]]);
        for (u32 row = step + 1; row < rowsEnd(step); ++row)
            right_[row] -= matrix_[row][step] * right_[step];
    }
    // From the last row up, so that the unknowns to the right are already known.
    for (u32 row = dimension_; row-- > 0;) {
        f64 sum = right_[row];
        for (u32 column = row + 1; column < columnsEnd(row); ++column)
            sum -= matrix_[row][column] * right_[column];
        right_[row] = sum / matrix_[row][row];
    }
}

} // namespace vrd7::mc
