// The axis variable of a user program. The NC manager binds it by name at start-up and keeps it up to date; the
// function blocks take its address as their axis reference. Positions are in drive units, times in seconds.
#pragma once

#include "shared/err_rec.h"
#include "shared/user_record.h"

#include <span>

namespace vrd7 {

struct AxisHardware {
    u8 valid;
    u8 reserved0;
    u8 type; // the hardware class
    u8 nc_hw_version;
    u8 product_type; // 1 a drive on POWERLINK, 0x81 one on a ZWI or simulated interface
    u8 power_stages;
    u16 reserved1;
    u32 product_code;
    u32 serial_number;
};

struct AxisSimulation {
    u8 init;
    u8 reserved0;
    u8 on;
    u8 mode; // as deployed: 0 off, 1 standard, 2 complete
    u8 reserved1[6];
    u16 additive_load;
    f32 inertia;
    u8 reserved2[28];
};

struct AxisGlobal {
    u8 init; // all parameter groups are initialised
    u8 reserved[3];
};

// Loading and saving an init-parameter module.
struct AxisInitPar {
    u8 done;
    u8 error;
    u16 reserved;
    u32 ident;
    char name[12]; // a full name has no terminator
};

struct AxisNetwork {
    u8 init;    // the network initialisation is done
    u8 phase;   // 0 to 90
    u8 ok;      // real axis only
    u8 restart; // the drive's operating system was started and the library has not acknowledged it
    u16 init_flags;
    u16 reached_step;
};

// A request for one parameter. Only the holder of the axis' parameter-list lock writes it.
struct AxisService {
    static constexpr u16 waiting = 0;
    static constexpr u16 neverAsked = 0xFFFE;
    static constexpr u16 failed = 0xFFFF;

    Addr32<void> data_address; // the value, a list header or a request record
    char text[32];
    ParId par_id;
    u16 reserved;
    u16 answer; // one of the marks above, the ParID when done, or the data type after a type query
    u16 data_length;
};
VRD7_SIZE_IS(AxisService, 44);

// A data-block transfer between the drive and a module, a file or memory.
struct datblock_axstruct {
    u8 done;
    u8 error;
    u16 reserved;
    u32 length; // bytes; for XML, parameters
    u32 ident;
    Addr32<void> data_address; // the data module's data
    char device[32];
    char name[32];
    u16 object_type; // 0 module, 1 file
    ParId par_id;
    ParId index1_par_id;
    u16 index1;
    ParId index2_par_id;
    u16 index2;
    u32 buffer_length;
    Addr32<u8> buffer;
};

struct AxisDigitalInputs {
    u8 init;
    u8 reserved0[3];
    u8 ref_switch;
    u8 pos_hw_limit;
    u8 neg_hw_limit;
    u8 trigger1;
    u8 trigger2;
    u8 enable;
    u16 reserved1;
    u16 config[5]; // of the first five inputs: bit 0 level, bit 1 quickstop, 0x120 force enable
    u16 reserved2;
    u8 force[5];
    u8 reserved3[3];
};

struct AxisEncoder {
    static constexpr u8 inverse = 255;

    u8 init;
    u8 reserved0[3];
    u8 count_direction;
    u8 reserved1[3];
    u32 units;       // per load revolution
    u32 revolutions; // of the encoder per load revolution
};

// Speeds and ramps by direction of travel.
struct AxisDynamics {
    f32 speed_pos;
    f32 speed_neg;
    f32 accel_pos;
    f32 decel_pos;
    f32 accel_neg;
    f32 decel_neg;
};

struct AxisLimits {
    u8 init;
    u8 reserved0[3];
    AxisDynamics dynamics;
    f32 jolt_time;
    f32 in_pos_wait;
    i32 pos_sw_end;
    i32 neg_sw_end;
    f32 motor_factor; // by which the torque functions turn a current into a speed; 0 until the program sets it
    f32 lag_warning;
    f32 lag_stop;
    f32 accel_stop;
    f32 speed_error_stop;
    u32 speed_error_mode;
};

struct AxisCurrentFilter {
    u16 type;
    u16 reserved;
    f32 coefficients[5]; // A0, A1, B0, B1, B2
    ParId c_par_ids[2];
};

struct AxisController {
    static constexpr u8 positionControl = 1; // the `mode` that a drive starts in

