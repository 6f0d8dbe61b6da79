// The units of an axis and its position within its period. All conversions between user units and drive units are here.
#pragma once

#include "shared/convert.h"

namespace vrd7::mc {

// Positions are in drive units.
struct ModuloRec {
    u32 period = 0; // 0: none
    u32 units = 1;  // drive units per user unit
    f32 inv_units = 1.0F;
    f64 inv_units_d = 1.0;
    f32 half_inv_units = 0.5F;
    i32 period_offset = 0; // the drive's position at the start of the present period
    i32 pos_in_period = 0;
    f32 pos_units = 0.0F; // pos_in_period in user units
    i32 cmd_offset = 0;   // the last target, split likewise
    i32 cmd_pos = 0;

    static constexpr u32 largestPeriod = 8388607; // the last that single precision holds with its halves

    // Positions within a period and distances of up to one period are signed 32-bit values: a period must be one too.
    static constexpr bool admitsPeriod(u32 length) { return length <= u32{std::numeric_limits<i32>::max()}; }

    bool isPeriodic() const { return period != 0; }

    // A factor of 0 counts as 1.
    void setUnits(u32 factor);

    // A position or distance, rounded half away from zero; nothing when it is NaN or beyond 32 bits.
    std::optional<i32> toDrive(f32 position) const
    {
        const f32 biased = position >= 0.0F ? position + half_inv_units : position - half_inv_units;
        return truncated<i32>(biased * static_cast<f32>(units));
    }

    // A velocity or an acceleration.
    f32 rateToDrive(f32 rate) const { return rate * static_cast<f32>(units); }

    f32 toUser(f32 value) const { return value * inv_units; }
    f32 toUser(i32 value) const { return static_cast<f32>(value) * inv_units; }
};

static_assert(ModuloRec::admitsPeriod(ModuloRec::largestPeriod));

// The remainder from 0 up, also of a negative position.
constexpr i32 withinPeriod(i64 position, u32 period)
{
    const i64 rest = position % period;
    return static_cast<i32>(rest < 0 ? rest + period : rest);
}

// Starts the bookkeeping at a position and forgets the last target.
void ModuloInit(ModuloRec& modulo, i32 position);

// Shifts the period, so that the drive's position `actual` is `target` within it.
void ModuloSetOffset(ModuloRec& modulo, i32 actual, i32 target);

// Takes the position that a homing has given the axis as its last target, and follows it from there.
void restartAtHomedPosition(ModuloRec& modulo, i32 position);

// Follows the position, which moves by less than one period between two calls.
inline void Modulo(ModuloRec& modulo, i32 position)
{
    if (modulo.isPeriodic()) {
        const auto period = static_cast<i32>(modulo.period);
        position = wrappingSub(position, modulo.period_offset);
        const i32 correction = position >= period ? period : position < 0 ? -period : 0;
        position -= correction;
        modulo.period_offset = wrappingAdd(modulo.period_offset, correction);
    }
    modulo.pos_in_period = position;
    modulo.pos_units = static_cast<f32>(position) / static_cast<f32>(modulo.units);
}

} // namespace vrd7::mc
