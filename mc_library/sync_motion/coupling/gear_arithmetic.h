// The numbers of a gear, in drive units. Pure: no axis and no drive.
#pragma once

#include <vrd7/coupling.h>

#include <optional>

namespace vrd7::mc {

struct GearFactors {
    i32 master;
    i32 slave;

    bool operator==(const GearFactors&) const = default;
};

// The automat passes through at most one state in a cycle, so a gear's state must be longer than the master travels in
// two. These are the smallest such multiples of the ratio; nothing when they do not fit. The denominator is positive.
std::optional<GearFactors> CalculateGearFactors(f32 cycleSeconds, f32 masterSpeed, i32 denominator, i32 numerator);

// The slave's way between two positions of its period.
i32 syncDistance(i32 from, i32 to, u32 period, GearSyncMode mode);

// Whether a position is at a mark or has left it behind. What is further on than 2^30 counts as coming round again.
constexpr bool isAtOrBeyond(i32 position, i32 mark)
{
    return static_cast<u32>(position) - static_cast<u32>(mark) < (1U << 30);
}

} // namespace vrd7::mc
