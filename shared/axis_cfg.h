// The second area of an axis: what the NC manager keeps about it outside the user's variable. The MC library reads the
// period and the command results, writes the stop configuration and publishes its state word here.
#pragma once

#include "shared/axis.h"

namespace vrd7 {

struct ModuloConfig {
    u32 period; // in drive units; 0 for a linear axis
    u32 units;  // drive units per user unit
};

enum class StopMode : u8 { stopEntry = 0, quickstop = 1, withDecel = 2 };

// How the next stop action stops.
struct StopConfig {
    StopMode mode;
    u8 blocked; // this and the count belong to LockStopConfig
    u8 lock_count;
    u8 refused; // set by the manager when the drive has not taken the last stop; cleared by whoever submits the next
    f32 decel;  // in drive units
};

// Where a homing start and the reading of its results stand. `notStarted`: the drive has refused the start, or a stop
// has overtaken it, so no results will come. `unanswered`: the start went out and its answer did not come, so the drive
// may be homing all the same, and no results will be read.
enum class HomingStatusRequest : u8 {
    none = 0,
    due = 1,
    reading = 2,
    unreadable = 3,
    accepted = 10,
    notStarted = 11,
    unanswered = 12,
    started = 20
};

enum class TransferKind : u8 { free = 0, download = 1, xmlDownload = 4, xmlUpload = 5, upload = 6, read = 7 };

// The transfer that an axis has asked for, and the parameter sequence that it initialises.
struct xfer_req {
    TransferKind kind;
    u8 reserved0[3];
    ParId par_id;
    ParId init_par_id;
    u8 reserved1;
    u8 parallel_counted; // these three, `remaining` and `next` serve the parallel cam transfer
    u8 parallel_allowed;
    u8 parallel_step;
    u32 remaining;
    Addr32<const u8> next;
    Addr32<void> user_record;
    Addr32<void> sequence_record;
    u8 sequence_busy;
    u8 reserved2; // the manager keeps the watch of the sequence in its own record
    u8 sequence_count;
    u8 reserved_allowed;              // the library's reserved ParIDs are admitted
    Addr32<Addr32<void>> struct_link; // the word that holds the address of the axis record to use
};

struct SetupRun {
    u16 kind;
    u16 sub_mode;
    u16 action;
    u8 running;
    u8 state_request; // the identification state is to be read once `delay` has run down
    u8 save_pending;
    u8 list_failed; // the run ends with an error, whatever the drive reports
    u16 delay;
    u32 last_state;
    Addr32<Addr32<void>> struct_link; // as in xfer_req
    u32 reserved1;
};

// The work record of a network coupling request.
struct CouplingWork {
    Addr32<void> request;
    ParId send_par_id;
    u16 sender; // channel * 256 + node
    u8 explicit_point;
    u8 long_records;
    u8 frame_node;
    u8 reserved0;
    u16 bit_offset;
    u16 data_kind;
    u32 cycle_time;
    ParId config_par_id;
    ParId interpolation_par_id;
    ParId position_par_id;
    u8 reserved1[6];
};

struct McAxisCfg {
    ModuloConfig modulo;
    StopConfig stop;
    struct {
        u8 error; // a parameter group or a simulation command failed
        u8 done;  // a simulation command is done
        u16 reserved;
    } command;
    Addr32<u16> state_word; // the library's PLCopen state word, if it runs
    AxisMove saved_move;    // the axis record's `move` before the running command
    struct {
        u16 sent_vel;
        u16 sent_acc;
        u16 delay;
    } override;
    HomingStatusRequest homing_status_request;
    u8 sent_controller_mode;
    u8 no_error_read;
    u8 no_override; // bit 0: by the manager's flags; bit 2: another motion library owns the axis
    u16 reserved0;
    AxisService service_request; // the axis record's `service` when the command was accepted
    xfer_req xfer;
    SetupRun setup;
    CouplingWork coupling;
    u8 reserved1[48];
};
VRD7_FIELD_AT(McAxisCfg, stop.decel, 12);
VRD7_FIELD_AT(McAxisCfg, state_word, 20);
VRD7_FIELD_AT(McAxisCfg, homing_status_request, 34);
VRD7_FIELD_AT(McAxisCfg, service_request, 40);
VRD7_FIELD_AT(McAxisCfg, xfer.sequence_record, 108);
VRD7_FIELD_AT(McAxisCfg, setup.last_state, 132);
VRD7_FIELD_AT(McAxisCfg, coupling.position_par_id, 168);
VRD7_SIZE_IS(McAxisCfg, 224);

} // namespace vrd7