    u8 init;
    u8 ready; // always 1 on a virtual axis
    u8 on;
    u8 mode; // 1 position, 7 U/f
    f32 pos_gain;
    f32 pos_integral_time;
    f32 prediction_time;
    f32 total_delay;
    f32 max_proportional;
    f32 max_integral;
    f32 speed_gain;
    f32 speed_integral_time;
    f32 speed_filter_time;
    AxisCurrentFilter isq_filter[3];
    u8 uf_type;
    u8 uf_auto_config;
    u16 reserved;
    f32 uf_boost_voltage;
    f32 uf_rated_voltage;
    f32 uf_rated_frequency;
    f32 uf_slip_factor;
    f32 ff_load_torque;
    f32 ff_torque_pos;
    f32 ff_torque_neg;
    f32 ff_speed_factor;
    f32 ff_inertia;
    f32 ff_filter_time;
};

enum class MoveMode : u16 {
    none = 0,
    byDrive = 1, // the drive moves, and no command of the manager says how
    homing = 106,
    basis = 130,
    stop = 261,
    list = 567, // shown while a movement list holds the movement slot
};

struct AxisMove {
    static constexpr u16 driveStop = 136; // the detail of a stop that the drive made after a fault

    MoveMode move_mode;
    u16 detail; // the subject or action that started the movement

    bool operator==(const AxisMove&) const = default;
};

struct AxisStopEntry {
    u8 ramp;
    u8 controller_state; // after the stop
    u16 reserved;
};

struct AxisStop {
    u8 init;
    u8 reserved0[3];
    u8 index; // the entry to stop with
    u8 reserved1[3];
    AxisStopEntry entry[4];
    u8 quickstop_ramp;
    u8 reserved2[3];
    u8 drive_error_ramp;
    u8 reserved3[3];
};

struct AxisHoming {
    u8 init;
    u8 reserved0[3];
    u8 homed;
    u8 reserved1[3];
    f32 ref_pulse_distance; // read back after a homing
    i32 offset;             // likewise
    i32 position;
    f32 switch_speed;
    f32 trigger_speed;
    f32 accel;
    u8 mode;
    u8 bit0; // these five make the option mask of the homing start
    u8 bit1;
    u8 bit2;
    u8 option;
    u8 bit4;
    u16 reserved2;
    f32 pulse_block_distance;
    f32 torque_limit;
    f32 lag_block;
    f32 lag_stop;
};

struct AxisBasisMove {
    static constexpr u16 fullOverride = 10000;

