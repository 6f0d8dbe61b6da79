/*
 * Calculates cam profiles from point tables and checks them against the points, the end values and
 * hand-worked numbers. A table and its options go through the fixture's `calculate`, which first
 * overwrites the profile with a byte pattern; the other helpers then read whichever profile was
 * calculated last. Random waves cover the interpolation modes broadly, small tables pin down
 * single rules of slopes, fits and boundaries, and refused or hostile input is followed by a look
 * at which bytes were written.
 */
#include "mc_library/sync_motion/cam_calculation/from_points.h"
#include "mc_library/sync_motion/cam_calculation/work_area.h"
#include "tests/mc_library/cam_calculation/fixture.h"

namespace vrd7::mc {
namespace {

using enum CamInterpolation;
using testing::ElementsAre;
using Values = std::vector<f32>;

constexpr CamInterpolation modes[] = {cubicSpline, slopes, slopesAndCurvatures, bestFitOrder5, bestFitOrder6};

struct Table {
    Values masters; // empty: spread evenly
    Values slaves;

    // Looks for exactly this f32. A boundary that is not one of the masters makes at() throw, so
    // the lookup also proves that polynomials end at given points.
    f32 slaveAt(f32 master) const { return slaves.at(std::ranges::find(masters, master) - masters.begin()); }
};

template <typename Curve>
Table sampled(const Values& masters, Curve curve)
{
    Table table{masters, {}};
    for (const f32 master : masters)
        table.slaves.push_back(curve(master));
    return table;
}

Values everyUnitUpTo(int end)
{
    Values masters(end + 1);
    std::iota(masters.begin(), masters.end(), 0);
    return masters;
}

// A rising wave of amplitude 100 at unevenly spaced points.
Table randomTable(Random& random, u32 count)
{
    Values masters{0};
    const f64 spacing = random.between(1, 20);
    while (masters.size() < count)
        masters.push_back(masters.back() + spacing * random.between(0.5, 1.5));
    // A period has to be a whole number. Rounding up keeps the last point behind its neighbour,
    // and the frequency is derived from the final period, so it must follow this step.
    masters.back() = std::ceil(masters.back());
    const f64 frequency = random.between(2, 12) / masters.back();
    const f64 phase = random.between(0, 6);
    return sampled(masters, [&](f64 x) { return 100 * std::sin(frequency * x + phase) + 30 * frequency * x; });
}

class CamFromPoints : public testing::Test {
protected:
    // All calculations of a test share the work area, as they do in the library.
    Error calculate(const Table& table, const CamPointsOptions& options)
    {
        std::memset(&profile, untouched, sizeof profile);
        // An empty vector becomes a null pointer, which for masters means even spacing and for
        // slaves is an error. As either may be empty, the larger size is the count; the cast holds
        // up to 65535 points.
        const CamPoints points{table.masters.empty() ? nullptr : table.masters.data(),
                               table.slaves.empty() ? nullptr : table.slaves.data(),
                               static_cast<u16>(std::max(table.masters.size(), table.slaves.size()))};
        return CalculateCamFromPoints(*work, points, options, profile);
    }

    bool isUntouchedFrom(std::size_t offset) const
    {
        return std::ranges::all_of(bytesOf(profile).subspan(offset), [](u8 byte) { return byte == untouched; });
    }

    Values boundaries() const
    {
        Values ends;
        for (u32 index = 0; index < profile.polynomial_count; ++index)
            ends.push_back(profile.polynomials[index].master_end);
        return ends;
    }

    // A Piece refers to the polynomial inside `profile` but copies its start and length, so it
    // must not be kept across another `calculate`.
    Piece piece(u32 index) const { return {profile, index}; }
    Piece lastPiece() const { return piece(profile.polynomial_count - 1); }

    // Large terms cancel in single precision, which leaves 10^-4 of what the wave can have in a piece.
    static f64 slack(const Piece& piece, int derivative) { return 1e-4 * 100 / std::pow(piece.length, derivative); }

