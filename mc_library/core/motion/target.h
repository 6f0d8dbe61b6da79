// The target of the last positioning, which an additive move starts from and PLCopen parameter 1 shows.
#pragma once

#include "mc_library/core/runtime/nc_action.h"

namespace vrd7::mc {

// In drive units: the start of the target's period, and its position from there.
inline void noteTarget(AxisView axis, i32 offset, i32 position)
{
    axis->modulo.cmd_offset = offset;
    axis->modulo.cmd_pos = position;
    axis->plcopen.commanded_position = axis->modulo.toUser(position);
}

// On an axis with a period only the drive knows in which period it has put a target. The caller holds the list lock
// until parameterAnswer() has the answer. False: ask again in the next call.
inline bool requestDriveTarget(AxisView axis, FbId id)
{
    return requestParameter(axis, ncGET_PAR, axis.parIds().targetPosition, &axis->par_value, id);
}

// Takes that answer for the target that was sent, and returns it.
inline i32 noteDriveTarget(AxisView axis, i32 sentTarget)
{
    const u32 period = axis->modulo.period;
    const auto target = static_cast<i32>(axis->par_value);
    const i32 inPeriod = period != 0 ? withinPeriod(sentTarget, period) : sentTarget;
    noteTarget(axis, wrappingSub(target, inPeriod), inPeriod);
    return target;
}

} // namespace vrd7::mc
