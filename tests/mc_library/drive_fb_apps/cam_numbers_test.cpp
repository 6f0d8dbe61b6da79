/*
 * Checks the arithmetic behind the cam coupling on plain values, without a machine or a drive:
 * scaling to increments, the cam's master length, the start on the master's grid, the distance
 * into the cam and the phase read from a packed status word. The cases are tables of inputs and
 * results, many of them at the ends of the 32-bit range, where a calculation in 32 bits would
 * overflow. The tests share no state and can run in any order.
 */
#include "mc_library/drive_fb_apps/cam_coupling/cam_numbers.h"

#include <gtest/gtest.h>

#include <cmath>

namespace vrd7::mc {
namespace {

TEST(CamNumbers, MasterSideValuesAddHalfAnIncrementOrRoundHalfAwayFromZero)
{
    constexpr MasterScale parameter{};
    constexpr MasterScale tenths{10.0F, 0.05F};
    // biased adds the half increment, then cuts towards zero: -1.6 + 0.5 = -1.1 gives -1, and
    // (-2.36 + 0.05) * 10 = -23.1 gives -23. rounded takes -23.6 to -24.
    const struct {
        MasterScale scale;
        f32 value;
        i32 biased;
        i32 rounded;
    } cases[] = {{parameter, -1.6F, -1, -2}, {parameter, 1.6F, 2, 2},    {parameter, -0.4F, 0, 0},
                 {tenths, 2.34F, 23, 23},    {tenths, -2.36F, -23, -24}, {tenths, 0.0F, 0, 0}};
    for (const auto& c : cases) {
        EXPECT_EQ(c.scale.biased(c.value), c.biased) << c.value;
        EXPECT_EQ(c.scale.rounded(c.value), c.rounded) << c.value;
    }
    // 3e9 lies beyond the i32 limit of about 2.147e9, and NaN has no integer at all, so neither
    // may yield a number.
    for (const f32 bad : {NAN, 3e9F, -3e9F}) {
        EXPECT_FALSE(parameter.biased(bad)) << bad;
        EXPECT_FALSE(parameter.rounded(bad)) << bad;
    }
    // scaled multiplies only; with the half increment the result would be -24.5.
    EXPECT_EQ(tenths.scaled(-2.5F), -25.0F);
}

TEST(CamNumbers, ACamMasterLengthIsRefusedWhenItIsZeroNegativeOrBeyond32Bits)
{
    EXPECT_EQ(camMasterLength(3600, 2), 7200);
    // The largest i32 is itself still a valid length; the product 2^31 below is the first one
    // refused.
    EXPECT_EQ(camMasterLength(1, INT32_MAX), INT32_MAX);
    EXPECT_FALSE(camMasterLength(0, 5)) << "a profile without a master period";
    EXPECT_FALSE(camMasterLength(100, 0));
    EXPECT_FALSE(camMasterLength(100, -1));
    EXPECT_FALSE(camMasterLength(1U << 20, 1 << 11)) << "2^31";
    EXPECT_FALSE(camMasterLength(UINT32_MAX, INT32_MAX));
}

// In one step, however far the master is ahead, and also where the grid passes the end of 32 bits.
TEST(CamNumbers, TheStartIsTheFirstGridPointAboveAMasterThatHasPassedIt)
{
    // A master exactly on the first point has not passed it, so 0 stays 0. Once it is past, the
    // result lies strictly above it: 300 gives 400. Results beyond 32 bits wrap: INT32_MIN +
    // 4294968000 ends as INT32_MIN + 704.
    const struct {
        i64 point;
        i32 length;
        i32 master;
        i32 start;
    } cases[] = {{0, 100, 250, 300},
                 {0, 100, 0, 0},
                 {0, 100, 300, 400},
                 {500, 100, 250, 500},
                 {-150, 100, -120, -50},
                 {i64{INT32_MIN} - 10, 1, INT32_MAX, INT32_MIN},
                 {INT32_MIN, 1000, INT32_MAX, static_cast<i32>(i64{INT32_MIN} + 4294968000)},
                 {i64{INT32_MAX} - 40, 100, INT32_MAX, static_cast<i32>(i64{INT32_MAX} + 60 - 4294967296)}};
    for (const auto& c : cases)
        EXPECT_EQ(startAbove(c.point, c.length, c.master), c.start) << c.point << " " << c.master;
}

TEST(CamNumbers, TheDistanceIntoTheCamIsAFloorModuloWithoutOverflow)
{
    // The remainder must not be negative: -30 in a cam of 100 is 70, where % alone gives -30. The
    // last two differences need 64 bits; they come to 295 and 4.
    const struct {
        i32 master, start, length, distance;
    } cases[] = {{250, 0, 100, 50},
                 {-30, 0, 100, 70},
                 {100, 100, 100, 0},
                 {INT32_MAX, INT32_MIN, 1000, static_cast<i32>((i64{INT32_MAX} - INT32_MIN) % 1000)},
                 {INT32_MIN, INT32_MAX, 7, static_cast<i32>(((i64{INT32_MIN} - INT32_MAX) % 7 + 7) % 7)}};
    for (const auto& c : cases)
        EXPECT_EQ(distanceIntoCam(c.master, c.start, c.length), c.distance) << c.master << " " << c.start;
}

// The word as a BIT instance packs it: cam type in bit 0, status in bits 6 and 7, state from bit 8.
TEST(CamNumbers, ThePhaseComesFromThePackedWordAndDependsOnAnEntryCam)
{
    const auto word = [](u8 camType, u8 status, u8 state) {
        return static_cast<u16>(camType | status << 6 | state << 8);
    };
    EXPECT_EQ(AutomatPhase::of(word(1, 3, 255)).state, 255);
    EXPECT_EQ(AutomatPhase::of(word(1, 3, 255)).status, 3);
    EXPECT_EQ(AutomatPhase::of(word(1, 3, 255)).camType, 1);

    using P = CamPhase;
    // An entry cam reverses the cam type that state 1 needs for a lead-in, from 1 to 0. State 2
    // counts as the cam only with type 0. Status 1 gives standby, although the state is 2.
    const struct {
        u16 word;
        bool entryCam;
        CamPhase phase;
    } cases[] = {
        {word(1, 3, 1), false, P{.inLeadIn = true}},
        {word(0, 3, 1), false, P{.inCam = true}},
        {word(0, 3, 1), true, P{.inLeadIn = true}},
        {word(1, 3, 1), true, P{}},
        {word(0, 3, 2), false, P{.inCam = true}},
        {word(0, 3, 2), true, P{.inCam = true}},
        {word(1, 3, 2), false, P{}},
        {word(1, 3, 3), true, P{.inLeadOut = true}},
        {word(0, 3, 0), false, P{}},
        {word(0, 1, 2), false, P{.standby = true}},
        {word(0, 0, 255), false, P{}},
    };
    for (const auto& c : cases) {
        const CamPhase phase = camPhaseOf(AutomatPhase::of(c.word), c.entryCam);
        EXPECT_EQ(phase, c.phase) << std::hex << c.word << " " << c.entryCam;
        // Standby alone does not count as in sync.
        EXPECT_EQ(phase.inSync(), c.phase.inLeadIn || c.phase.inCam || c.phase.inLeadOut);
    }
}

} // namespace
} // namespace vrd7::mc
