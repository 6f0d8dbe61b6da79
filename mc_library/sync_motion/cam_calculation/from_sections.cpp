/*
 * Chains the caller's points into sections and has the polynomials of each written straight into
 * the profile. A builder carries two things from section to section: the support point reached so
 * far, where the next section starts, and the number of polynomials used. A section is checked
 * before it is calculated, because the checks also guard the table lookups by law. close() has to
 * come last, since it takes the periods from the end point and writes the header.
 */
#include "mc_library/sync_motion/cam_calculation/from_sections.h"

#include "mc_library/sync_motion/cam_calculation/section.h"

#include <cmath>

namespace vrd7::mc {
namespace {

constexpr u16 mostSections = 64;

bool isRelative(const CamSectionPoint& point)
{
    return point.Mode != 0;
}

SupportPoint asGiven(const CamSectionPoint& point)
{
    return {point.MasterPosition, {point.SlavePosition, point.Slope, point.Curvature}};
}

// Only the positions add up; slope and curvature are taken as given. After master 100 and slave
// 20, a relative point (50, 5) lands on (150, 25).
SupportPoint placedAfter(const SupportPoint& previous, const CamSectionPoint& point)
{
    SupportPoint placed = asGiven(point);
    if (isRelative(point)) {
        placed.master += previous.master;
        placed.slave.position += previous.slave.position;
    }
    return placed;
}

bool isFinite(const CamMotion<f32>& slave)
{
    return allFinite({{slave.position, slave.slope, slave.curvature}});
}

Error checkSection(const CamSectionCalc& section, const CamSectionPoint& end)
{
    // This comes first because polynomialCountOf() below uses the law as a table index.
    if (section.law > CamLaw::harmonicCombination)
        return Error::invalidSectionType;
    const f32 lowestEnd = (isRelative(end) ? 0.0F : section.start.master) + camTolerance;
    // A short relative distance can vanish when it is added to the start.
    if (!std::isfinite(section.end.master) || end.MasterPosition <= lowestEnd || section.length() <= 0.0F)
        return Error::masterNotMonotonic;
    if (!isFinite(section.start.slave) || !isFinite(section.end.slave))
        return Error::invalidBoundary;
    // Without a rise there is nothing to scale a normalised law by, so only the two laws that work
    // from the positions themselves are let through.
    if (section.isDwell() && section.law != CamLaw::straightLine && section.law != CamLaw::fifthOrderPolynomial)
        return Error::identicalSlavePositions;
    return polynomialCountOf(section) == 0 ? Error::invalidBoundary : Error::none;
}

struct ProfileBuilder {
    CamProfileData& profile;
    SupportPoint reached;
    u32 used = 0;

    Error addSection(const CamSectionPoint& from, const CamSectionPoint& to)
    {
        // The law and the turning point belong to the point that opens the section, whereas the
        // mode of the closing point decides how the end is placed.
        const CamSectionCalc section{from.Law, reached, placedAfter(reached, to), from.TurningPoint, isRelative(from)};
        if (const Error error = checkSection(section, to); error != Error::none)
            return error;
        const u32 count = polynomialCountOf(section);
        if (used + count > CamProfileData::mostPolynomials)
            return Error::tooManyPolynomials;
        const std::span<CamPolynom> polynomials{&profile.polynomials[used], count};
        used += count;
        reached = section.end;
        return calculateSection(section, polynomials);
    }

    Error close(const CamSectionPoint& first, const CamSectionPoint& last) const
    {
        // The master position of this point becomes the period, so it cannot be a distance.
        if (isRelative(last))
            return Error::invalidLastPointMode;
        const auto periods = periodsOf(last.MasterPosition, last.SlavePosition - first.SlavePosition);
        if (fractionOf(last.MasterPosition) > camTolerance || !periods)
            return Error::invalidLastPointPosition;
        // A mirrored law starts a rounding step away from it.
        profile.polynomials[0].coefficients[0] = first.SlavePosition;
        profile.master_period = periods->master;
        profile.slave_period = periods->slave;
        profile.polynomial_count = used;
        return Error::none;
    }
};

} // namespace

SectionStatus CalculateCamFromSections(const CamSectionPoint* points, CamProfileData& profile)
{
    const CamSectionPoint& first = points[0];
    if (first.MasterPosition != 0.0F)
        return {Error::firstCamPointNotZero};
    if (first.Law == CamLaw::endOfProfile)
        return {Error::tooFewCamPoints};
    ProfileBuilder builder{profile, asGiven(first)};
    u16 index = 0;
    // With index at most 63, index + 1 stays within the 65 points that may be read.
    for (; index < mostSections && points[index].Law != CamLaw::endOfProfile; ++index)
        if (const Error error = builder.addSection(points[index], points[index + 1]); error != Error::none)
            return {error, index};
    const Error error = builder.close(first, points[index]);
    return error == Error::none ? SectionStatus{} : SectionStatus{error, index};
}

} // namespace vrd7::mc
