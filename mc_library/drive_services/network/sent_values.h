// What the drives send to each other, as the controller sees it: every drive channel's drive-to-drive area holds the
// values of its send channels, 8 bytes each. A position travels as 32 bits in drive units and a fraction.
#pragma once

#include "mc_library/core/axis/axis_view.h"

#include <optional>

namespace vrd7::mc {

struct SentValue {
    i32 integer;
    f32 fraction;
};

// The area of the axis' drive channel. It may not be exchanged, or be shorter than all send channels.
const CycDataArea& driveToDriveArea(AxisView axis);

// What the send channel carries, or nothing while the area is not exchanged or does not reach the channel.
std::optional<SentValue> readSentValue(AxisView axis, u8 sendIdx);

// A reader's own start of the period, which it moves on by one period a cycle as the position crosses one. The
// axis' bookkeeping may be far ahead of it, so the reader takes that one's when it begins, and again whenever the
// bookkeeping has started anew since, as after a homing.
struct PeriodView {
    i32& offset;     // drive units
    u8& restartMark; // the restarts of the bookkeeping that the reader has seen
};

void beginPeriodView(AxisView axis, PeriodView view);

// In user units, split into the part truncated toward zero and the rest.
struct UserPosition {
    i32 integer;
    f32 fraction;
};

// A position that the axis' drive sends, within the period on a periodic axis. Nothing when it is no number or does
// not fit 32 bits.
std::optional<UserPosition> toUserPosition(AxisView axis, SentValue sent, PeriodView view);

} // namespace vrd7::mc
