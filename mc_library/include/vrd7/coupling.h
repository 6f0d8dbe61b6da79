// The couplings of a slave to a master, through a gear or a cam. The slave's drive runs the coupling, and gets the
// master's position over the network if the master is on another drive channel. The master is the set position of
// `Master` or, with a `MasterParID`, that parameter of the master's drive; master values are then in the parameter's
// units, and a `Master` of null stands for the slave's own drive.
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
    In<u16> RatioDenominator; // the master's part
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
    In<f32> MasterScaling; // factors on the cam's two axes, rounded to whole numbers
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
    In<i32> RatioNumerator;   // the slave's part; negative to reverse it
    In<i32> RatioDenominator; // the master's part, at least 1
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

} // namespace vrd7
