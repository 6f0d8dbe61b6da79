// What the NC objects and the drive channels keep about their commands. All of it is guarded by `cs_glvar`.
#pragma once

#include "nc_manager/commands/par_init_list.h"
#include "shared/err_rec.h"

namespace vrd7::man {

// What one step of a command answers.
enum class step_result : u8 {
    finished,
    busy,    // call again; the command keeps the drive channel
    yielded, // call again, but no request is outstanding and a high-priority command may have the channel first
};

enum class command_state : u16 {
    none = 0,

    limits_init = 1,
    controller_init = 2,
    encoder_init = 3,
    dig_in_init = 4,
    basis_move_init = 5,
    stop_conf_init = 6,
    homing_init = 7,
    simulation_init = 8,

    switch_simulation = 100,
    switch_controller = 101,
    force_inputs = 102,
    write_overrides = 103,
    write_live_sign = 104,
    write_trigger_stop = 105,
    command_error = 106,

    read_drive_error = 200,
    start_homing = 300,
    start_move = 301,

    service = 400,
    service_text = 401,
    global_init = 402,
    read_homing_status = 403,
    action_error = 404,
    par_sequ_init = 405,
    write_list = 406,
    global_save = 407,
    read_list = 408,
    controller_init_switch_on = 411,
    setup_run = 412,
    setup_save = 413,
    read_ident_state = 414,
    network_coupling = 415,
    broadcast_point = 416,

    // High-priority commands.
    stop = 500,
    halt = 501,
    network_control = 502,
    stop_setup = 503,

    // Commands of a channel object. Its high-priority ones are `transfer` and `setup_save`.
    trace_start = 600,
    trace_stop = 601,
    trace_upload = 602,
    trace_data_upload = 603,
    trace_error = 604, // reports the error whose number is the command's value
    trace_status = 605,
    transfer = 606,

    // A trace object has these, and start, stop, error and status from above.
    trace_save_data = 609,
    trace_load_config = 610,
    trace_save_config = 611,
};

// The steps of a command that the idle task carries out as a whole.
namespace idle_step {
inline constexpr u8 not_posted = 0;
inline constexpr u8 posted = 1;
inline constexpr u8 finished = 2;
} // namespace idle_step

// One command of an NC object. Each object has a normal one, `cmd`, and a high-priority one, `hprio`.
struct nc_command {
    bool taken = false; // the slot: set from acceptance until the command has finished
    bool queued = false;
    command_state state = command_state::none;
    bool placed = false; // its request is out
    bool moves = false;  // it holds the movement slot for a start
    u8 step = 0;         // of the list or the idle-task work under way
    u8 phase = 0;        // of a command that consists of several of those
    u16 subject = 0;
    u16 value = 0; // the action as a rule

    // The drive may have carried out the start after its own stop after a fault: the command stops the axis again
    // before it ends (end_start()).
    bool withdraws = false;
    u8 withdrawal_resends = 0; // that stop goes out again while the drive refuses it, so many times more

    // Setup commands: the word that holds the address of the record with the setup area.
    Addr32<void>* setup_link = nullptr;
    // Why the idle task could not do its part. It writes this first, and then publishes the next `step`.
    err_rec idle_err{};

    u32 traced = 0; // what TestCommandNcMod has told the network trace of it
};

// The commands of one priority that wait on a drive channel: at most one of the real and one of the virtual axis.
struct command_queue {
    u16 count = 0; // the NetCyc handler reads that of the high-priority queue without the lock
    bool virtual_axis_next = false;
};

// Each byte holds one bit an axis. See movement_slot.h.
struct movement_record {
    u8 mv_held = 0;       // a command, not the drive's status, says what the axis record shows as its movement
    u8 mv_done = 0;       // that command has ended
    u8 mv_stop = 0;       // a stop or halt is on its way to the drive
    u8 mv_start = 0;      // a start is on its way, and no stop has overtaken it
    u8 mv_setup_stop = 0; // the same two for a setup run
    u8 mv_setup = 0;
};

// The command side of a drive channel. See queue.h for who owns the channel.
struct channel_commands {
    command_queue normal;
    command_queue hprio;
    bool cmd_busy = false; // the next command of the normal queue owns the channel
    movement_record movement;
    par_init_list list;
};

} // namespace vrd7::man
