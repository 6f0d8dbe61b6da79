// Speeds and ramps as the moving blocks send them: what stands in for a value of 0, what limits them, and their entries
// in a parameter list. All are in drive units. Also the entries with which a movement ends what holds the drive before
// it: torque control and the event start.
#pragma once

#include "mc_library/core/runtime/list_transaction.h"

namespace vrd7::mc {

// Values up to these count as not given.
inline constexpr f64 negligibleSpeed = 0.5;
inline constexpr f64 negligibleRamp = 0.1;

// Replaces a deceleration that is as good as 0, or NaN, and caps one above the axis' limit, as `dyn_option` says.
void CopyDecelLimit(AxisView axis, f32& deceleration);

// The values for both directions. Where `dyn_option` says so, one that is as good as 0 is replaced.
AxisDynamics dynamicsFor(AxisView axis, f32 velocity, f32 acceleration, f32 deceleration);

// Add the basis-movement values that differ from what the drive has: all six, or the four ramps.
void addDynamics(ListBuilder& list, AxisView axis, const AxisDynamics& dynamics);
void addRamps(ListBuilder& list, AxisView axis, const AxisDynamics& dynamics);

// Adds the entries that end torque control, which must come before the start of another movement. The deceleration
// goes through CopyDecelLimit().
void addTorqueControlStop(ListBuilder& list, AxisView axis, f32& deceleration);

// The mode of the drive's event start that switches it off.
inline constexpr u16 eventStartOff = 0;

// The first entry of every list with which a block takes the axis from an event move. The drive ends its event start at
// a command that it carries out, but one that it refuses, or a list that takes the axis without a command, would leave
// the start armed, to start a move at the next event that no block watches. In any other state it adds nothing.
void addEventStartOff(ListBuilder& list, AxisView axis);

// After a list that has failed: if it had those entries, the drive may have left torque control, or not, and the block
// of the torque control has been taken over already. The NC cycle then sees to the state. So it does after a list that
// has ended torque control without taking the axis. Under lockMcObj.
void leaveTorqueControlToCycle(AxisView axis);

// Writes the override factors, 0 to 2, into the axis record, from where the NC manager sends them.
void SetOverride(AxisView axis, f32 velocityFactor, f32 accelerationFactor);

} // namespace vrd7::mc
