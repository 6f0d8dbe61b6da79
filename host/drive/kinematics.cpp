#include "host/drive/kinematics.h"

#include <algorithm>
#include <cmath>

namespace vrd7::host {

namespace {

// Far below one drive unit, far above what rounding sums up to.
constexpr f64 closeEnough = 1e-3;

f64 brake(Kinematics& state, const DirectedDynamics& dynamics, f64 seconds)
{
    return rampTo(state, 0, dynamics.toward(state.speed).decel, seconds);
}

// Runs the phase of the profile that the axis is in. Returns the time left over when that phase ends.
f64 approachPhase(Kinematics& state, f64 target, const DirectedDynamics& directed, f64 seconds)
{
    const f64 direction = target < state.position ? -1 : 1;
    const Dynamics& dynamics = directed.toward(direction);
    const f64 distance = std::abs(target - state.position);
    const f64 speed = state.speed * direction;
    const f64 beforeBraking = distance - speed * speed / (2 * dynamics.decel);

    if (speed < 0 || (speed > 0 && beforeBraking <= closeEnough / 2))
        return brake(state, directed, seconds);
    if (speed > dynamics.speed)
        return rampTo(state, direction * dynamics.speed, dynamics.decel, seconds);
    if (speed < dynamics.speed) {
        const f64 peak = std::sqrt(dynamics.decel * (2 * dynamics.accel * distance + speed * speed) /
                                   (dynamics.accel + dynamics.decel));
        return rampTo(state, direction * std::min(peak, dynamics.speed), dynamics.accel, seconds);
    }
    const f64 cruise = speed > 0 ? std::min(seconds, beforeBraking / speed) : seconds;
    state.position += state.speed * cruise;
    return seconds - cruise;
}

} // namespace

f64 rampTo(Kinematics& state, f64 speed, f64 rate, f64 seconds)
{
    const f64 needed = std::abs(speed - state.speed) / rate;
    const f64 used = std::min(needed, seconds);
    const f64 reached = needed <= seconds ? speed : state.speed + std::copysign(rate * used, speed - state.speed);
    state.position += (state.speed + reached) / 2 * used;
    state.speed = reached;
    return seconds - used;
}

void runToward(Kinematics& state, f64 direction, const DirectedDynamics& dynamics, f64 seconds)
{
    if (state.speed * direction < 0)
        seconds = brake(state, dynamics, seconds);
    const Dynamics& own = dynamics.toward(direction);
    const f64 rate = std::abs(state.speed) > own.speed ? own.decel : own.accel;
    seconds = rampTo(state, std::copysign(own.speed, direction), rate, seconds);
    state.position += state.speed * seconds;
}

bool approach(Kinematics& state, f64 target, const DirectedDynamics& dynamics, f64 seconds)
{
    // Turning round, speeding up, cruising, braking, and a look at the result.
    constexpr int mostPhases = 6;
    for (int phase = 0; phase < mostPhases; ++phase) {
        if (state.speed == 0 && std::abs(target - state.position) <= closeEnough) {
            state.position = target;
            return true;
        }
        if (seconds <= 0)
            break;
        seconds = approachPhase(state, target, dynamics, seconds);
    }
    return false;
}

} // namespace vrd7::host
