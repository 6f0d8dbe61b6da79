/*
 * Solves linear systems with one reused solver object and checks the answers. The helper sizes the
 * solver, sets coefficients and right-hand sides, calculates, and only then reads the solution; a
 * refused system comes back as no value. One test compares banded with dense solving and puts the
 * answers back into the random rows, the other uses small systems with known outcomes.
 */
#include "mc_library/sync_motion/cam_calculation/equations.h"
#include "tests/mc_library/cam_calculation/fixture.h"

namespace vrd7::mc {
namespace {

using Vector = std::vector<f64>;
using Matrix = std::vector<Vector>;

// Zeros that are set count towards the band, so with them the solver works on the whole matrix.
enum class Zeros : bool { leftOut, set };

std::optional<Vector> solve(McEquSys& system, const Matrix& matrix, const Vector& right, Zeros zeros = Zeros::set)
{
    system.CMmaLinearEquationsInit(right.size());
    for (u32 row = 0; row < right.size(); ++row) {
        for (u32 column = 0; column < right.size(); ++column)
            if (matrix[row][column] != 0 || zeros == Zeros::set)
                system.CMmaSetCoefficient(row, column, matrix[row][column]);
        system.CMmaSetRightHandSide(row, right[row]);
    }
    if (!system.CMmaCalculate())
        return std::nullopt;
    Vector solution;
    for (u32 index = 0; index < right.size(); ++index)
        solution.push_back(system.CMmaGetSolution(index));
    return solution;
}

// To 10^-12 of the terms in the row.
void expectSatisfied(const Vector& row, const Vector& solution, f64 right)
{
    f64 sum = 0;
    // The 1 keeps the tolerance above zero where the solution is zero but the row is not.
    f64 size = 0;
    for (u32 column = 0; column < row.size(); ++column) {
        sum += row[column] * solution[column];
        size += std::abs(row[column]) * (1 + std::abs(solution[column]));
    }
    EXPECT_NEAR(sum, right, 1e-12 * size);
}

TEST(EquationSystem, SolvesBandedSystemsToTheSameBitsAsDenseOnes)
{
    Random random{65};
    const auto system = std::make_unique<McEquSys>();
    // Sizes fall, so after the first each system is solved in an object that a larger one has just
    // used.
    for (int size = 65; size >= 1; --size) {
        SCOPED_TRACE(size);
        const int below = 1 + random.below(4);
        const int above = 1 + random.below(4);
        Matrix matrix(size, Vector(size));
        Vector right(size);
        for (int row = 0; row < size; ++row) {
            // The right-hand side shares the scale, so rows differ widely in magnitude without any
            // effect on the exact solution.
            const f64 scale = std::pow(10, random.between(-9, 9));
            for (int column = std::max(0, row - below); column <= std::min(size - 1, row + above); ++column)
                matrix[row][column] = scale * random.between(-1, 1);
            right[row] = scale * random.between(-1, 1);
        }
        const auto banded = solve(*system, matrix, right, Zeros::leftOut);
        ASSERT_TRUE(banded);
        EXPECT_EQ(banded, solve(*system, matrix, right, Zeros::set));
        for (int row = 0; row < size; ++row)
            expectSatisfied(matrix[row], *banded, right[row]);
    }
}

TEST(EquationSystem, TellsASingularSystemFromOneThatNeedsItsRowsExchanged)
{
    const auto system = std::make_unique<McEquSys>();
    // Both diagonal elements are 0: the second row gives 4x = 8, the first 2y = 6.
    EXPECT_EQ(solve(*system, {{0, 2}, {4, 0}}, {6, 8}), (Vector{2, 3}));
    EXPECT_EQ(solve(*system, {{1, 2}, {0, 0}}, {1, 1}), std::nullopt);
    EXPECT_EQ(solve(*system, {{1, 2}, {2, 4}}, {1, 1}), std::nullopt);
    // After a refusal the solution reads 0, not the 2 that the first system put there.
    EXPECT_EQ(system->CMmaGetSolution(0), 0);
}

} // namespace
} // namespace vrd7::mc
