// Trapezoid ramps, integrated exactly however the time is cut into cycles. Drive units and seconds.
#pragma once

#include "shared/types.h"

namespace vrd7::host {

struct Kinematics {
    f64 position = 0; // does not wrap
    f64 speed = 0;
};

// All of them are magnitudes. The speed may be 0, the other two not.
struct Dynamics {
    f64 speed = 0;
    f64 accel = 0;
    f64 decel = 0;
};

struct DirectedDynamics {
    Dynamics positive;
    Dynamics negative;

    const Dynamics& toward(f64 direction) const { return direction < 0 ? negative : positive; }
};

// Changes the speed at a constant rate. Returns the time left over once it is reached.
f64 rampTo(Kinematics& state, f64 speed, f64 rate, f64 seconds);

// Runs at the speed of that direction, after turning round if need be.
void runToward(Kinematics& state, f64 direction, const DirectedDynamics& dynamics, f64 seconds);

// Takes the quickest way to rest at the target, overshooting where it must. True once it is there.
bool approach(Kinematics& state, f64 target, const DirectedDynamics& dynamics, f64 seconds);

} // namespace vrd7::host
