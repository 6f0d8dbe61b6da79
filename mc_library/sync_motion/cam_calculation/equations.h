// A system of linear equations, solved in place by LU decomposition with partial pivoting on implicitly scaled rows.
// It notes how far from the diagonal coefficients were set and works only within that band. All that it leaves out are
// products with zero, so the results are those of a dense solver, while a spline takes linear time.
#pragma once

#include "shared/types.h"

namespace vrd7::mc {

// Rows, columns and unknowns count from 0.
class McEquSys {
public:
    static constexpr u32 mostUnknowns = 65;

    // Begins a system in which everything is 0. The dimension is brought within 1 to mostUnknowns.
    void CMmaLinearEquationsInit(u32 dimension);

    // Both ignore an index outside the system.
    void CMmaSetCoefficient(u32 row, u32 column, f64 value);
    void CMmaSetRightHandSide(u32 row, f64 value);

    // False when the system is singular. Either way the coefficients are used up.
    bool CMmaCalculate();

    // 0 unless the system has been solved and has this unknown.
    f64 CMmaGetSolution(u32 index) const { return solved_ && index < dimension_ ? right_[index] : 0.0; }

private:
    bool CMmaLU_Decompose();
    void CMmaLU_Solve();
    bool scaleRows();
    u32 pivotFor(u32 column) const;

    // One past the last row that can hold something in a column, and one past the last such column of a row. Exchanging
    // rows widens the band above the diagonal by the width below it.
    u32 rowsEnd(u32 column) const { return withinSystem(column + below_ + 1); }
    u32 columnsEnd(u32 row) const { return withinSystem(row + below_ + above_ + 1); }
    u32 withinSystem(u32 end) const { return end < dimension_ ? end : dimension_; }

    bool solved_ = false;
    u32 dimension_ = 0;
    u32 below_ = 0;
    u32 above_ = 0;
    f64 matrix_[mostUnknowns][mostUnknowns]{};
    f64 right_[mostUnknowns]{};
    f64 scales_[mostUnknowns]{};
    u8 pivots_[mostUnknowns]{};
};

} // namespace vrd7::mc