    u8 init;
    u8 reserved0[3];
    u8 in_pos;
    u8 reserved1[3];
    u16 vel_override;
    u16 acc_override;
    i32 target; // a position or a distance
    AxisDynamics dynamics;
};

struct AxisTriggerStop {
    u8 init;
    u8 event; // source plus edge
    u16 reserved0;
    i32 distance;
    u8 reserved1[12];
};

struct InductionMotorSetup {
    char name_end[2]; // the last two of the 14 bytes of AxisSetup::name
    u8 done;
    u8 error;
    f32 quality;
    u16 sub_mode;
    u16 reserved1;
    f32 rated_voltage;
    f32 rated_current;
    f32 rated_speed;
    f32 rated_frequency;
    f32 power_factor;
    f32 tripping_time;
    u8 pole_pairs;
    u8 phase;
    u16 reserved2;
    f32 voltage_constant;
    f32 max_speed;
    f32 stall_torque;
    f32 rated_torque;
    f32 peak_torque;
    f32 torque_constant;
    f32 stall_current;
    f32 peak_current;
    f32 magnetizing_current;
    f32 cross_section;
    f32 inverter_gain;
    f32 inverter_exponent;
};

struct SynchronMotorSetup {
    u16 reserved0;
    u8 done;
    u8 error;
    f32 quality;
    u16 sub_mode;
    u8 pole_pairs;
    u8 reserved1;
    f32 rated_voltage;
    f32 rated_current;
    f32 rated_speed;
    f32 rated_torque;
    f32 peak_torque;
    f32 peak_current;
    f32 tripping_time;
    u8 phase;
    u8 reserved2[3];
    f32 voltage_constant;
    f32 max_speed;
    f32 stall_torque;
    f32 torque_constant;
    f32 stall_current;
    f32 cross_section;
    f32 inverter_gain;
    f32 inverter_exponent;
};

struct PhasingSetup {
    u16 reserved0;
    u8 done;
    u8 error;
    u32 commutation_offset; // as found, the drive's own bits
    u8 pole_pairs;          // as found
    u8 reserved1[3];
    u16 sub_mode;
    u16 reserved2;
    f32 current;
    f32 time;
};

struct ControllerSetup {
    u16 reserved0;
    u8 done;
    u8 error;
    u16 sub_mode;
    u8 option0;
    u8 option1;
    f32 max_current_percent;
    f32 max_speed_percent;
    i32 max_distance;
    f32 max_lag;
    f32 gain_percent;
    u32 signal_order;
    f32 max_gain;
    f32 accel;
    u16 signal_type;
    u16 reserved1;
    f32 start_frequency;
    f32 stop_frequency;
    f32 signal_time;
};

struct RippleSetup {
    u16 reserved0;
    u8 done;
    u8 error;
    f32 quality;
    u16 sub_mode;
    u8 reserved1;
    u8 ref_system;
    f32 position_offset;
    f32 speed;
};

// The commissioning runs.
struct AxisSetup {
    u8 active; // a start or stop was accepted and has not ended
    u8 reserved0;
    u16 kind;  // the subject of the run; 0 none, 1 a table, 261 stopping
    u32 ident; // the module of the last save
    u8 done;   // of a table run or a save
    u8 error;
    u16 reserved1;
    char name[12]; // the data object to run from or to save into; it may run on into induction.name_end
    InductionMotorSetup induction;
    SynchronMotorSetup synchron;
    PhasingSetup phasing;
    ControllerSetup controller;
    RippleSetup ripple;

    // The whole field of the name.
    std::span<char> nameField() { return {reinterpret_cast<char*>(this) + offsetof(AxisSetup, name), 14}; }
};

struct AxisMonitor {
    i32 position;
    f32 speed;
    u8 error;
    u8 warning;
    u8 status_bit18;
    u8 reserved;
};

struct AxisCommandError {
    u16 value;
    u8 done;
    u8 error;
};

// The engineering tool's online test of an NC object.
struct NcTestBlock {
    static constexpr i16 takeOver = 1; // these three are values of `exclusive_command`
    static constexpr i16 giveBack = 2;
    static constexpr i16 refused = -1;
    static constexpr i16 repeat = -1;   // as `request`: the action was answered with busy
    static constexpr u16 exclusive = 1; // as `exclusive_state`: the tool has the object to itself
    static constexpr u16 givenBack = 2;
    static constexpr u16 switching = 3;

