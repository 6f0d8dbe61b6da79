/*
 * Turns a ratio and the master's top speed into factors for the automat, and picks the way round
 * for a periodic slave.
 */
#include "mc_library/sync_motion/coupling/gear_arithmetic.h"

#include "shared/convert.h"

#include <cmath>
#include <cstdlib>
#include <utility>

namespace vrd7::mc {

std::optional<GearFactors> CalculateGearFactors(f32 cycleSeconds, f32 masterSpeed, i32 denominator, i32 numerator)
{
    const f32 travel = masterSpeed * cycleSeconds * 2.0F;
    const f32 leastLength = travel < 1.0F ? 1.0F : travel;
    if (!truncated<i32>(leastLength))
        return std::nullopt;
    // Rounded up to whole ratios: a travel of 20 with numerator 2 and denominator 3 gives the
    // multiple 7, so 21 and 14.
    const auto multiple = static_cast<i64>(std::ceil(leastLength / static_cast<f32>(denominator)));
    const i64 master = denominator * multiple;
    const i64 slave = numerator * multiple;
    if (!std::in_range<i32>(master) || !std::in_range<i32>(slave))
        return std::nullopt;
    return GearFactors{static_cast<i32>(master), static_cast<i32>(slave)};
}

i32 syncDistance(i32 from, i32 to, u32 period, GearSyncMode mode)
{
    const i64 direct = wrappingSub(to, from);
    // From 350 to 10 in a period of 360, direct is -340 and the other way 20. A tie keeps the
    // direct way.
    const i64 otherWay = direct < 0 ? direct + period : direct - period;
    const bool turns = (mode == GearSyncMode::shortest && std::abs(otherWay) < std::abs(direct)) ||
                       (mode == GearSyncMode::positive && direct < 0) || (mode == GearSyncMode::negative && direct > 0);
    return static_cast<i32>(turns ? otherWay : direct);
}

} // namespace vrd7::mc
