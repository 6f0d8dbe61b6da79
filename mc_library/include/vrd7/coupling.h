// The couplings of a slave to a master, through a gear or a cam. The slave's drive runs the coupling, and gets the
// master's position over the network if the master is on another drive channel. The master is the set position of
// `Master` or, with a `MasterParID`, that parameter of the master's drive; master values are then in the parameter's
// units, and a `Master` of null stands for the slave's own drive.
//
// Gear ratios, cams (cam_profile.h) and the cam's scaling factors are in drive units of both axes: a position in user
// units times the axis' units factor (drive units per user unit) is one in drive units. A slave with 100 units a
// millimetre that is to move 0.5 mm for each degree of a master with 10 units a degree needs 50 for 10, a ratio of 5:1.
// Offsets, positions, speeds and accelerations are in user units, as elsewhere.
//
// A coupling does not end when Execute falls, and Busy stays. It ends when another block takes the slave, such as
// MC_GearOut, MC_CamOut, MC_Stop or a move, and the block then reports CommandAborted.
//
// Errors of all these blocks:
//   movementNotAllowed        the slave is in a state in which this coupling cannot start
//   controllerOff, notHomed   a real slave must be powered, and homed unless it has a period
//   invalidInput              an input is out of range, or the drive refused it
//   syncMoveNotPossible       the slave went into ErrorStop, or its drive refused the start
//   masterParIdChanged        MasterParID was changed while the block worked
//   positionTransferAborted   the master's drive has stopped sending its position
//   listTransferFailed        the drive refused to report the coupling's state, or to halt
// and those of the network channels, if none is left. When the last three or axisChanged arise while the slave is
// coupled, or the master's drive is lost (communicationLost), the block halts the slave and reports the error when it
// stands. A change on the fly that is refused, for its inputs or by the drive, leaves the old coupling running, and no
// block watches that unless it is another instance's.
#pragma once

#include <vrd7/block.h>