    // Only a Cyclic of 1 closes the curve, and then the end has to run on into the start instead
    // of meeting the given end values. A Cyclic of 2 is checked like 0.
    void expectEnds(const CamPointsOptions& options) const
    {
        const Piece first = piece(0);
        const Piece last = lastPiece();
        const f64 start[] = {options.StartSlope, options.StartCurvature};
        const f64 end[] = {options.EndSlope, options.EndCurvature};
        for (const int derivative : {1, 2}) {
            const f64 wantedAtEnd = options.Cyclic == 1 ? first.atStart(derivative) : end[derivative - 1];
            EXPECT_NEAR(last.atEnd(derivative), wantedAtEnd, last.tolerance(derivative) + slack(last, derivative));
            if (options.Cyclic != 1) {
                EXPECT_NEAR(first.atStart(derivative), start[derivative - 1], slack(first, derivative));
            }
        }
    }

    // The end slopes cost the curvature at the outermost joints, and a best fit is shifted onto its first point.
    void expectContinuous(bool isBestFit) const
    {
        // Joint `index` lies between polynomials index - 1 and index. With a piece 10 long before
        // it, the slack is 0.001 for the position and 0.0001 for both slope and curvature.
        for (u32 index = 1; index < profile.polynomial_count; ++index) {
            const bool isOutermost = index == 1 || index == profile.polynomial_count - 1;
            for (int derivative = isBestFit && index == 1; derivative <= (isOutermost ? 1 : 2); ++derivative)
                expectJoined(profile, index, derivative,
                             slack(piece(index - 1), derivative) / (derivative == 2 ? 1 : 10));
        }
    }

