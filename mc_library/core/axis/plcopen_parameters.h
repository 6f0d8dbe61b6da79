// The PLCopen parameters of an axis, as the parameter blocks read and write them.
#pragma once

#include "shared/axis.h"

namespace vrd7::mc {

// What stands in for a velocity or a ramp of 0, and what limits a deceleration.
enum class DynOption : u8 {
    limits = 1,
    basisMove = 2,
    byAxisKind = 255, // only stops and halts are filled in: from the limits, on a virtual axis from the basis movement
};

// In user units. The comments give the parameter numbers.
struct PlcopenParameters {
    static constexpr u8 noStopIndex = 255;

    f32 commanded_position = 0.0F;      // 1
    f32 sw_limit_pos = 0.0F;            // 2
    f32 sw_limit_neg = 0.0F;            // 3
    bool enable_limit_pos = true;       // 4
    bool enable_limit_neg = true;       // 5
    bool enable_lag_monitoring = true;  // 6
    f32 max_position_lag = 0.0F;        // 7
    f32 max_velocity_system = 0.0F;     // 8
    f32 max_velocity_appl = 0.0F;       // 9
    f32 actual_velocity = 0.0F;         // 10
    f32 commanded_velocity = 0.0F;      // 11, before the override
    f32 max_acceleration_system = 0.0F; // 12
    f32 max_acceleration_appl = 0.0F;   // 13
    f32 max_deceleration_system = 0.0F; // 14
    f32 max_deceleration_appl = 0.0F;   // 15
    f32 max_jerk = 0.0F;                // 16
    f32 vel_override = 0.0F;            // 1000, in 1/10000
    AxisDynamics basis_move{};          // 1001 to 1006
    u32 units = 1;                      // 1007
    u32 period = 0;                     // 1008, in drive units
    f32 shortest_way_window = 0.0F;     // 1009: this close to its target, an unwrapped move goes straight there
    u8 position_interpolation = 2;      // 1010
    u8 speed_interpolation = 1;         // 1011
    DynOption dyn_option = DynOption::byAxisKind; // 1012
    u8 stop_index = noStopIndex;                  // 1013: the drive's stop configuration that MC_Stop uses
    u8 ignore_sw_ends = 0;                        // 1014, as the drive has it
    f32 drive_accel_torque = 0.0F;                // 1015, as the drive answered its last read
    f32 half_encoder_range = 0.0F;                // 1016

    // An axis that ignores its software end positions has no use for a reference.
    bool movesWithoutHoming() const { return (ignore_sw_ends & 1) != 0; }
};

struct McObj;

// Takes the parameters from the axis record and puts the options back to their defaults.
void setPLCopenParameters(McObj& obj, const VRD7AXIS_typ& user);

// Takes only those anew that depend on the axis' units and period.
void rescalePLCopenParameters(McObj& obj, const VRD7AXIS_typ& user);

// After the drive has been given the limits of the axis record: the PLCopen limits, the jerk and, on a real axis, the
// speed limits of the moves follow them.
void refreshLimits(McObj& obj, const VRD7AXIS_typ& user);

// After the drive has been given the basis-movement values of the axis record: the override, the PLCopen values and
// the move engine's shadows follow them.
void refreshBasisMove(McObj& obj, const VRD7AXIS_typ& user);

// The jerk that the limits of the axis record allow, in user units. A jolt time below the drive's cycle counts as one
// cycle.
f32 jerkOf(const McObj& obj, const VRD7AXIS_typ& user);

} // namespace vrd7::mc
