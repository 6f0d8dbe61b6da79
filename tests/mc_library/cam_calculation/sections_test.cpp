/*
 * Calculates cam profiles from lists of section points and checks the laws of motion by their
 * ends, joints, peaks and errors. Points are put together by small builders or drawn by
 * RandomSection, which sets a quintic before the section under test, so the checking functions
 * start at polynomial 1. The table of variants says which given derivatives a law accepts and how
 * many polynomials it yields; one test runs through it, another expects a refusal for combinations
 * it lacks, and the hostile test draws from it.
 */
#include "mc_library/sync_motion/cam_calculation/from_sections.h"
#include "tests/mc_library/cam_calculation/fixture.h"

namespace vrd7::mc {
namespace {

using enum CamLaw;
using Points = std::vector<CamSectionPoint>;

// The derivatives that are given at the ends of a section.
enum Given : u32 { atRest = 0, endSlope = 1, endCurvature = 2, startSlope = 4, startCurvature = 8 };

// One accepted combination: `given` is an OR of Given bits, and `polynomials` is the count for
// this section alone, without the quintic before it.
struct Variant {
    CamLaw law;
    u32 given;
    u32 polynomials;
};

// All but the fifth-order polynomial, which takes anything.
const Variant variants[] = {
    {straightLine, atRest, 1},
    {straightLine, startSlope | endSlope, 1},
    {quadraticParabola, atRest, 2},
    {simpleSine, atRest, 4},
    {simpleSine, startCurvature | endCurvature, 4},
    {inclinedSine, atRest, 4},
    {modifiedAccelerationTrapezoid, atRest, 10},
    {modifiedAccelerationTrapezoid, endCurvature, 8},
    {modifiedAccelerationTrapezoid, startCurvature, 8},
    {modifiedSine, atRest, 6},
    {modifiedSine, startSlope, 8},
    {modifiedSine, endSlope, 8},
    {modifiedSine, startSlope | endSlope, 8},
    {harmonicCombination, endCurvature, 6},
    {harmonicCombination, startSlope | endCurvature, 6},
    {harmonicCombination, startCurvature, 6},
    {harmonicCombination, startCurvature | endSlope, 6},
};

// With the defaults this is the last point of a profile. A turning point of 0 means that none is
// given.
CamSectionPoint point(f32 master, f32 slave, CamLaw law = endOfProfile, f32 turningPoint = 0)
{
    return {.MasterPosition = master, .SlavePosition = slave, .Law = law, .TurningPoint = turningPoint};
}

// Master and slave then count from the previous point, and the turning point from this point's own
// master.
CamSectionPoint relative(CamSectionPoint point)
{
    point.Mode = 7;
    return point;
}

CamSectionPoint with(f32 slope, f32 curvature, CamSectionPoint point)
{
    point.Slope = slope;
    point.Curvature = curvature;
    return point;
}

// Over what was there before, so that a coefficient which is not written shows.
CamProfileData calculated(const Points& points)
{
    CamProfileData profile;
    std::memset(&profile, 0x55, sizeof profile);
    EXPECT_EQ(CalculateCamFromSections(points.data(), profile).error, Error::none);
    return profile;
}

// A section of any length and rise, behind a quintic that leads to its start. Its polynomials count from 1.
struct RandomSection {
    RandomSection(Random& random, CamLaw law, u32 given, bool withTurningPoint)
    {
        const f32 period = 10 + random.below(5000);
        const f32 start = random.between(0.05, 0.5) * period;
        length = period - start;
        rise = random.sign() * random.between(1, 2000);
        const f32 level = rise * random.between(-1, 1);
        // A slope is 0.1 to 0.8 of the mean slope rise / length, with the sign of the rise; 0
        // stands for one that is not given.
        const auto slope = [&](Given bit) { return given & bit ? random.between(0.1, 0.8) * rise / length : 0; };
        // For a length of 100 and a rise of 100 this gives 0.035 to 0.07. The curvature has the
        // rise's sign at the start and is negated for the end, where the slave brakes.
        const auto bend = [&](Given bit) { return given & bit ? random.between(3.5, 7) * rise / length / length : 0; };
        const f32 turningPoint = withTurningPoint ? start + random.between(0.2, 0.8) * length : 0;
        from = with(slope(startSlope), bend(startCurvature), point(start, level, law, turningPoint));
        to = with(slope(endSlope), -bend(endCurvature), point(period, level + rise));
    }

    Points points() const { return {point(0, 0, fifthOrderPolynomial), from, to}; }