    u8 direct_mode;   // the tool works on the program's variable, not on a copy
    u8 keep_movement; // giving the axis back does not stop it
    u16 reserved0;
    i16 exclusive_command;
    i16 request; // nonzero executes the action
    u16 subject;
    u16 action;
    u16 exclusive_state; // or the Status with which a command was refused
    u16 result;
    Addr32<void> record; // the record that the tool uses
    u8 reserved1[32];
};

struct AxisLink {
    Addr32<nc_obj_head> nc_obj;
    Addr32<void> second_struct; // set by the caller of an action that works on another record
    u8 plcopen_state;
    u8 reserved[3];
};

struct VRD7AXIS_typ {
    UserRecordHeader header;
    AxisHardware hardware;
    AxisSimulation simulation;
    AxisGlobal global;
    AxisInitPar init_par;
    AxisNetwork network;
    AxisService service;
    datblock_axstruct data_block;
    AxisDigitalInputs dig_in;
    AxisEncoder encoder;
    AxisLimits limits;
    AxisController controller;
    AxisMove move;
    AxisStop stop;
    AxisHoming homing;
    AxisBasisMove basis_move;
    AxisTriggerStop trigger_stop;
    AxisSetup setup;
    AxisMonitor monitor;
    msg_text_req message;
    AxisCommandError command_error;
    NcTestBlock nc_test;
    AxisLink link;
};
VRD7_FIELD_AT(VRD7AXIS_typ, hardware.type, 78);
VRD7_FIELD_AT(VRD7AXIS_typ, hardware.serial_number, 88);
VRD7_FIELD_AT(VRD7AXIS_typ, simulation.mode, 95);
VRD7_FIELD_AT(VRD7AXIS_typ, simulation.inertia, 104);
VRD7_FIELD_AT(VRD7AXIS_typ, global.init, 136);
VRD7_FIELD_AT(VRD7AXIS_typ, init_par.name, 148);
VRD7_FIELD_AT(VRD7AXIS_typ, network.init, 160);
VRD7_FIELD_AT(VRD7AXIS_typ, service.answer, 208);
VRD7_FIELD_AT(VRD7AXIS_typ, data_block.device, 228);
VRD7_FIELD_AT(VRD7AXIS_typ, data_block.buffer, 308);
VRD7_FIELD_AT(VRD7AXIS_typ, dig_in.config, 324);
VRD7_FIELD_AT(VRD7AXIS_typ, dig_in.force, 336);
VRD7_FIELD_AT(VRD7AXIS_typ, encoder.revolutions, 356);
VRD7_FIELD_AT(VRD7AXIS_typ, limits.jolt_time, 388);
VRD7_FIELD_AT(VRD7AXIS_typ, limits.lag_warning, 408);
VRD7_FIELD_AT(VRD7AXIS_typ, controller.on, 430);
VRD7_FIELD_AT(VRD7AXIS_typ, controller.isq_filter, 468);
VRD7_FIELD_AT(VRD7AXIS_typ, controller.ff_filter_time, 592);
VRD7_FIELD_AT(VRD7AXIS_typ, move.move_mode, 596);
VRD7_FIELD_AT(VRD7AXIS_typ, stop.entry, 608);
VRD7_FIELD_AT(VRD7AXIS_typ, stop.drive_error_ramp, 628);
VRD7_FIELD_AT(VRD7AXIS_typ, homing.position, 648);
VRD7_FIELD_AT(VRD7AXIS_typ, homing.lag_stop, 684);
VRD7_FIELD_AT(VRD7AXIS_typ, basis_move.target, 700);
VRD7_FIELD_AT(VRD7AXIS_typ, trigger_stop.distance, 732);
VRD7_FIELD_AT(VRD7AXIS_typ, setup.name, 760);
VRD7_FIELD_AT(VRD7AXIS_typ, setup.induction.done, 774);
VRD7_FIELD_AT(VRD7AXIS_typ, setup.induction.pole_pairs, 808);
VRD7_FIELD_AT(VRD7AXIS_typ, setup.synchron.done, 862);
VRD7_FIELD_AT(VRD7AXIS_typ, setup.synchron.phase, 900);
VRD7_FIELD_AT(VRD7AXIS_typ, setup.phasing.sub_mode, 948);
VRD7_FIELD_AT(VRD7AXIS_typ, setup.controller.signal_type, 1000);
VRD7_FIELD_AT(VRD7AXIS_typ, setup.ripple.ref_system, 1027);
VRD7_FIELD_AT(VRD7AXIS_typ, monitor.position, 1036);
VRD7_FIELD_AT(VRD7AXIS_typ, message, 1048);
VRD7_FIELD_AT(VRD7AXIS_typ, command_error, 1092);
VRD7_FIELD_AT(VRD7AXIS_typ, nc_test.record, 1112);
VRD7_FIELD_AT(VRD7AXIS_typ, link.plcopen_state, 1156);
VRD7_SIZE_IS(VRD7AXIS_typ, 1160);

} // namespace vrd7
