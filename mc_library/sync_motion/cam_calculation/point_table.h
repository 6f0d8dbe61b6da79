// A program's table of cam points, and the slopes and curvatures that can be estimated from it.
#pragma once

#include "shared/errors.h"

namespace vrd7::mc {

// The functions are for a table that has passed checkIpPos(), and for indices within it.
struct PointTable {
    const f32* masters = nullptr; // null: spread evenly from 0 to the period
    const f32* slaves = nullptr;
    u32 count = 0;
    i32 period = 0;

    u32 last() const { return count - 1; }

    f32 getIpposition(u32 index) const
    {
        if (masters != nullptr)
            return masters[index];
        const auto end = static_cast<f32>(period);
        return index < last() ? end / static_cast<f32>(last()) * static_cast<f32>(index) : end;
    }

    f32 getIpvalue(u32 index) const { return slaves[index]; }

    // The point nearest to a master position; of two that are equally near, the right one.
    u32 next(f32 position) const;

    // The slope of the line through two points.
    f32 chordSlope(u32 from, u32 to) const
    {
        return (getIpvalue(to) - getIpvalue(from)) / (getIpposition(to) - getIpposition(from));
    }

    // Estimates from a point's neighbours. The first and the last point have no curvature.
    f64 getSlope(u32 index) const;
    f64 getCurv(u32 index) const;

private:
    u32 leftnext(f32 position) const;
};

// Whether there are enough master positions, and they rise from 0 to a whole number.
Error checkIpPos(const PointTable& points);

} // namespace vrd7::mc
