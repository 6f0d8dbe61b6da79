/*
 * Checks the pure arithmetic of couplings with exact numbers: scaling gear factors, the signed way
 * within a period, and the next point of a start grid. No machine is needed, and no call depends
 * on another.
 */
#include "mc_library/sync_motion/coupling/gear_arithmetic.h"
#include "mc_library/sync_motion/coupling/master.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vrd7::mc {
namespace {

TEST(GearFactors, AreTheSmallestMultiplesThatOutlastTwoCycles)
{
    constexpr f32 cycle = 0.0005F;
    EXPECT_EQ(CalculateGearFactors(cycle, 0, 2, 3), (GearFactors{2, 3}));
    // Two cycles cover 2 * 0.0005 * 99500 = 99.5 units. 14 * 7 = 98 falls short, so both factors
    // are taken 15 times.
    EXPECT_EQ(CalculateGearFactors(cycle, 99500, 7, -3), (GearFactors{105, -45}));
    EXPECT_EQ(CalculateGearFactors(cycle, 99500, 1000, 1), (GearFactors{1000, 1}));

    EXPECT_FALSE(CalculateGearFactors(cycle, 3e12F, 1, 1));
    EXPECT_FALSE(CalculateGearFactors(cycle, 1e9F, 1, 32767));
    // 2.1e9 units would still fit 32 signed bits, but the next multiple of 2e9 is 4e9, which does
    // not.
    EXPECT_FALSE(CalculateGearFactors(cycle, 2.1e12F, 2'000'000'000, 1));
    EXPECT_FALSE(CalculateGearFactors(cycle, NAN, 1, 1));
}

TEST(SyncDistance, GoesTheWayThatTheModeSays)
{
    using enum GearSyncMode;
    const struct {
        // At exactly half a period the shortest way keeps the sign of to - from: 180 from 0 to
        // 180, -180 back.
        i32 from, to, shortest, positive, negative;
    } cases[] = {{350, 10, 20, 20, -340},
                 {10, 350, -20, 340, -20},
                 {0, 180, 180, 180, -180},
                 {180, 0, -180, 180, -180},
                 {5, 5, 0, 0, 0}};
    for (const auto& way : cases) {
        EXPECT_EQ(syncDistance(way.from, way.to, 360, shortest), way.shortest);
        EXPECT_EQ(syncDistance(way.from, way.to, 360, positive), way.positive);
        EXPECT_EQ(syncDistance(way.from, way.to, 360, negative), way.negative);
        EXPECT_EQ(syncDistance(way.from, way.to, 360, withinPeriod), way.to - way.from);
    }
}

TEST(StartGrid, IsOnlySteppedUpwardsAndWraps)
{
    EXPECT_EQ(nextGridPoint(100, 360, 100), 100);
    EXPECT_EQ(nextGridPoint(100, 360, 101), 460);
    EXPECT_EQ(nextGridPoint(100, 360, 820), 820);
    EXPECT_EQ(nextGridPoint(900, 360, 0), 900);
    // The next multiple of 1024 is 2^31, one past INT32_MAX, and wraps to INT32_MIN.
    EXPECT_EQ(nextGridPoint(0, 1024, INT32_MAX - 1), INT32_MIN);
}

} // namespace
} // namespace vrd7::mc