    // A derivative's size in a section of this length and rise.
    f64 unit(int derivative) const { return std::abs(rise) / std::pow(length, derivative); }

    f64 length;
    f64 rise;
    CamSectionPoint from;
    CamSectionPoint to;
};

// To 10^-4 of the section's unit; the curvature to 10^-3.
void expectMeetsItsPoints(const RandomSection& section, const CamProfileData& profile)
{
    const Piece first{profile, 1};
    const Piece last{profile, profile.polynomial_count - 1};
    const CamLaw law = section.from.Law;
    EXPECT_NEAR(first.atStart(0), section.from.SlavePosition, 1e-4 * section.unit(0));
    EXPECT_NEAR(last.atEnd(0), section.to.SlavePosition, 1e-4 * section.unit(0));
    EXPECT_NEAR(first.atStart(1), section.from.Slope, 1e-4 * section.unit(1));
    EXPECT_NEAR(last.atEnd(1), section.to.Slope, 1e-4 * section.unit(1));

    // The parabola and the simple sine start and end with a jolt, and a turning point overrides a curvature.
    const bool jolts = law == quadraticParabola || law == simpleSine;
    // A curvature of 0 is one that is not given, and only laws without a jolt have it at their
    // ends. One that is given holds unless a turning point took over.
    const auto isMet = [&](f32 curvature) { return curvature == 0 ? !jolts : section.from.TurningPoint == 0; };
    if (isMet(section.from.Curvature)) {
        EXPECT_NEAR(first.atStart(2), section.from.Curvature, 1e-3 * section.unit(2));
    }
    // When no turning point is given, the simple sine takes it from the start's curvature, which
    // leaves an end curvature nothing to set.
    if (isMet(section.to.Curvature) && law != simpleSine) {
        EXPECT_NEAR(last.atEnd(2), section.to.Curvature, 1e-3 * section.unit(2));
    }
}

// A law's curvature has its extremes at support points. If its position, slope and curvature did not belong together,
// the polynomial between two of them would swing out; it may do so by 1 % of the peak.
void expectNoRipple(const CamProfileData& profile)
{
    f64 peak = 0;
    for (u32 index = 1; index < profile.polynomial_count; ++index)
        peak = std::max(peak, std::abs(Piece(profile, index).atStart(2)));
    for (u32 index = 1; index < profile.polynomial_count; ++index) {
        const Piece piece{profile, index};
        // Between curvatures 2 and 4 with a peak of 10, the middle is 3 and the swing 1 + 0.1, so
        // 1.9 to 4.1 is allowed.
        const f64 middle = (piece.atStart(2) + piece.atEnd(2)) / 2;
        const f64 swing = std::abs(piece.atStart(2) - middle) + 0.01 * peak;
        for (int tenth = 1; tenth < 10; ++tenth)
            EXPECT_NEAR(piece.at(piece.length * tenth / 10, 2), middle, swing) << "polynomial " << index;
    }
}

// The slave speeds up before the turning point and brakes after it.
void expectTurnsAt(f64 turningPoint, const RandomSection& section, const CamProfileData& profile)
{
    for (u32 index = 1; index < profile.polynomial_count; ++index) {
        const Piece piece{profile, index};
        const bool before = piece.start + piece.length / 2 < turningPoint;
        // In a falling section the curvature is negative while the slave speeds up, so its product
        // with the rise is what tells. The middle is used because the curvature may be 0 or jump
        // at the ends of a polynomial.
        EXPECT_EQ(piece.at(piece.length / 2, 2) * section.rise > 0, before) << "polynomial " << index;
    }
}

TEST(CamFromSections, EveryLawMeetsItsPointsAndRunsSmoothlyBetweenThem)
{
    Random random{2143};
    for (const Variant& variant : variants) {
        // A straight line has the slope rise / length throughout, whereas RandomSection gives 0 or
        // at most 0.8 of that, so it could not meet its points here.
        for (int round = 0; round < 100 && variant.law != straightLine && !HasFailure(); ++round) {
            SCOPED_TRACE(testing::Message{} << "law " << raw(variant.law) << ", given " << variant.given << ", round "
                                            << round);
            const RandomSection section{random, variant.law, variant.given, round % 2 == 0};
            const CamProfileData profile = calculated(section.points());
            ASSERT_EQ(profile.polynomial_count, 1 + variant.polynomials);
            expectUsable(profile);
            expectMeetsItsPoints(section, profile);
            expectNoRipple(profile);
            if (section.from.TurningPoint != 0)
                expectTurnsAt(section.from.TurningPoint, section, profile);
            // Joint 1, to the quintic, is left out, since some laws start with a jolt. The
            // parabola's curvature also jumps where it turns, so only its position and slope are
            // compared.
            for (u32 index = 2; index < profile.polynomial_count; ++index)
                for (int derivative = 0; derivative <= (variant.law == quadraticParabola ? 1 : 2); ++derivative)
                    expectJoined(profile, index, derivative, 1e-5 * section.unit(derivative));
        }
    }
}

TEST(CamFromSections, TheQuinticTakesAnyDerivativesAndTheOtherLawsOnlyTheirOwn)
{
    Random random{5};
    for (u32 given = 0; given < 16; ++given) {
        SCOPED_TRACE(given);
        const RandomSection quintic{random, fifthOrderPolynomial, given, false};
        expectMeetsItsPoints(quintic, calculated(quintic.points()));
        // Relies on the laws being numbered from 1 without gaps, with harmonicCombination the
        // highest. A pair that is neither in the table nor a quintic has to be refused for its
        // boundary values.
        for (u16 number = 1; number <= raw(harmonicCombination); ++number) {
            const CamLaw law{number};
            const auto isThis = [&](const Variant& variant) { return variant.law == law && variant.given == given; };
            if (law == fifthOrderPolynomial || std::ranges::any_of(variants, isThis))
                continue;
            CamProfileData profile;
            const Points points = RandomSection{random, law, given, false}.points();
            EXPECT_EQ(CalculateCamFromSections(points.data(), profile).error, Error::invalidBoundary) << number;
        }
    }
}

TEST(CamFromSections, LawsHaveThePeaksThatVdi2143Lists)
{
    const std::tuple<CamLaw, f64, f64> peaks[] = {
        {straightLine, 1, 0},         {quadraticParabola, 2, 4},
        {simpleSine, 1.571, 4.935},   {fifthOrderPolynomial, 1.875, 5.774},
        {inclinedSine, 2, 6.283},     {modifiedAccelerationTrapezoid, 2, 4.888},
        {modifiedSine, 1.760, 5.528},
    };
    for (const auto& [law, velocity, acceleration] : peaks) {
        // With length and rise 1, slope and curvature are already the normalised peaks. The
        // parabola, for example, speeds up at 4 for half the way and so reaches the slope 4 * 0.5
        // = 2.
        const CamProfileData profile = calculated({point(0, 0, law), point(1, 1)});
        f64 highest[3]{};
        for (u32 index = 0; index < profile.polynomial_count; ++index) {
            const Piece piece{profile, index};
            for (int step = 0; step <= 100; ++step)
                for (const int derivative : {0, 1, 2})
                    highest[derivative] =
                        std::max(highest[derivative], piece.at(piece.length * step / 100, derivative));
        }
        EXPECT_THAT(highest, testing::Pointwise(testing::DoubleNear(0.005), {1.0, velocity, acceleration})) << raw(law);
    }
}

TEST(CamFromSections, TurningPointsFallWhereTheGivenValuesPutThem)
{
    // The simple sine starts with the curvature pi^2 / (4 lambda), and its first polynomial ends at lambda / 2.
    const CamProfileData sine = calculated({with(0, 4, point(0, 0, simpleSine)), with(0, -4, point(1, 1))});
    // With 4 at the start, lambda is pi^2 / 16 = 0.61685. A curvature of the same size at the end
    // does not pull it to the middle: the start alone decides.
    EXPECT_EQ(sine.polynomials[0].master_end, 0.6168503165F / 2);

    // Turning at 0.1, the trapezoid reaches its full curvature at a quarter of that, with the standard law's values.
    const CamProfileData trapezoid =
        calculated({relative(point(0, 0, modifiedAccelerationTrapezoid, 0.1F)), point(1, 1)});
    const Piece level{trapezoid, 2};
    EXPECT_FLOAT_EQ(level.start, 0.025F);
    // The slope is the standard law's own but is reached in a fifth of the usual distance, 0.1
    // instead of 0.5 to the turn. That makes the curvature five times the standard one: 4.888 /
    // 0.2 = 24.44.
    EXPECT_NEAR(level.atStart(1), 2 / (std::numbers::pi + 2), 1e-6);
    EXPECT_NEAR(level.atStart(2), 8 * std::numbers::pi / (std::numbers::pi + 2) / 0.2, 1e-4);
}

TEST(CamFromSections, RelativePointsAndTurningPointsCountFromThePointBefore)
{
    const CamProfileData absolute = calculated(
        {point(0, 5, straightLine), point(90, 15, simpleSine, 120), point(200, 15.5, modifiedSine), point(360, 105)});
    // The turning point 120 is 90 + 30, and the third point is at 90 + 110 = 200 and 15 + 0.5 =
    // 15.5. The end stays absolute, because a relative last point is refused.
    const CamProfileData chained =
        calculated({relative(point(0, 5, straightLine)), relative(point(90, 10, simpleSine, 30)),
                    relative(point(110, 0.5, modifiedSine)), point(360, 105)});
    // Compares the unused polynomials too, which works because `calculated` fills both profiles
    // with the same bytes first.
    EXPECT_EQ(std::memcmp(&absolute, &chained, sizeof absolute), 0);
    EXPECT_EQ(absolute.master_period, 360U);
    EXPECT_EQ(absolute.slave_period, 100);
    EXPECT_THAT(absolute.polynomials[0].coefficients, testing::ElementsAre(5, 10.0F / 90, 0, 0, 0, 0, 0));
    EXPECT_EQ(absolute.polynomials[0].reserved, 0U);
}

TEST(CamFromSections, AcceptsWhatLiesJustWithinTheRules)
{
    EXPECT_EQ(calculated({point(0, 1, straightLine), point(10, 100.5)}).slave_period, 100);
    EXPECT_EQ(calculated({point(0, 1, straightLine), point(10, -98.5)}).slave_period, -100);
    // Equal slave positions are allowed for the straight line and the quintic; the modified sine
    // refuses them.
    expectUsable(calculated({point(0, 3, straightLine), point(5, 3, fifthOrderPolynomial), point(9, 3)}));
    expectUsable(calculated({with(0.5, 0, point(0, 0, straightLine)), with(0.5, 0, point(8, 4))}));

    // In single precision, this start plus the section's length is not the section's end.
    constexpr f32 start = 1.5F;
    // The difference 16777213.5 rounds to 16777214, and adding 1.5 to that rounds to 16777216, one
    // more than the end.
    constexpr f32 end = 0x1p24F - 1;
    static_assert(start + (end - start) != end);
    expectUsable(calculated({point(0, 0, straightLine), point(start, 1, simpleSine), point(end, 1000)}));

    Points most;
    // Each quintic is one polynomial, so 65 points make 64, the limit. The last point carries a
    // law instead of endOfProfile, so the calculation has to stop there by count.
    for (int index = 0; index <= 64; ++index)
        most.push_back(point(index, index % 2, fifthOrderPolynomial));
    // Asks for no spare capacity behind the last point, so that a read beyond it leaves the
    // allocation.
    most.shrink_to_fit();
    EXPECT_EQ(calculated(most).polynomial_count, 64U);
}

TEST(CamFromSections, NamesTheFaultAndWhereItIsAndKeepsTheOldHeader)
{
    const CamSectionPoint lead = point(0, 0, fifthOrderPolynomial);
    const CamSectionPoint end = point(200, 110);
    // From the point that `from` makes, length and rise are both 100. A slope is therefore its own
    // normalised value, and a curvature counts 100-fold: -0.05 * 100^2 / 100 = -5.
    const CamSectionPoint reversal = with(0, -0.05, end); // a normalised curvature of -5
    const auto from = [](CamLaw law, f32 turningPoint = 0) { return point(100, 10, law, turningPoint); };
    Points tooMany;
    // Seven sections of ten polynomials: the first six make 60, and the seventh, at index 6,
    // passes the limit of 64.
    for (int index = 0; index <= 7; ++index)
        tooMany.push_back(point(10 * index, index, index < 7 ? modifiedAccelerationTrapezoid : endOfProfile));

    // The index is that of the point at fault or, for a fault between two points, of the one that
    // starts the section: "backwards" names 1 though point 2 has the bad master. In "vanishing
    // distance", 100 + 1e-6 is 100 again in f32. In "foreign slope", the line rises 100 over 100,
    // so the start slope 1 fits and the end slope 1.001 does not.
    const std::tuple<const char*, Points, Error, u16> cases[] = {
        {"late start", {point(0.0001, 0, straightLine), end}, Error::firstCamPointNotZero, 0},
        {"no section", {point(0, 0)}, Error::tooFewCamPoints, 0},
        {"unknown law", {lead, from(CamLaw{9}), end}, Error::invalidSectionType, 1},
        {"relative end", {lead, relative(end)}, Error::invalidLastPointMode, 1},
        {"broken period", {lead, point(360.5, 1)}, Error::invalidLastPointPosition, 1},
        {"huge master period", {lead, point(5e9, 1)}, Error::invalidLastPointPosition, 1},
        {"huge slave period", {lead, point(10, 3e9)}, Error::invalidLastPointPosition, 1},
        {"backwards", {lead, from(straightLine), point(100, 20)}, Error::masterNotMonotonic, 1},
        {"NaN master", {lead, point(notANumber, 20)}, Error::masterNotMonotonic, 0},
        {"vanishing distance",
         {lead, from(straightLine), relative(point(1e-6, 1, straightLine)), end},
         Error::masterNotMonotonic,
         1},
        {"vanishing gap", {lead, from(modifiedSine, 100.00001), end}, Error::masterNotMonotonic, 1},
        {"NaN slave", {lead, from(straightLine), point(200, notANumber)}, Error::invalidBoundary, 1},
        {"infinite slope", {with(infinity, 0, lead), end}, Error::invalidBoundary, 0},
        {"too steep a line",
         {point(0, 0, straightLine), point(0.001, 3e38, straightLine), end},
         Error::invalidBoundary,
         0},
        {"foreign slope", {lead, with(1, 0, from(straightLine)), with(1.001, 0, end)}, Error::invalidBoundary, 1},
        {"sloped dwell", {with(1, 0, point(0, 0, straightLine)), with(1, 0, point(1, 0))}, Error::invalidBoundary, 0},
        {"weak sine", {lead, with(0, 0.02, from(simpleSine)), reversal}, Error::invalidBoundary, 1},
        {"weak trapezoid", {lead, from(modifiedAccelerationTrapezoid), with(0, -0.02, end)}, Error::invalidBoundary, 1},
        {"weak harmonic", {lead, from(harmonicCombination), with(0, -0.02, end)}, Error::invalidBoundary, 1},
        {"bent the wrong way", {lead, from(harmonicCombination), with(0, 0.05, end)}, Error::invalidBoundary, 1},
        {"too fast", {lead, with(1.23, 0, from(harmonicCombination, 150)), reversal}, Error::invalidBoundary, 1},
        {"70 polynomials", tooMany, Error::tooManyPolynomials, 6},
        {"turns before", {lead, from(simpleSine, 50), end}, Error::turningPointOutsideSection, 1},
        {"turns at the start", {lead, from(simpleSine, 100), end}, Error::turningPointOutsideSection, 1},
        {"turns at the end", {lead, from(inclinedSine, 200), end}, Error::turningPointOutsideSection, 1},
        {"turns at its length", {lead, relative(from(inclinedSine, 100)), end}, Error::turningPointOutsideSection, 1},
        {"mirrored onto the end",
         {with(0, 1, point(0, 0, harmonicCombination, 1e-6)), end},
         Error::turningPointOutsideSection,
         0},
        {"dwell", {lead, from(modifiedSine), point(200, 10)}, Error::identicalSlavePositions, 1},
    };
    for (const auto& [name, points, error, index] : cases) {
        CamProfileData profile{1, 2, 3, {}};
        const SectionStatus status = CalculateCamFromSections(points.data(), profile);
        EXPECT_EQ(status.error, error) << name;
        EXPECT_EQ(status.index, index) << name;
        // Only the header has to survive; what a refused calculation leaves in the polynomials is
        // not checked.
        EXPECT_THAT((std::tuple{profile.master_period, profile.slave_period, profile.polynomial_count}),
                    testing::FieldsAre(1, 2, 3));
    }
}

TEST(CamFromSections, HostileNumbersGiveAnErrorOrAUsableProfile)
{
    Random random{13};
    int accepted = 0;
    for (int round = 0; round < 20000 && !HasFailure(); ++round) {
        SCOPED_TRACE(round);
        const Variant& variant = variants[random.below(std::size(variants))];
        Points points = RandomSection{random, variant.law, variant.given, random.below(2) == 0}.points();
        // Runs one to three times and may hit the same field twice. Each pass also redraws the
        // point's mode, which is relative in about one of four cases.
        for (u32 spoilt = random.below(3); spoilt < 3; ++spoilt) {
            CamSectionPoint& at = points[random.below(3)];
            f32* const fields[] = {&at.MasterPosition, &at.SlavePosition, &at.Slope, &at.Curvature, &at.TurningPoint};
            *fields[random.below(5)] = random.hostile();
            at.Mode = random.below(4) == 0;
        }
        // Not initialised, so it may be read only after the calculation has reported success.
        CamProfileData profile;
        if (CalculateCamFromSections(points.data(), profile).error == Error::none) {
            expectUsable(profile);
            ++accepted;
        }
    }
    // Without a minimum, a calculation that refused everything would pass.
    EXPECT_GT(accepted, 1000);
}

} // namespace
} // namespace vrd7::mc
