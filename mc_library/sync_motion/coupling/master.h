// What a slave follows: the position of an axis, or any parameter of that axis' drive. The two differ in their units,
// and in that a parameter has neither a period nor a known speed.
#pragma once

#include "mc_library/core/axis/axis_view.h"

namespace vrd7::mc {

// Drive units a second. What is slower counts as standing.
inline constexpr f32 standstillSpeed = 0.5F;

constexpr bool isAtRest(f32 speed)
{
    return speed > -standstillSpeed && speed < standstillSpeed;
}

// Half away from zero; nothing when it is NaN or beyond 32 bits.
constexpr std::optional<i32> roundedToWhole(f32 value)
{
    return truncated<i32>(value >= 0.0F ? f64{value} + 0.5 : f64{value} - 0.5);
}

// The first of `point`, `point + period`, ... that is not behind `position`, cut to 32 bits as drive positions are.
constexpr i32 nextGridPoint(i32 point, u32 period, i32 position)
{
    const i64 behind = i64{position} - point;
    const i64 periods = behind > 0 ? (behind + period - 1) / period : 0;
    return static_cast<i32>(point + periods * period);
}

struct MasterView {
    AxisView axis;
    ParId parId = ParId::none;

    bool isAxis() const { return parId == ParId::none; }
    bool isPeriodic() const { return isAxis() && axis->modulo.isPeriodic(); }

    // From the master's units into drive units.
    std::optional<i32> toDrive(f32 position) const;
    f32 rateToDrive(f32 rate) const { return isAxis() ? axis->modulo.rateToDrive(rate) : rate; }

    // That of a parameter counts as 0.
    f32 speed() const { return isAxis() ? axis.user().monitor.speed : 0.0F; }
    // An axis whose controller is off may be pushed either way, and does not count.
    bool runsBackward() const { return speed() < -standstillSpeed && (axis.isVirtual() || axis.isControllerOn()); }

    // What the automat is told: the speed that the program has stated, or else the present one, and never 0.
    f32 maxSpeedForAutomat(f32 stated) const;

    // The start grid. With a period, `position` counts within it, and the master starts when it next comes there.
    i32 startPosition(i32 position) const;
    u32 startInterval() const { return isPeriodic() ? axis->modulo.period : 1; }
};

// Reading a master parameter once, which takes the list lock of the master's axis from the request to the answer.
struct MasterValueRead {
    enum Outcome : u8 { pending, done, failed };

    // `done`: the request has been accepted. `failed`: the parameter is no number. `type` is for the answer.
    static Outcome request(MasterView master, Ticket& ticket, u16& type, FbId id);
    static Outcome poll(MasterView master, Ticket& ticket, u16 type, i32& value);
};

} // namespace vrd7::mc