    static constexpr u8 untouched = 0x55;
    std::unique_ptr<TAip> work = std::make_unique<TAip>();
    CamProfileData profile{};
};

TEST_F(CamFromPoints, EveryInterpolationMeetsItsPointsAndEndsAndIsContinuous)
{
    Random random{93};
    for (int round = 0; round < 1000 && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        const Table table = randomTable(random, 8 + random.below(round % 2 == 0 ? 58 : 400));
        const CamPointsOptions options{.Mode = modes[round % 5],
                                       .Cyclic = static_cast<u8>(random.below(3)),
                                       .MaxPolynomials = static_cast<u8>(6 + random.below(59)),
                                       .StartSlope = random.between(-1, 1),
                                       .StartCurvature = random.between(-0.01, 0.01),
                                       .EndSlope = random.between(-1, 1),
                                       .EndCurvature = random.between(-0.01, 0.01)};
        ASSERT_EQ(calculate(table, options), Error::none);
        expectUsable(profile);
        EXPECT_LE(profile.polynomial_count, options.MaxPolynomials);
        EXPECT_EQ(profile.master_period, table.masters.back());
        EXPECT_NEAR(profile.slave_period, table.slaves.back() - table.slaves.front(), 0.5);
        EXPECT_EQ(piece(0).atStart(0), table.slaves.front());

        const bool isBestFit = options.Mode >= bestFitOrder5;
        for (u32 index = 0; index < profile.polynomial_count; ++index)
            EXPECT_NEAR(piece(index).atEnd(0), table.slaveAt(profile.polynomials[index].master_end),
                        isBestFit ? 1 : 0.01);
        expectEnds(options);
        expectContinuous(isBestFit);
    }
}

TEST_F(CamFromPoints, TheSplineStartsAndEndsAlongItsOuterChords)
{
    // With the chords' slopes 1 and 3, equal curvature in the middle needs the slope 2 there.
    ASSERT_EQ(calculate({{0, 10, 20}, {0, 10, 40}}, {.Mode = standard}), Error::none);
    // With 10 on both sides, equal curvature means s0 + 4 s1 + s2 = 3 (c0 + c1) for slopes s and
    // chords c: 1 + 4 s1 + 3 = 12, so s1 = 2.
    EXPECT_NEAR(piece(1).atStart(1), 2, 1e-6);

    // The outer chords rise 10 over 10 and 45 over 15. A closed curve needs one slope where it
    // meets itself, here their mean (1 + 3) / 2 = 2.
    ASSERT_EQ(calculate({{0, 10, 25, 40}, {0, 10, 12, 57}}, {.Mode = CamInterpolation{0x0105}, .Cyclic = 1}),
              Error::none);
    EXPECT_NEAR(piece(0).atStart(1), 2, 1e-5);
    EXPECT_NEAR(lastPiece().atEnd(1), 2, 1e-5);
}

TEST_F(CamFromPoints, SlopesAndCurvaturesComeFromTheNeighbouringPoints)
{
    const Table parabola = sampled(everyUnitUpTo(40), [](f64 x) { return x * x / 4; });
    for (const auto& [mode, curvature] : {std::pair{slopes, 0.0}, {slopesAndCurvatures, 0.5}}) {
        ASSERT_EQ(calculate(parabola, {.Mode = mode, .MaxPolynomials = 8}), Error::none);
        // Leaves out the first and last polynomials, whose curvature gives way to the end slopes.
        for (u32 index = 1; index < profile.polynomial_count - 1; ++index) {
            EXPECT_NEAR(piece(index).atStart(1), piece(index).start / 2, 1e-5);
            EXPECT_NEAR(piece(index).atStart(2), curvature, 1e-5);
        }
    }

    // Boundaries every 6 points. A quarter of the way from 12 lie 10.5 and 13.5, which count as the points 11 and 14.
    const Table kinked =
        sampled(everyUnitUpTo(30), [](f64 x) { return 0x1p-20 * (std::abs(x - 11) + 2 * std::abs(x - 14)); });
    // The factor 2^-20 makes the curve almost level, so equal shares of its length are equal
    // shares of the 30 intervals: 6 each.
    ASSERT_EQ(calculate(kinked, {.Mode = slopesAndCurvatures, .MaxPolynomials = 5}), Error::none);
    ASSERT_THAT(boundaries(), ElementsAre(6, 12, 18, 24, 30));
    // With points 1 apart, the second difference of the bracket is 2 at the kink at 11, 0 at 12
    // and 4 at the kink at 14. The curvature is the mean of the three.
    EXPECT_FLOAT_EQ(piece(2).atStart(2), 0x1p-20 * (2 + 0 + 4) / 3);
}

TEST_F(CamFromPoints, TheBestFitRecoversAPolynomialOfItsOrderAndAveragesNoiseOut)
{
    for (const auto& [mode, order, points] :
         {std::tuple{bestFitOrder5, 5, 100}, {bestFitOrder6, 6, 100}, {bestFitOrder5, 3, 3}}) {
        // In f64, because 100 * 5 * 4 / 100 / 100 is 0.2 here and would be 0 in integers.
        const f64 degree = order;
        const f64 end = points;
        const auto curve = [&](f64 x) { return 100 * std::pow(x / end, degree); };
        const CamPointsOptions options{.Mode = mode,
                                       .MaxPolynomials = 3,
                                       .EndSlope = static_cast<f32>(100 * degree / end),
                                       .EndCurvature = static_cast<f32>(100 * degree * (degree - 1) / end / end)};
        ASSERT_EQ(calculate(sampled(everyUnitUpTo(points), curve), options), Error::none);
        for (f32 x = 0; x < end; x += 0.25)
            EXPECT_NEAR(camSlavePosition(&profile, x, {}).value, curve(x), 1e-4) << order;
    }

    Random random{7};
    // The first point has no noise because a best fit is shifted onto it.
    const Table noisy =
        sampled(everyUnitUpTo(4000), [&](f64 x) { return x / 2 + (x > 0 ? random.between(-1, 1) : 0); });
    ASSERT_EQ(calculate(noisy, {.Mode = bestFitOrder5, .MaxPolynomials = 8}), Error::none);
    // Eight polynomials over 4000 take about 500 each, so 600 to 3400 keeps clear of the outer
    // ones, which are tied to the end values. Noise of up to 1 has to shrink to 0.2 or less.
    for (f32 x = 600; x < 3400; x += 10)
        EXPECT_NEAR(camSlavePosition(&profile, x, {}).value, x / 2, 0.2);
}

TEST_F(CamFromPoints, TheBestFitReachesAFifthIntoTheNeighbouringIntervals)
{
    // The middle of five intervals runs from 40 to 60, so its fit takes the points from 36 to 64.
    const auto feels = [&](int bump) {
        // All other slaves are 0, so a sixth coefficient other than 0 proves that the bump went
        // into this fit. At 1e-5 it is too small to move the boundaries from the multiples of 20.
        const Table table = sampled(everyUnitUpTo(100), [&](f64 x) { return x == bump ? 1e-5 : 0; });
        EXPECT_EQ(calculate(table, {.Mode = bestFitOrder6, .MaxPolynomials = 5}), Error::none);
        return piece(2).polynomial.coefficients[6] != 0; // which joining the fits leaves alone
    };
    // A fifth of the length 20 is 4: 36 and 64 are the last points inside, 35 and 65 the first
    // outside.
    EXPECT_THAT((std::array{feels(35), feels(36), feels(64), feels(65)}), ElementsAre(false, true, true, false));
}

TEST_F(CamFromPoints, BoundariesShareOutTheLengthOfTheCurve)
{
    ASSERT_EQ(calculate({{}, {0, 1, 7, 2, 2.5}}, {.MasterPeriod = 360}), Error::none);
    EXPECT_THAT(boundaries(), ElementsAre(90, 180, 270, 360));
    // The rise of 2.5 is rounded away from zero; the last case of this test does the same with
    // -2.5.
    EXPECT_EQ(profile.slave_period, 3);

    // 30 along the level and 18 * 5/3 up the slope: shares of 15.
    const Table bent = sampled(everyUnitUpTo(16), [](f64 x) { return x <= 10 ? 0 : 4 * (x - 10); });
    // Here 17 points over 48 are 3 apart, so each interval up the slope is 5 long for 3 of master.
    // Three of them make a share, which takes the boundaries from 30 to 39 and 48.
    ASSERT_EQ(calculate({{}, bent.slaves}, {.MaxPolynomials = 4, .MasterPeriod = 48}), Error::none);
    EXPECT_THAT(boundaries(), ElementsAre(15, 30, 39, 48));

    // A jump that covers several shares gets one boundary at a point.
    ASSERT_EQ(calculate({everyUnitUpTo(6), {0, 0, 0, 0, 0, 900, 900}}, {.MaxPolynomials = 4}), Error::none);
    // The curve is about 905 long and a share 226, so the ends of the first three shares all fall
    // in the jump from 4 to 5. They become one boundary at 5, and two polynomials remain.
    EXPECT_THAT(boundaries(), ElementsAre(5, 6));

    ASSERT_EQ(calculate({{}, Values(65535, 1)}, {.MasterPeriod = 65534}), Error::none);
    EXPECT_EQ(profile.polynomial_count, 64U);

    ASSERT_EQ(calculate({{1e-7, 2}, {4, 1.5}}, {.Mode = slopes}), Error::none);
    EXPECT_EQ(profile.master_period, 2U);
    EXPECT_EQ(profile.slave_period, -3);
}

TEST_F(CamFromPoints, RefusesBadInputAndLeavesTheProfileAlone)
{
    const Values three{0, 1, 2};
    // The input of the overflow case is finite, but the step from 3e38 to -3e38 exceeds the range
    // of f32. Even when the calculation itself fails like this, the profile has to stay as it was.
    const std::tuple<const char*, Table, CamPointsOptions, Error> cases[] = {
        {"one point", {{0}, {0}}, {.Mode = slopes}, Error::tooFewCamPoints},
        {"spline of two points", {{0, 1}, {0, 1}}, {}, Error::tooFewCamPoints},
        {"spline of one polynomial", {three, three}, {.MaxPolynomials = 1}, Error::tooFewCamPoints},
        {"no period", {{}, three}, {}, Error::masterPeriodZero},
        {"negative period", {{}, three}, {.MasterPeriod = -360}, Error::masterPeriodZero},
        {"late start", {{2e-7, 1, 2}, three}, {}, Error::firstCamPointNotZero},
        {"broken period", {{0, 1, 359.5}, three}, {}, Error::invalidLastPointPosition},
        {"period below 1", {{-1e-7, 1e-7}, {0, 1}}, {.Mode = slopes}, Error::invalidLastPointPosition},
        {"huge master period", {{0, 1, 5e9}, three}, {}, Error::invalidLastPointPosition},
        {"huge slave period", {three, {0, 1, -3e9}}, {}, Error::invalidLastPointPosition},
        {"equal masters", {{0, 2, 2}, three}, {}, Error::masterNotMonotonic},
        {"NaN master", {{0, notANumber, 2}, three}, {}, Error::masterNotMonotonic},
        {"no slaves", {three, {}}, {}, Error::invalidDataAddress},
        {"NaN slave", {three, {0, notANumber, 2}}, {}, Error::invalidInput},
        {"infinite end value", {three, three}, {.EndCurvature = infinity}, Error::invalidInput},
        {"unknown mode", {three, three}, {.Mode = CamInterpolation{0x0600}}, Error::invalidInterpolationMode},
        {"65 polynomials", {three, three}, {.MaxPolynomials = 65}, Error::tooManyPolynomials},
        {"overflow", {{0, 1, 2, 3}, {0, 3e38, -3e38, 0}}, {}, Error::calculationFailed},
    };
    for (const auto& [name, table, options, error] : cases) {
        EXPECT_EQ(calculate(table, options), error) << name;
        EXPECT_TRUE(isUntouchedFrom(0)) << name;
    }
    // A closed curve does not use the end values, so an infinity there, refused above, is
    // accepted.
    EXPECT_EQ(calculate({three, three}, {.Cyclic = 1, .EndCurvature = infinity}), Error::none);
}

TEST_F(CamFromPoints, HostileNumbersGiveAnErrorOrAUsableProfileWithinItsRoom)
{
    Random random{17};
    int accepted = 0;
    for (int round = 0; round < 5000 && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        const u32 count = 2 + random.below(20);
        Table table = randomTable(random, count);
        CamPointsOptions options{.Mode = modes[round % 5],
                                 .Cyclic = static_cast<u8>(random.below(2)),
                                 .MaxPolynomials = static_cast<u8>(1 + random.below(12)),
                                 .MasterPeriod = static_cast<i32>(random.below(0xFFFFFFFF)) >> random.below(32)};
        for (u32 spoilt = random.below(3); spoilt < 3; ++spoilt) {
            // Rebuilt on each pass, which picks new random elements; with at least two points,
            // masters[1] exists. The pointers lead into the vectors, so the masters may be cleared
            // only after this loop.
            f32* const fields[] = {&table.masters[random.below(count)], &table.masters[1],
                                   &table.slaves[random.below(count)], &options.StartSlope, &options.EndCurvature};
            *fields[random.below(5)] = random.hostile();
        }
        if (random.below(4) == 0)
            table.masters.clear();
        const bool isAccepted = calculate(table, options) == Error::none;
        // A refusal must leave all bytes alone. After success nothing behind the room for
        // MaxPolynomials polynomials may have changed, even when fewer are in use.
        EXPECT_TRUE(
            isUntouchedFrom(isAccepted ? CamProfileData::headerSize + sizeof(CamPolynom) * options.MaxPolynomials : 0));
        if (isAccepted)
            expectUsable(profile);
        accepted += isAccepted;
    }
    // Keeps the test from passing merely because nearly everything is refused.
    EXPECT_GT(accepted, 500);
}

TEST(CamCoefficient, IsNeverSubnormalOrInfinite)
{
    constexpr f32 largest = std::numeric_limits<f32>::max();
    // 1e-39 lies below the smallest normal f32, about 1.18e-38, and becomes 0; -2e-38 is larger
    // than that in size and stays. What is too large is held at the largest finite value with its
    // sign.
    EXPECT_THAT((std::array{narrowed(1e-39), narrowed(-2e-38), narrowed(1e39), narrowed(-infinity)}),
                ElementsAre(0, -2e-38F, largest, -largest));
}

} // namespace
} // namespace vrd7::mc
