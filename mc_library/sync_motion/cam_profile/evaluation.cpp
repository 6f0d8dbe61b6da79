/*
 * Both directions pass checkArguments and then find the polynomial at the master position, so the
 * later steps index the profile without checks of their own. From master to slave takes one
 * evaluation. From slave to master no polynomial is inverted: the search steps the master forward
 * and evaluates one step ahead until the slave passes the target.
 */
#include "mc_library/sync_motion/cam_profile/evaluation.h"

#include "shared/convert.h"

#include <cmath>

namespace vrd7::mc {
namespace {

// From here on, single precision cannot count in ones.
constexpr f32 lastCountable = 0x1p24F;

// Why the profile cannot be evaluated at this master position, or none.
Error checkArguments(const CamProfileData* profile, f32 masterPosition, u32 masterFactor)
{
    // The order matters: null is caught before the first access, a zero factor before the
    // division, and a bad count before it indexes the last polynomial.
    if (profile == nullptr)
        return Error::invalidDataAddress;
    if (masterFactor == 0)
        return Error::invalidInput;
    if (!profile->hasValidCount())
        return Error::invalidPolynomialCount;
    const auto period = static_cast<f32>(profile->master_period);
    const f32 lastEnd = profile->polynomials[profile->polynomial_count - 1].master_end;
    const f32 position = masterPosition / static_cast<f32>(masterFactor);
    // Asked this way round, NaN fails both.
    const bool endsAtPeriod = period <= lastEnd + camTolerance && period >= lastEnd - camTolerance;
    const bool withinPeriod = position >= 0.0F && position <= period;
    return endsAtPeriod && withinPeriod ? Error::none : Error::invalidInput;
}

// An end belongs to the polynomial before it: with ends at 100 and 360, position 100 gives index
// 0. Nothing is found past the last end, which the tolerance in checkArguments can let through.
std::optional<u32> polynomialAt(const CamProfileData& profile, f32 position)
{
    for (u32 index = 0; index < profile.polynomial_count; ++index)
        if (position <= profile.polynomials[index].master_end)
            return index;
    return std::nullopt;
}

f32 valueIn(const CamProfileData& profile, u32 index, f32 position)
{
    return polynomialValue(profile.polynomials[index], position - profile.masterStartOf(index));
}

// A walk along the profile, in master units, up to the step in which the slave passes a target in profile units.
struct CrossingSearch {
    const CamProfileData& profile;
    u32 masterFactor;
    f32 target;
    bool falling;

    CamPosition from(f32 position, u32 index) const
    {
        const auto period = static_cast<f32>(u64{profile.master_period} * masterFactor);
        for (; position < period; position += 1.0F) {
            // Here an end belongs to the next polynomial, since the value is taken one step ahead.
            // The raised index is compared with the count before it is used.
            if (position >= inMasterUnits(profile.polynomials[index].master_end) && ++index == profile.polynomial_count)
                return atEndOfProfile(period);
            if (isPassedAfter(position, index))
                return {.value = position};
            // Adding 1 to 2^24 gives 2^24 again, so without this exit the loop would not end.
            if (position >= lastCountable)
                break;
        }
        return {Error::camValueNotCalculable};
    }

private:
    f32 inMasterUnits(f32 position) const { return static_cast<f32>(masterFactor) * position; }

    bool isPassedAfter(f32 position, u32 index) const
    {
        // With a factor of 4 and 6 master units covered, the value is taken at (6 + 1) / 4 = 1.75
        // from the polynomial's start. The comparison below is strict, so touching the target is
        // not passing it.
        const f32 covered = position - inMasterUnits(profile.masterStartOf(index));
        const auto ahead = static_cast<f32>((f64{covered} + 1.0) / masterFactor);
        const f32 value = polynomialValue(profile.polynomials[index], ahead);
        return falling ? value < target : value > target;
    }

    // Rounding has put the end of the last polynomial before the end of the period.
    CamPosition atEndOfProfile(f32 period) const
    {
        const f32 end = inMasterUnits(profile.polynomials[profile.polynomial_count - 1].master_end);
        return !falling && end < period ? CamPosition{.value = end} : CamPosition{Error::camValueNotCalculable};
    }
};

} // namespace

// Works from the highest power down to the constant at index 0. Coefficients 1, 2, 3 at distance 2
// give 3, then 2 + 3 * 2 = 8, then 1 + 8 * 2 = 17.
f32 polynomialValue(const CamPolynom& polynomial, f32 distance)
{
    constexpr int degree = std::extent_v<decltype(polynomial.coefficients)> - 1;
    f32 value = polynomial.coefficients[degree];
    for (int power = degree - 1; power >= 0; --power)
        value = polynomial.coefficients[power] + value * distance;
    return value;
}

CamPosition camSlavePosition(const CamProfileData* profile, f32 masterPosition, CamFactors factors)
{
    if (const Error error = checkArguments(profile, masterPosition, factors.master); error != Error::none)
        return {error};
    const f32 position = masterPosition / static_cast<f32>(factors.master);
    const auto slaveFactor = static_cast<f32>(factors.slave);
    // The end of the period needs no polynomial, so it is answered even when the last end lies
    // slightly before it.
    if (truncated<u32>(position) == profile->master_period)
        return {.value = slaveFactor * static_cast<f32>(profile->slave_period)};
    const auto index = polynomialAt(*profile, position);
    if (!index)
        return {Error::invalidInput};
    const f32 value = slaveFactor * valueIn(*profile, *index, position);
    return std::isfinite(value) ? CamPosition{.value = value} : CamPosition{Error::invalidInput};
}

CamPosition camMasterPosition(const CamProfileData* profile, f32 masterStart, f32 slavePosition, CamFactors factors)
{
    if (const Error error = checkArguments(profile, masterStart, factors.master); error != Error::none)
        return {error};
    // A factor of 0 holds the slave at 0, so no other position can be reached. It also must not
    // get to the division below.
    if (factors.slave == 0)
        return {slavePosition == 0.0F ? Error::none : Error::invalidInput};
    const auto masterFactor = static_cast<f32>(factors.master);
    const f32 start = masterStart / masterFactor;
    const f32 target = slavePosition / static_cast<f32>(factors.slave);
    const auto index = polynomialAt(*profile, start);
    if (!index)
        return {target == static_cast<f32>(profile->slave_period) ? Error::none : Error::camValueNotCalculable};
    // The direction is settled once, at the start. A slave that already stands on the target
    // counts as rising.
    const bool falling = target < valueIn(*profile, *index, start);
    const CrossingSearch search{*profile, factors.master, target, falling};
    return search.from(falling ? masterFactor * start : masterStart, *index);
}

} // namespace vrd7::mc
