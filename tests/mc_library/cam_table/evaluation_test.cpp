// The value of a cam profile, and the way back from the slave to the master.
#include "mc_library/sync_motion/cam_profile/evaluation.h"
#include "tests/support/test_machine.h"

#include <cmath>

namespace vrd7::mc {
namespace {

// Rises as x^2 / 2 to 50, rests, and falls back to 10.
constexpr CamProfileData lift{40, 10, 3, {{{0, 0, 0.5F}, 10}, {{50}, 20}, {{50, -2}, 40}}};

// Compares exactly, so the cases use values that a float can hold. After an error the value has to
// be 0, which is the default of most callers below.
void expectPosition(CamPosition found, f32 value, Error error = Error::none)
{
    EXPECT_EQ(found.error, error);
    EXPECT_EQ(found.value, value);
}

TEST(CamEvaluation, TakesThePolynomialThatEndsAtAPositionAndThePeriodAtTheEnd)
{
    // At 2 the first polynomial still counts, with 1 + 2 + 4 + ... + 64 = 127, and not the 1000 of
    // the second. At 4 the second would give 1008, but the end of the period gives the slave
    // period, 77.
    const CamProfileData steps{4, 77, 2, {{{1, 1, 1, 1, 1, 1, 1}, 2}, {{1000, 4}, 4}}};
    const std::pair<f32, f32> cases[] = {{0, 1}, {2, 127}, {2.5F, 1002}, {3.75F, 1007}, {4, 77}};
    for (const auto& [master, slave] : cases) {
        SCOPED_TRACE(master);
        expectPosition(camSlavePosition(&steps, master, {}), slave);
        // The master is divided by its factor and the slave multiplied: 20 / 8 = 2.5 gives 1002,
        // and -3 * 1002 = -3006.
        expectPosition(camSlavePosition(&steps, 8 * master, {8, -3}), -3 * slave);
    }
}

TEST(CamEvaluation, RefusesWhatItCannotEvaluateInBothDirections)
{
    const auto changed = [](u32 count, f32 lastEnd) {
        CamProfileData profile = lift;
        profile.polynomial_count = count;
        profile.polynomials[2].master_end = lastEnd;
        return profile;
    };
    // Each row has the profile, the master position, the master factor and the error. With the
    // factor 2 the period ends at 80, so 80.001 is outside. The last polynomial must end at the
    // period: one float step away from 40 is already too far.
    const std::tuple<CamProfileData, f32, u32, Error> cases[] = {
        {lift, 0, 0, Error::invalidInput},
        {lift, -0.001F, 1, Error::invalidInput},
        {lift, 80.001F, 2, Error::invalidInput},
        {lift, NAN, 1, Error::invalidInput},
        {changed(0, 40), 0, 1, Error::invalidPolynomialCount},
        {changed(65, 40), 0, 1, Error::invalidPolynomialCount},
        {changed(3, std::nextafter(40.0F, 0.0F)), 0, 1, Error::invalidInput},
        {changed(3, std::nextafter(40.0F, 41.0F)), 0, 1, Error::invalidInput},
        {changed(3, NAN), 30, 1, Error::invalidInput},
    };
    for (const auto& [profile, master, factor, error] : cases) {
        EXPECT_EQ(camSlavePosition(&profile, master, {factor, 1}).error, error) << master;
        EXPECT_EQ(camMasterPosition(&profile, master, 1, {factor, 1}).error, error) << master;
    }
    EXPECT_EQ(camSlavePosition(nullptr, 0, {}).error, Error::invalidDataAddress);

    // This end is within the tolerance, so the profile is accepted, but a position between it and
    // the period has no polynomial.
    const CamProfileData endsEarly{1, 5, 1, {{{0, 5}, 1 - camTolerance}}};
    EXPECT_EQ(camSlavePosition(&endsEarly, 1 - camTolerance / 2, {}).error, Error::invalidInput);
    expectPosition(camMasterPosition(&endsEarly, 1, 5, {}), 0);
    expectPosition(camMasterPosition(&endsEarly, 1, 4, {}), 0, Error::camValueNotCalculable);
}

TEST(CamEvaluation, FindsTheLastStepBeforeTheSlavePassesAPosition)
{
    // The search goes in steps of 1 from the start position. The slave is at 18 after 6 steps and
    // at 24.5 after 7, so 6 is the last before 20; from 0.5 the steps fall on 5.5 and 6.5.
    expectPosition(camMasterPosition(&lift, 0, 20, {}), 6);
    expectPosition(camMasterPosition(&lift, 0.5F, 20, {}), 5.5F);
    expectPosition(camMasterPosition(&lift, 0, -60, {100, -3}), 632);
    // At 7 the slave is already above 21, so the crossing is found on the way down: 22 at 34 and
    // 20 at 35.
    expectPosition(camMasterPosition(&lift, 7, 21, {}), 34);
    expectPosition(camMasterPosition(&lift, 0, 0, {1, 0}), 0);
    expectPosition(camMasterPosition(&lift, 0, 1, {1, 0}), 0, Error::invalidInput);

    // These are reached, but not passed.
    expectPosition(camMasterPosition(&lift, 0, 50, {}), 0, Error::camValueNotCalculable);
    expectPosition(camMasterPosition(&lift, 15, 10, {}), 0, Error::camValueNotCalculable);

    const CamProfileData dwell{20, 10, 2, {{{0}, 10}, {{0, 1}, 20}}};
    // While the slave rests at the value sought, the search goes on to the end of the rest.
    expectPosition(camMasterPosition(&dwell, 2, 0, {}), 10);
}

TEST(CamEvaluation, SearchesAPeriodBeyond32BitsForAsLongAsItCanCount)
{
    const CamProfileData line{65536, 65536, 1, {{{0, 1}, 65536}}};
    // The period is 65536 * 65536 = 2^32, one more than 32 bits hold.
    expectPosition(camMasterPosition(&line, 65000, 1, {65536, 1}), 65536);
    // A float counts in steps of 1 only up to 2^24 = 16777216, where the slave is at 256, so 300
    // is out of reach.
    expectPosition(camMasterPosition(&line, 16777000, 300, {65536, 1}), 0, Error::camValueNotCalculable);
}

} // namespace
} // namespace vrd7::mc