namespace vrd7 {

// Brings the slave to a ratio of the master's speed, and keeps it there. A new edge, or another instance with the same
// master, changes the ratio on the fly.
//
// Errors: invalidMasterSpeed  the master moves backwards, or is too fast for the ratio to be scaled
struct MC_GearIn_typ {
    In<AxisRef> Master;
    In<AxisRef> Slave;
    In<i16> RatioNumerator;   // the slave's part, in drive units; negative to reverse it
    In<u16> RatioDenominator; // the master's part, in drive units
    In<f32> Acceleration;     // units/s^2, with which the slave reaches the ratio; for 0 see PLCopen parameter 1012
    In<f32> Deceleration;     // units/s^2, with which it leaves torque control
    In<ParId> MasterParID;
    In<f32> MasterMaxVelocity; // units/s; 0 for the master's present speed
    Out<vrd7::Error> ErrorID;
    Private<Ticket> data_ticket;
    Private<AxisRef> master_latched, axis_latched;
    Private<i32> slave_factor, master_factor;
    Private<f32> acc_drv, dec_drv;
    Private<ParId> master_par_id_latched;
    Private<vrd7::Error> deferred_error;
    Private<f32> master_max_speed;
    Private<vrd7::Error> int_ErrorID;
    Private<u16> state_off, reserved;
    Private<Ticket> master_list_ticket;
    Private<u8> send_idx, receive_idx, step;
    Private<Ticket> list_ticket;
    Private<u8> move_no;
    Private<Ticket> send_ticket, receive_ticket;
    Private<u8> settle_mark;
    In<bool> Execute;
    Out<bool> InGear; // the slave has reached the ratio
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Private<bool> exec_mem, int_in_gear, int_aborted, int_error, settling;
};

extern "C" void MC_GearIn(MC_GearIn_typ* instance);

// The way that a slave with a period takes to its sync position.
enum class GearSyncMode : u8 { shortest = 3, positive = 4, negative = 5, withinPeriod = 6 };

// Gears a standing slave to the master so that it reaches the ratio at a given pair of positions.
//
// Errors: invalidMasterSpeed        as for MC_GearIn
//         masterSyncPositionPassed  the master is too far on; if the slave has been started, it is being stopped
//         discreteMoveNotPossible,
//         driveError                the slave went into ErrorStop before or while it was started
struct MC_GearInPos_typ {
    In<AxisRef> Master;
    In<AxisRef> Slave;
    In<i16> RatioNumerator; // as for MC_GearIn
    In<u16> RatioDenominator;
    In<f32> MasterSyncPosition; // master units
    In<f32> SlaveSyncPosition;  // units
    In<GearSyncMode> SyncMode;
    In<f32> MasterStartDistance; // master units: the slave starts this far before MasterSyncPosition
    In<f32> Velocity;            // units/s, at most, until the slave is in sync
    In<f32> Acceleration;        // units/s^2, likewise
    In<ParId> MasterParID;
    In<f32> MasterMaxVelocity; // units/s; 0 for the master's present speed
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> master_latched, axis_latched;
    Private<i32> slave_factor, master_factor;
    Private<GearSyncMode> mode_latched;
    Private<Ticket> data_ticket, list_ticket;
    Private<i32> start_distance, master_sync, slave_sync;
    Private<f32> vel_drv, acc_drv;
    Private<ParId> master_par_id_latched;
    Private<f32> master_max_speed;
    Private<vrd7::Error> int_ErrorID;
    Private<i32> master_value;
    Private<u16> master_type;
    Private<Ticket> receive_ticket, send_ticket;
    Private<u16> state_off, reserved;
    Private<Ticket> master_list_ticket;
    Private<u8> send_idx, receive_idx, step, move_no;
    Private<vrd7::Error> deferred_error;
    In<bool> Execute;
    Out<bool> StartSync; // the slave is on its way to the sync position
    Out<bool> InSync;
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Private<bool> exec_mem, int_start_sync, int_in_sync, int_aborted, int_error, late;
};

extern "C" void MC_GearInPos(MC_GearInPos_typ* instance);

// What the offsets of MC_CamIn count from.
enum class CamStartMode : u8 {
    absolute = 0, // the start of the axes' periods, or their position 0
    relative = 1, // where the axes are
    direct = 7,   // the slave stays where it is and starts at once, MasterOffset into the cam
};

// CamTableIDs for the drive's own straight line, which needs no download.
inline constexpr u8 linearCamOnce = 254;
inline constexpr u8 linearCamPeriodic = 255;

// Moves the slave to its offset, with its basis-movement values, and lets it follow a cam from the moment at which the
// master passes its own offset. A cam that is not periodic ends after one pass, and Busy falls. A new edge, or another
// instance with the same master, changes cam and scaling at the end of the running pass.
//
// Errors: invalidCamTableId    CamTableID is out of range
//         driveError           the slave went into ErrorStop when it was sent to its offset
//         syncMoveNotPossible  also: a periodic cam was to follow a single pass, and came too late
struct MC_CamIn_typ {
    In<AxisRef> Master;
    In<AxisRef> Slave;
    In<f32> MasterOffset;  // master units
    In<f32> SlaveOffset;   // units
    In<f32> MasterScaling; // factors on the cam's drive-unit positions, rounded to whole numbers
    In<f32> SlaveScaling;
    In<CamStartMode> StartMode;
    In<u8> CamTableID; // 1 to 14, as from MC_CamTableSelect, or one of the two above
    In<ParId> MasterParID;
    Out<vrd7::Error> ErrorID;
    Private<Ticket> data_ticket, list_ticket;
    Private<u8> sync_latch;
    Private<AxisRef> master_latched, axis_latched;
    Private<i32> master_offset, slave_offset, master_factor, slave_factor;
    Private<u16> cam_index;
    Private<CamStartMode> mode_latched;
    Private<ParId> master_par_id_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<i32> pass_start, master_value;
    Private<u16> master_type;
    Private<u16> state_off;
    Private<u8> state_group;
    Private<Ticket> receive_ticket;
    Private<u16> cam_index_off;
    Private<u8> cam_index_group;
    Private<Ticket> send_ticket;
    Private<u16> pass_start_off;
    Private<u8> pass_start_group;
    Private<Ticket> master_list_ticket;
    Private<u8> send_idx, receive_idx, step, move_no;
    Private<vrd7::Error> deferred_error;
    Private<u8> prev_move_no;
    In<bool> Execute;
    Out<bool> InSync; // the slave follows this cam
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Out<bool> EndOfProfile; // for one call after each pass
    Private<bool> exec_mem, periodic, int_in_sync, int_aborted, int_error, int_end_of_profile;
};

extern "C" void MC_CamIn(MC_CamIn_typ* instance);

// Shifts the phase of a slave that is geared or cammed to its master: the drive adds a shift, which runs from where it
// stands to PhaseShift under the given limits, to the master position that the slave follows. The shift is absolute and
// stays in force, also beyond the coupling, until another one replaces it. Done shows when the drive has reached it;
// the block shifts the phase of its slave alone until Execute falls, and never reports CommandAborted.
//
// Errors: movementNotAllowed  the slave is not geared or cammed
//         phaseShiftInUse     another block shifts the phase of the slave
//         cyclicReadFull      the drive's status cannot be read in the cyclic frame
//         invalidInput        an input is out of range, or the drive refused the shift
struct MC_Phasing_typ {
    In<AxisRef> Master;
    In<AxisRef> Slave;
    In<f32> PhaseShift;   // master units
    In<f32> Velocity;     // master units/s, at most
    In<f32> Acceleration; // master units/s^2
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> master_latched, axis_latched;
    Private<i32> shift_drv;
    Private<f32> vel_drv, acc_drv;
    Private<vrd7::Error> int_ErrorID;
    Private<u16> generator_slot, status_off;
    Private<bool> read_is_new; // the list tells the drive of the status read
    Private<Ticket> list_ticket;
    Private<u8> settle_mark, step;
    Private<Ticket> shift_ticket;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Private<bool> exec_mem, int_done, int_aborted, int_error, settling;
    Private<Ticket> cyclic_ticket; // the channel's cyclic data, from placing the status read until the drive has it
};

extern "C" void MC_Phasing(MC_Phasing_typ* instance);

// Brings the slave to a ratio of the master's speed, and keeps it there, through a program of the slave's cam automat.
// Unlike MC_GearIn it ends the coupling itself: when Execute falls it stops the slave, and Busy falls when the slave
// stands. An edge of Update takes the ratio, the ramps and the options anew, on the fly.
//
// Errors: wrongState           the slave is in a state from which the gear cannot start
//         invalidInput         RatioDenominator below 1, GearOptions or JoltTime out of range, also on Update; or the
//                              drive refused a list while the slave moved
//         invalidMasterSpeed   the master is too fast for the ratio to be scaled
//         driveError           the drive refused the list that ends the coupling
// An error that arises once the program has been sent, the master's drive lost among them, is shown when the slave has
// left the gear.
struct MC_QV_GearIn_typ {
    In<AxisRef> Master; // may be null with a MasterParID: the slave's drive then has it
    In<AxisRef> Slave;
    In<i32> RatioNumerator;   // the slave's part, in drive units; negative to reverse it
    In<i32> RatioDenominator; // the master's part, in drive units, at least 1
    In<f32> Acceleration;     // units/s^2, at most, while the slave reaches the ratio; 0 for its limit
    In<f32> Deceleration;     // units/s^2, with which it leaves the gear; 0 for its limit
    In<f32> JoltTime;         // s, 0 to 10, of those ramps; 0 for the slave's own
    In<u8> GearOptions;       // 0 to 7; bit 0: the slave takes the ratio without a ramp; bit 1: so does a change of
                              // it; bit 2: Execute falling lets the automat bring the slave to rest, not a halt
    Private<u8> reserved1;
    In<ParId> MasterParID;
    In<f32> MasterMaxVelocity; // master units/s, or those of MasterParID; 0 for the master's speed limit
    Out<vrd7::Error> ErrorID;
    Private<u8> reserved2[2];
    Private<AxisRef> master_latched, axis_latched;
    Private<i32> slave_factor, master_factor;
    Private<f32> acc_drv, dec_drv; // drive units/s^2, as given and after CopyDecelLimit()
    Private<f32> jolt_time;        // s
    Private<u8> options_latched;
    Private<u8> reserved3;
    Private<ParId> master_par_id_latched;
    Private<f32> master_max_speed; // drive units/s, or those of the master parameter
    Private<bool> update_mem;
    Private<u8> step;
    Private<bool> int_active, int_in_gear, int_busy, int_aborted, int_error, int_update_done;
    Private<vrd7::Error> int_ErrorID;
    Private<Ticket> send_ticket, receive_ticket;
    Private<u8> send_idx, receive_idx, move_no;
    Private<Ticket> master_list_ticket, list_ticket;
    Private<u8> state_group;
    Private<u16> state_off;
    Private<Ticket> data_ticket;
    Private<u8> reserved4;
    Private<ParId> master_par_id_used; // what the automat follows
    Private<vrd7::Error> deferred_error;
    Private<bool> ratio_changed;
    Private<u8> reserved5;
    Private<f32> acc_used; // drive units/s^2, the limit in place of 0
    Private<u8> settle_mark;
    Private<bool> settling;
    In<bool> Execute;
    In<bool> Update;
    Out<bool> Active; // the block has the slave
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Out<bool> UpdateDone; // the drive has what the last edge of Update asked for
    Out<bool> InGear;     // the slave has reached the ratio
    Private<u8> reserved6[2];
};

extern "C" void MC_QV_GearIn(MC_QV_GearIn_typ* instance);

// Runs a cam of the slave drive's cam table with a dwell between its cycles, all in the slave's drive: after a lead-in
// the slave runs the cam; at each cycle's end it stands while the master covers DwellMasterDistance, then runs the cam
// again; an exit leads it out through a lead-out, after which the drive waits for the next start. The block needs 13
// function-block instances of the slave's drive (ARITH 1, CMP 3, MUX 1, EVWR 4, VAR 1, LOGIC 3), which it claims at its
// first switch-on on the drive and keeps until the drive restarts.
//
// While Enable is TRUE the block couples, and forwards each rising edge of Start and Exit, and of the signals that
// StartParID and ExitParID name on the slave's drive, to the drive. An edge of Update takes the inputs anew and
// changes the running coupling without a stop; UpdateDone shows when the drive has them, until Update falls. Enable
// falling halts the slave, and Busy falls when it stands.
//
// Errors: invalidCamTableId    CamTableID is neither 1 to 14 nor 253, also on Update (after a halt)
//         movementNotAllowed   the slave is in synchronised motion already, or does not stand
//         invalidInput         an input that is no number or out of range, also on Update (after a halt); or the
//                              drive refused a list
//         couplingActive       Start or Exit while the slave is not in synchronised motion
//         zknTypeNotAvailable  and the other errors of the pools: the drive's instances are taken
//         driveError           the slave went into ErrorStop as the drive took a list, or the halt failed
// An error that arises while the coupling is in force, the loss of the master's drive among them, is shown when the
// slave stands.
struct MC_QV_CamDwell_typ {
    In<AxisRef> Master; // may be null with a MasterParID: the slave's drive then has it
    In<AxisRef> Slave;
    In<f32> LeadInMasterDistance;  // master units, of the compensation that leads into the cam
    In<f32> LeadInSlaveDistance;   // slave units, of the same
    In<f32> LeadInCamPosition;     // master units, where in the cam the lead-in enters it
    In<f32> LeadOutMasterDistance; // master units, of the compensation that leads out of the cam
    In<f32> LeadOutSlaveDistance;  // slave units, of the same
    In<f32> LeadOutPosition;       // master units within the cam, at which an exit takes effect
    In<f32> MasterStartPosition;   // master units, at which the first cam starts
    In<f32> DwellMasterDistance;   // master units between two cam cycles; 0 for none
    In<f32> MasterFactor;          // of the master for the cam, a whole number
    In<f32> SlaveFactor;           // of the slave for the cam, a whole number
    In<u8> CamTableID;             // 1 to 14, or 253 for no cam profile
    Private<u8> reserved1;
    In<ParId> MasterParID;
    In<f32> MasterMaxVelocity; // master units/s, or those of MasterParID, for the compensations; 0 for the master's
    In<ParId> StartParID;      // a parameter of the slave's drive whose signal also starts; 0 for none
    In<ParId> ExitParID;       // likewise for the exit
    Out<vrd7::Error> ErrorID;
    Private<u8> reserved2[2];
    Private<AxisRef> master_latched, axis_latched;
    // In drive units, in the master's or the slave's.
    Private<i32> lead_in_master, lead_in_slave, lead_in_cam_position, lead_out_master, lead_out_slave,
        lead_out_position, master_start, dwell_distance, master_factor, slave_factor;
    Private<u16> cam_index; // the automat's: CamTableID, or 0xFFFF for none
    Private<ParId> master_par_id_latched;
    Private<f32> master_max_speed; // drive units/s, or those of the master parameter
    Private<ParId> start_par_id, exit_par_id;
    Private<vrd7::Error> int_ErrorID, deferred_error;
    Private<i32> dwell_in_force;                                                  // drive units, as the drive has it
    Private<u16> arith_slot, cmp_slot, mux_slot, evwr_slot, var_slot, logic_slot; // the first of each claim
    Private<u16> state_off;
    Private<u8> state_group;
    Private<Ticket> master_list_ticket;
    Private<u16> cam_type_off;
    Private<u8> cam_type_group;
    Private<Ticket> send_ticket;
    Private<u8> send_idx, receive_idx, step;
    Private<Ticket> data_ticket, list_ticket, receive_ticket;
    Private<u8> move_no;
    Private<u8> reserved3;
    In<bool> Enable;
    In<bool> Update;
    In<bool> Start;
    In<bool> Exit;
    Out<bool> Active; // the block has the slave
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Out<bool> UpdateDone; // the drive has what the last edge of Update asked for
    Out<bool> InSync;     // InCam or InDwell
    Out<bool> InCam;      // the slave runs the cam, or its lead-in
    Out<bool> InDwell;    // the slave dwells between two cycles
    Private<bool> update_mem, start_mem, exit_mem, start_sent, exit_sent, int_active, int_busy, int_aborted, int_error,
        int_in_sync, int_in_cam, int_in_dwell, reads_valid;
    Private<u8> reserved4[3];
};

extern "C" void MC_QV_CamDwell(MC_QV_CamDwell_typ* instance);

// MC_QV_CamDwell without a cam profile: the slave covers SlaveCamDistance while the master covers MasterCamDistance,
// along a movement that its drive computes, then dwells, then moves again. InCam is TRUE in the lead-in, the movements
// and the lead-out. It needs 10 instances of the slave's drive (CMP 2, MUX 1, EVWR 4, VAR 1, LOGIC 2).
//
// Errors: as MC_QV_CamDwell's, without invalidCamTableId; invalidInput also for a MasterCamDistance below one
//         increment of the master, or below 1 with a MasterParID
struct MC_QV_AutoCamDwell_typ {
    In<AxisRef> Master; // may be null with a MasterParID: the slave's drive then has it
    In<AxisRef> Slave;
    In<f32> LeadInMasterDistance;  // master units, added to the first movement
    In<f32> LeadInSlaveDistance;   // slave units, added to the first movement
    In<f32> LeadOutMasterDistance; // master units, of the movement that leads out
    In<f32> LeadOutSlaveDistance;  // slave units, of the same
    In<f32> MasterStartPosition;   // master units, at which the first movement starts
    In<f32> DwellMasterDistance;   // master units between two movements; 0 for none
    In<f32> MasterCamDistance;     // master units, of each movement
    In<f32> SlaveCamDistance;      // slave units, of each movement
    In<ParId> MasterParID;
    Private<u8> reserved1[2];
    In<f32> MasterMaxVelocity; // as MC_QV_CamDwell's
    In<ParId> StartParID;      // as MC_QV_CamDwell's
    In<ParId> ExitParID;
    Out<vrd7::Error> ErrorID;
    Private<u8> reserved2[2];
    Private<AxisRef> master_latched, axis_latched;
    // In drive units, in the master's or the slave's.
    Private<i32> lead_in_master, lead_in_slave, lead_out_master, lead_out_slave, master_start, dwell_distance,
        master_cam_distance, slave_cam_distance;
    Private<ParId> master_par_id_latched;
    Private<ParId> start_par_id, exit_par_id;
    Private<vrd7::Error> int_ErrorID, deferred_error;
    Private<u8> reserved3[2];
    Private<f32> master_max_speed;                                    // drive units/s, or those of the master parameter
    Private<i32> dwell_in_force;                                      // drive units, as the drive has it
    Private<u16> cmp_slot, mux_slot, evwr_slot, var_slot, logic_slot; // the first of each claim
    Private<u16> state_off;
    Private<u8> state_group;
    Private<Ticket> master_list_ticket;
    Private<u8> send_idx, receive_idx, step;
    Private<Ticket> data_ticket, list_ticket, send_ticket;
    Private<u8> move_no;
    Private<Ticket> receive_ticket;
    In<bool> Enable;
    In<bool> Update;
    In<bool> Start;
    In<bool> Exit;
    Out<bool> Active;
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Out<bool> UpdateDone;
    Out<bool> InSync;
    Out<bool> InCam;   // in the lead-in, a movement or the lead-out
    Out<bool> InDwell; // between two movements
    Private<bool> update_mem, start_mem, exit_mem, start_sent, exit_sent, int_active, int_busy, int_aborted, int_error,
        int_in_sync, int_in_cam, int_in_dwell, reads_valid;
    Private<u8> reserved4;
};

extern "C" void MC_QV_AutoCamDwell(MC_QV_AutoCamDwell_typ* instance);

// Couples the slave to the master through a cam of the slave drive's table, with an optional entry cam or a
// compensation into it, and an optional exit cam or a compensation out of it. The slave's automat runs a program of
// four states (0 waits, 1 leads in, 2 runs the cam, 3 leads out), and nine function-block instances of the slave's
// drive (BIT 1, ARITH 2, CMP 1, MUX 1, EVWR 2, VAR 1, LOGIC 1) set the exit signal once the master has reached
// LeadOutPosition within the cam. The block claims them at its first switch-on on the drive and keeps them until the
// drive restarts.
//
//   Mode   starts in   leads in   leads out   Start                          Exit
//   0      state 0     -          -           signals the start              signals the exit
//   2      state 0     yes        -           as 0                           as 0
//   4      state 0     -          yes         as 0                           as 0; at LeadOutPosition, if above 0
//   6      state 0     yes        yes         as 0                           as 4
//   7      the cam     -          -           at the master's place in it    ends the cam
//   11     the cam     -          yes         as 7                           as 4
//
// While Enable is TRUE the block programs the automat and forwards each rising edge of Start, Exit and Restart; the
// first Start couples the slave. An edge of Update takes the inputs anew and changes the running coupling without a
// stop; UpdateDone shows when the drive has them, until Update falls. Enable falling halts the slave if the block moves
// it, and Busy falls when it stands. At the end of the automat's program the slave stands, and a later Start begins
// anew.
//
// Errors: invalidCamTableId     CamTableID is neither 1 to 14 nor 253, EntryCamTableID or ExitCamTableID is above 14
//                               and not 253, or a cam table entry holds no profile
//         invalidInput          Mode is none of those above, a factor is not above 0, a value is no number or beyond
//                               32 bits, the cam's master length is beyond 32 bits, or the drive refused a list
//         wrongState            the slave is in synchronised motion at switch-on, Exit without the coupling, Start
//                               in a state that does not allow it, Restart outside Standstill
//         automatNotInitialized Start or Restart while another block wrote the slave's automat last
//         simultaneousCommands  Restart together with Start or Exit
//         syncMoveNotPossible   the slave went into ErrorStop, or its drive refused a command with the slave at rest
//         driveError            the halt failed
//         zknTypeNotAvailable   and the other errors of the pools: the drive's instances are taken
// An error that arises while the coupling may be in force, the loss of the master's drive among them, is shown when
// the slave stands.
struct MC_QV_CamIn_typ {
    In<AxisRef> Master; // may be null with a MasterParID: the slave's drive then has it
    In<AxisRef> Slave;
    In<u8> CamTableID; // 1 to 14, or 253 for none: the slave then follows the master one to one
    Private<u8> reserved1[3];
    In<f32> MasterStartPosition; // master units, at which the first cam cycle starts
    In<i32> MasterFactor;        // of the master for the cam, above 0
    In<i32> SlaveFactor;         // of the slave for the cam
    In<u16> Mode;
    Private<u8> reserved2[2];
    In<f32> LeadInCamPosition;     // master units within the cam, where the compensation into it enters it
    In<f32> LeadOutPosition;       // master units within the cam, at which an exit takes effect; 0 for at once
    In<f32> LeadInMasterDistance;  // master units, of the compensation into the cam
    In<f32> LeadInSlaveDistance;   // slave units, of the same
    In<f32> LeadOutMasterDistance; // master units, of the compensation out of the cam
    In<f32> LeadOutSlaveDistance;  // slave units, of the same
    In<u8> EntryCamTableID;        // 1 to 14 or 253, of a cam that leads into the main cam; 0 for none
    Private<u8> reserved3[3];
    In<i32> EntryMasterFactor; // above 0 with an entry cam
    In<i32> EntrySlaveFactor;
    In<u8> ExitCamTableID; // 1 to 14 or 253, of a cam that leads out of the main cam; 0 for the compensation
    Private<u8> reserved4[3];
    In<i32> ExitMasterFactor;
    In<i32> ExitSlaveFactor;
    In<ParId> MasterParID;
    Private<u8> reserved5[2];
    In<f32> MasterMaxVelocity; // master units/s, or those of MasterParID, for the compensations; 0 for the master's
    Out<vrd7::Error> ErrorID;
    Private<u8> reserved6[2];
    Private<AxisRef> master_latched, axis_latched;
    Private<bool> int_active, int_busy, int_aborted, int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<bool> int_update_done, update_mem, int_in_sync, int_standby, int_in_lead_in, int_in_cam, int_in_lead_out,
        int_end_of_profile;
    Private<u16> cam_index; // the automat's: CamTableID, or 0xFFFF for none
    // Drive units of the master, and the factors.
    Private<i32> master_start, master_factor, slave_factor;
    Private<bool> start_mem, exit_mem, restart_mem;
    Private<Ticket> data_ticket; // the channel's cyclic tables, while the reads are set up
    Private<u16> mode;
    Private<u8> reserved8[2];
    // Taken at the start and at each edge of Update, in the units of the inputs.
    Private<f32> lead_in_cam_position, lead_out_position, lead_in_master, lead_in_slave, lead_out_master,
        lead_out_slave;
    Private<u16> entry_cam;
    Private<u8> reserved9[2];
    Private<i32> entry_master_factor, entry_slave_factor;
    Private<u16> exit_cam;
    Private<u8> reserved10[2];
    Private<i32> exit_master_factor, exit_slave_factor;
    Private<ParId> master_par_id_latched;
    Private<u8> reserved11[2];
    Private<f32> master_max_velocity;
    Private<vrd7::Error> deferred_error;
    Private<Ticket> list_ticket, master_list_ticket, send_ticket, receive_ticket;
    Private<ParId> master_source; // of the slave's drive, that carries the master's position
    Private<u8> receive_idx, send_idx, step, move_no;
    Private<u16> cam_offset_off, word_off; // in the channel's cyclic values
    Private<u8> last_cam_type, last_status;
    Private<u8> reserved12[2];
    Private<i32> cam_offset_ref; // drive units of the master, where the present cam cycle began
    Private<u8> last_state;
    Private<bool> start_request, exit_request, restart_request, update_request, start_sent, exit_sent, restart_sent;
    Private<i32> cam_length, length_from_start;                                             // drive units of the master
    Private<u16> arith_slot, cmp_slot, mux_slot, evwr_slot, var_slot, logic_slot, bit_slot; // the first of each claim
    Private<u16> master_type;
    Private<i32> master_value; // of the master, at a start within the cam
    Private<u16> cam_data_index_off, prev_cam_data_index;
    Private<u8> prev_cam_type;
    Private<bool> prev_in_sync, reference_valid;
    In<bool> Enable;
    In<bool> Update;
    In<bool> Start;
    In<bool> Exit;
    In<bool> Restart; // the automat goes on where a halt left it
    Out<bool> Active; // the automat has the block's program
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Out<bool> UpdateDone;   // the drive has what the last edge of Update asked for
    Out<bool> InSync;       // InLeadIn, InCam or InLeadOut
    Out<bool> Standby;      // the automat has a program to start, or a halt has left it within its program
    Out<bool> InLeadIn;     // the slave runs the entry cam, or the compensation into the cam
    Out<bool> InCam;        // the slave runs the cam
    Out<bool> InLeadOut;    // the slave runs the exit cam, or the compensation out of the cam
    Out<bool> EndOfProfile; // for one call, at each new cycle of the cam
    Private<u8> reserved13;
};

extern "C" void MC_QV_CamIn(MC_QV_CamIn_typ* instance);

// MC_QV_CamTransition: a cam of the slave drive's table that the slave enters on Start, runs cycle after cycle, and
// leaves on Exit, each transition a compensation that the drive computes. Options bit 0 adds a compensation between the
// cycles, so that one cycle covers MasterInterval and SlaveInterval; bit 1 a lead-in, which enters the cam at
// LeadInCamPosition; bit 2 a lead-out, which an exit starts at LeadOutPosition within the cam (without it, at the cam's
// end). In Mode 1 the master factor follows the master's speed, so that one cam cycle lasts CamCycleTime. The block
// needs 14 function-block instances of the slave's drive (ARITH 1, CMP 3, MUX 1, EVWR 4, VAR 1, LOGIC 4), and a PID in
// Mode 1 with a MasterParID, which it claims at its first switch-on on the drive and keeps until the drive restarts.
//
// While Enable is TRUE the block couples, and forwards each rising edge of Start and Exit, and of the signals that
// StartParID and ExitParID name on the slave's drive, to the drive. An edge of Update takes the inputs anew and
// changes the running coupling without a stop; UpdateDone shows when the drive has them, until Update falls. Enable
// falling halts the slave, and Busy falls when it stands.
//
// Errors: invalidCamTableId    CamTableID is neither 1 to 14 nor 253, or its entry holds no cam; also on Update (after
//                              a halt)
//         movementNotAllowed   the slave is in synchronised motion already, or does not stand
//         invalidInput         Options above 7, Mode above 1, a MasterInterval below one increment of the master, a
//                              CamCycleTime below five cycles of the slave's drive in Mode 1, an input that is no
//                              number or out of range, also on Update (after a halt); or the drive refused a list
//         couplingActive       Start or Exit while the slave is not in synchronised motion
//         zknTypeNotAvailable  and the other errors of the pools: the drive's instances are taken
//         driveError           the slave went into ErrorStop as the drive took a list, or the halt failed
// An error that arises while the coupling is in force, the loss of the master's drive among them, is shown when the
// slave stands.
struct MC_QV_CamTransition_typ {
    In<AxisRef> Master; // may be null with a MasterParID: the slave's drive then has it
    In<AxisRef> Slave;
    In<f32> LeadInMasterDistance;  // master units, of the compensation that leads into the cam
    In<f32> LeadInSlaveDistance;   // slave units, of the same
    In<f32> LeadInCamPosition;     // master units, where in the cam the lead-in enters it
    In<f32> LeadOutMasterDistance; // master units, of the compensation that leads out of the cam
    In<f32> LeadOutSlaveDistance;  // slave units, of the same
    In<f32> LeadOutPosition;       // master units within the cam, at which an exit takes effect
    In<f32> FollowUpSlaveDistance; // slave units; only its sign counts (positive: the automat goes on to its state 7)
    In<f32> MasterInterval;        // master units of one whole cycle, cam and compensation
    In<f32> SlaveInterval;         // slave units of the same
    In<f32> MasterStartPosition;   // master units, at which the first cycle starts
    In<f32> MasterFactor;          // of the master for the cam, a whole number
    In<f32> SlaveFactor;           // of the slave for the cam, a whole number
    In<u8> CamTableID;             // 1 to 14, or 253 for no cam profile
    Private<u8> reserved1;
    In<ParId> MasterParID;
    In<f32> MasterMaxVelocity; // master units/s, or those of MasterParID, for the compensations; 0 for the master's
    In<ParId> StartParID;      // a parameter of the slave's drive whose signal also starts; 0 for none
    In<ParId> ExitParID;       // likewise for the exit
    In<u16> Options;           // bit 0: compensation between the cycles; bit 1: lead-in; bit 2: lead-out
    In<u16> Mode;              // 0: MasterFactor as given; 1: the master factor follows the master's speed
    In<f32> CamCycleTime;      // s, of one cam cycle in Mode 1
    Out<vrd7::Error> ErrorID;
    Private<u8> reserved2[2];
    Private<AxisRef> master_latched, axis_latched;
    // In drive units, in the master's or the slave's.
    Private<i32> lead_in_master, lead_in_slave, lead_in_cam_position, lead_out_master, lead_out_slave,
        lead_out_position, follow_up_slave, master_interval, slave_interval, master_start, master_factor, slave_factor;
    Private<u16> cam_index; // the automat's: CamTableID, or 0xFFFF for none
    Private<ParId> master_par_id_latched;
    Private<f32> master_max_speed; // drive units/s, or those of the master parameter
    Private<ParId> start_par_id, exit_par_id;
    Private<u16> options, mode;
    Private<f32> cam_cycle_time; // s
    Private<vrd7::Error> int_ErrorID, deferred_error;
    // The compensation between the cycles, drive units, as the inputs ask for it and as the drive has it.
    Private<i32> cycle_master, cycle_slave, applied_cycle_master, applied_cycle_slave;
    Private<i32> master_period, slave_period;                                               // of the cam, drive units
    Private<u16> arith_slot, cmp_slot, mux_slot, evwr_slot, var_slot, logic_slot, pid_slot; // the first of each claim
    Private<u16> state_off;
    Private<u8> state_group;
    Private<u8> prev_state; // the automat's state in the last call
    Private<u16> speed_off; // of the master's speed that the PID measures
    Private<u8> speed_group;
    Private<Ticket> master_list_ticket;
    Private<u16> cam_type_off;
    Private<u8> cam_type_group;
    Private<u8> send_idx, receive_idx, step;
    Private<Ticket> data_ticket, list_ticket;
    Private<u8> move_no;
    Private<Ticket> send_ticket;
    Private<u8> reserved3;
    Private<Ticket> receive_ticket;
    In<bool> Enable;
    In<bool> Update;
    In<bool> Start;
    In<bool> Exit;
    Out<bool> Active; // the block has the slave
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Out<bool> UpdateDone;     // the drive has what the last edge of Update asked for
    Out<bool> InSync;         // InCam or InCompensation
    Out<bool> InLeadIn;       // the slave leads into the cam, or waits for the master on its way there
    Out<bool> InCam;          // the slave runs the cam
    Out<bool> InCompensation; // the slave compensates between two cycles
    Out<bool> Reserved;       // always FALSE
    Out<bool> InLeadOut;      // the slave leads out of the cam
    Private<bool> update_mem, start_mem, exit_mem, start_sent, exit_sent, int_active, int_busy, int_aborted, int_error,
        int_in_sync, int_in_cam, int_in_compensation, int_reserved, int_in_lead_in, int_in_lead_out, reads_valid,
        update_rewritten, signal_pending;
    Private<u8> reserved4;
};

extern "C" void MC_QV_CamTransition(MC_QV_CamTransition_typ* instance);

// A rotating knife (the slave, an axis with a period) cuts the material (the master) once every CycleMasterLength: in
// each cut cycle the slave's automat runs a synchronous phase, in which the knife follows the material through a cam,
// and a compensation that brings it round to the next one. Function blocks in the slave's drive carry a new cycle
// length into the automat, count nothing themselves, and latch the master position at each cut. CutEnable FALSE runs
// idle cycles, in which the knife stands half a turn away; Update takes a CycleCorrection (once, through the cycle
// length or, with StartMode bit 15, through an extra state), a new SlaveSyncPosition and the other inputs on the fly.
// Enable falling halts the knife.
//
// Errors: invalidInput         an input out of range or no number, at enabling or at an Update (then after a halt)
//         noPeriod             the slave has no period
//         notAvailableOnCan    the slave's drive is on CAN
//         movementNotAllowed   the slave does not stand at enabling
//         syncMoveNotPossible  the slave went into ErrorStop
//         listTransferFailed   the drive refused a list (while the knife runs, after a halt)
//         zknTypeNotAvailable  and the other errors of the pools: the drive's instances are taken
struct MC_QV_CrossCutterControl_typ {
    In<AxisRef> Master;          // may be null with a MasterParID: the slave's drive then has it
    In<AxisRef> Slave;           // the knife, an axis with a period
    In<f32> SyncMasterLength;    // master units of the synchronous phase; 0: from SyncRadius and SyncDivisions
    In<f32> SyncSlaveLength;     // slave units of the synchronous phase, above 0 and below the slave's period
    In<f32> CycleMasterLength;   // master units of one cut, above SyncMasterLength
    In<f32> CycleCorrection;     // master units, once, taken with Update; either sign
    In<i16> SyncSpeedCorrection; // percent, at least -50: the synchronous master length times 100/(100 + it)
    Private<u8> reserved1[2];
    In<f32> SyncRadius;   // master drive units, of the knife, with SyncMasterLength 0
    In<u8> SyncDivisions; // knives on the drum, with SyncMasterLength 0
    Private<u8> reserved2;
    In<u16> StartMode;               // 0 at once, 256 at MasterStartPosition, 273 by a restart; bit 15: see above
    In<f32> SlaveSyncPosition;       // slave units, within one period either way: where each cut is aligned
    In<f32> MasterStartPosition;     // with StartMode 256; converted by the slave's units factor
    In<f32> MasterStartInterval;     // master units of the start grid; 0: one cycle, or at once with StartMode 0
    In<f32> StartCompensationLength; // master units of the first compensation; 0: half a cycle
    In<u8> CamIndex;                 // the cam of the synchronous phase, 1 to 14; 0 or 253 for a straight line
    Private<u8> reserved3;
    In<ParId> MasterParID;
    In<f32> MasterMaxSpeed; // master units/s, for the automat; 0 for the master's present speed
    Out<vrd7::Error> ErrorID;
    Private<u8> reserved4[2];
    Out<u32> CutCount;              // the cuts since Enable rose: each end of a compensation
    Out<i32> LatchedMasterPosition; // master drive units, latched at the last cut
    Private<AxisRef> master_latched, axis_latched;
    // In drive units, of the master or of the slave.
    Private<i32> sync_factor, sync_slave_length, cycle_length, correction, corrected_cycle, first_slave_distance,
        half_period, period, master_start, slave_sync_position, start_compensation;
    Private<u32> start_interval;
    Private<f32> master_max_speed; // drive units/s
    Private<f32> sync_radius;
    Private<i32> pending_shift, slave_position, cut_slave_position, last_latch, latched_position;
    Private<u32> cut_count;
    Private<i16> sync_speed_correction;
    Private<u16> start_mode; // its low 15 bits
    Private<ParId> master_par_id_latched;
    Private<vrd7::Error> int_ErrorID, deferred_error;
    Private<u16> arith_slot, bit_slot, latch_slot, var_slot, delay_slot, count_slot, evwr_slot, mux_slot,
        logic_slot; // the first of each claim
    Private<u16> phase_off, latch_off;
    Private<u8> sync_divisions, cam_index, signal_state, aut_state, aut_status, cam_type, pending_corrections,
        write_slot, renewal_mark, send_idx, receive_idx, step, move_no;
    Private<Ticket> data_ticket, list_ticket, master_list_ticket, send_ticket, receive_ticket;
    Private<u8> reserved5[2];
    In<bool> Enable;
    In<bool> Update;
    In<bool> CutEnable;
    Out<bool> Active; // the block has the slave
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Out<bool> UpdateDone;     // the drive has what the last edge of Update asked for
    Out<bool> Standby;        // programmed, but not cutting: CutEnable has been FALSE since the start
    Out<bool> InSync;         // as the drive reports the cam type of the state of a cut
    Out<bool> InCompensation; // the other phase of that state
    Private<bool> update_mem, cut_mem, corrects_in_state6, reads_valid, awaits_renewal, runs_here, int_active,
        int_aborted, int_error, int_update_done, int_standby, int_in_sync, int_in_compensation, was_in_compensation,
        start_in_list;
    Private<u8> reserved6[2];
};

extern "C" void MC_QV_CrossCutterControl(MC_QV_CrossCutterControl_typ* instance);

} // namespace vrd7
