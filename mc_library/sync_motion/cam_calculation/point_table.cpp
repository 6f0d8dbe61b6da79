/*
 * Validates a table of cam points, finds the point nearest to a position and estimates slopes and
 * curvatures from neighbouring points. The lookups rely on a table that has passed the check.
 */
#include "mc_library/sync_motion/cam_calculation/point_table.h"

#include "mc_library/sync_motion/cam_calculation/numbers.h"

#include <cmath>

namespace vrd7::mc {

// The left end of the gap between two points that holds the position, or of the gap that is nearest to it.
u32 PointTable::leftnext(f32 position) const
{
    // Bisection never leaves the table, so left + 1 is a valid index even for positions outside
    // it.
    u32 low = 0;
    u32 high = last();
    while (high - low > 1) {
        const u32 middle = (low + high) / 2;
        (position < getIpposition(middle) ? high : low) = middle;
    }
    return low;
}

u32 PointTable::next(f32 position) const
{
    const u32 left = leftnext(position);
    const f32 pastLeft = position - getIpposition(left);
    return pastLeft < camTolerance || pastLeft < getIpposition(left + 1) - position ? left : left + 1;
}

f64 PointTable::getSlope(u32 index) const
{
    // At either end of the table, the chord to the only neighbour is used.
    return chordSlope(index == 0 ? index : index - 1, index == last() ? index : index + 1);
}

f64 PointTable::getCurv(u32 index) const
{
    if (index == 0 || index == last())
        return 0.0;
    const f64 width = f64{getIpposition(index + 1)} - getIpposition(index - 1);
    // The change between the two chord slopes, over the distance between the chords' middles.
    // Points (0, 0), (1, 1), (3, 7) give (3 - 1) / 1.5.
    return (f64{chordSlope(index, index + 1)} - chordSlope(index, index - 1)) / (width * 0.5);
}

Error checkIpPos(const PointTable& points)
{
    if (points.count < 2)
        return Error::tooFewCamPoints;
    if (points.masters == nullptr)
        return points.period > 0 ? Error::none : Error::masterPeriodZero;
    const std::span<const f32> masters{points.masters, points.count};
    // NaN would pass the comparisons below unnoticed.
    if (!allFinite(masters))
        return Error::masterNotMonotonic;
    if (std::abs(masters.front()) >= camTolerance)
        return Error::firstCamPointNotZero;
    if (std::abs(fractionOf(masters.back())) >= camTolerance)
        return Error::invalidLastPointPosition;
    for (u32 index = 1; index < points.count; ++index)
        if (masters[index] - masters[index - 1] < camTolerance)
            return Error::masterNotMonotonic;
    return Error::none;
}

} // namespace vrd7::mc
