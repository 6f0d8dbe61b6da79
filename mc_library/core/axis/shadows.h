// Copies of what the drive was last sent, so that a parameter list carries only what has changed. The NC manager
// updates a shadow when the drive has taken the value. An axis has one shadow for a ParID, whichever block writes it.
#pragma once

#include "shared/axis.h"
#include "shared/par_ids.h"

#include <cstring>

namespace vrd7::mc {

// A shadow that starts as unknown. All ones stand for that, so a value of all ones is sent every time.
template <typename T>
struct Shadow {
    Shadow() { forget(); }
    void forget() { std::memset(&value, 0xFF, sizeof value); }

    T value;
};

// A position, or the bits of a speed, and the byte that the drive expects behind it.
template <typename T>
struct [[gnu::packed]] WithByte {
    T value;
    u8 byte;
};

struct TorqueCtrlShadow {
    Shadow<ParId> source;
    Shadow<f32> set_torque;
    Shadow<f32> ramp;
    Shadow<f32> lower_speed;
    Shadow<f32> upper_speed;
    Shadow<f32> acceleration;
};

// What the network of a dwell cam coupling wires anew at each switch-on, for the values that may differ.
struct DwellNetworkShadow {
    Shadow<ParId> master_source;
    Shadow<f32> exit_threshold; // the lead-out position, drive units
    Shadow<ParId> exit_source;
    Shadow<ParId> start_source;
};

// The limits and the zone of the offset generator as the zone shift sent them. Other offset blocks write the limits
// without shadows, so the zone shift forgets these when it takes the generator over.
struct OffsetZoneShadow {
    Shadow<f32> max_master_speed;
    Shadow<f32> max_accel;
    Shadow<f32> max_speed;
    Shadow<f32> zone_start;
    Shadow<f32> zone_end;
    Shadow<i32> zone_interval;

    void forget() { *this = {}; }
};

// What the changing entries of the extended cam coupling's network were last sent.
struct CamInNetworkShadow {
    Shadow<ParId> master_source;
    Shadow<f32> lead_in_factor; // of the master's place within the cam, while the automat leads in
    Shadow<f32> exit_threshold;
};

// What the cam transition coupling's network wires anew at a start, for the values that may differ: its own, since the
// dwell cams' networks are other instances on the same slave.
struct TransitionNetworkShadow {
    Shadow<ParId> master_source;
    Shadow<ParId> pid_source;
    Shadow<f32> exit_threshold; // the lead-out position, drive units
    Shadow<ParId> exit_source;
    Shadow<ParId> start_source;
};

// What the drive's event start was last sent, whichever block armed it.
struct EventStartShadow {
    Shadow<ParId> source;  // the value whose change starts the command
    Shadow<ParId> command; // the start command, as a ParID
};

// What the event moves of an axis last sent to the rest of the event start and to the CMP and VAR instances that they
// share.
struct EventMoveShadow {
    Shadow<ParId> target_source; // of the target or the distance
    Shadow<ParId> speed_source;
    Shadow<ParId> cmp_input;
    Shadow<u16> cmp_mode;
    Shadow<i32> target; // the VAR's I4: a target or a distance
    Shadow<f32> speed;  // the VAR's R4
};

// What the cross cutter's network was last sent of the values that its programme writes.
struct CutterNetworkShadow {
    Shadow<i32> first_cut_offset; // of the latch in state 1
};

// The shadows that a restart of the drive makes unknown. Blocks add theirs here.
struct DriveShadows {
    Shadow<u8> period_direction;
    Shadow<WithByte<i32>> trigger_stop;
    Shadow<f32> enable_decel_pos;
    Shadow<f32> enable_decel_neg;
    TorqueCtrlShadow torque_control;
    EventStartShadow event_start;
    EventMoveShadow event_move;
    CamInNetworkShadow cam_in;
    DwellNetworkShadow cam_dwell;
    DwellNetworkShadow auto_cam_dwell;
    TransitionNetworkShadow cam_transition;
    CutterNetworkShadow cross_cutter;
    OffsetZoneShadow offset_zone;
};

struct AutEventShadow {
    u8 type = 0;
    u8 attribute = 0;
    u8 next_state = 0;
    i32 action = 0;
};

struct AutStateShadow {
    u16 cam_index = 0;
    u8 comp_mode = 0;
    i32 master_factor = 1;
    i32 slave_factor = 1;
    i32 comp_master_distance = 1;
    i32 comp_slave_distance = 0;
    u16 repeat_count_init = 0;
    u16 repeat_count = 0;
    i32 entry_distance = 0;
    ParId master_source = ParId::none;
    u16 limits_written = 0; // the library's own: the limits below came from a data set
    i32 min_master_distance = 1;
    i32 min_slave_distance = INT32_MIN;
    i32 max_slave_distance = INT32_MAX;
    f32 min_speed = 0.0F;
    f32 max_speed = 0.0F;
    f32 max_accel1 = 0.0F;
    f32 max_accel2 = 0.0F;
    f32 jolt_time = 0.0F;
    AutEventShadow events[5];
};

// A state as the drive resets it, which takes the limits of the compensation from those of the axis.
constexpr AutStateShadow defaultAutState(const AxisDynamics& limits)
{
    return {.max_speed = limits.speed_pos, .max_accel1 = limits.accel_pos, .max_accel2 = limits.accel_pos};
}

// The cam automat of an axis, in drive units. The defaults are those of a drive that has just started.
struct AutDataShadow {
    i32 start_position = 0;
    u32 start_interval = 0x01000000;
    u32 reserved = 0;
    i32 relative_start_positions[4] = {};
    i32 start_distance = 0;
    f32 max_master_speed = 1.0F;
    u8 start_state = 0;
    u8 start_mode = 0;
    ParId master_source = ParId::none;
    ParId additive_master = ParId::none;
    ParId additive_slave = ParId::none;
    ParId slave_factor_source = ParId::none;
    ParId event_sources[4] = {};
    ParId slave_latch_source = ParId::none;
    AutStateShadow states[15];
};
VRD7_FIELD_AT(AutDataShadow, max_master_speed, 32);
VRD7_SIZE_IS(AutDataShadow, 56 + 15 * 104);

inline constexpr AutDataShadow aut_default{};

} // namespace vrd7::mc
