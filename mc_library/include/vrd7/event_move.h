// Moves that the drive starts by itself when one of its values changes. The block arms the drive's event start: a CMP
// instance in the drive watches EventParID and counts each time that it rises above 0 (CompareMode 1) or falls back to
// 0 or below (CompareMode 0), and at each count the drive starts the move. The event moves of an axis share that CMP
// instance, and one VAR instance that holds the target, distance or speed; only one of them can be armed on an axis at
// a time, since a later arming rewrites what the drive starts.
//
// Mode 1 arms the start once: the block shows Done when that move has ended (InVelocity when its speed is reached).
// Modes 2 and 3 leave the start armed, and every event starts the move again: with 2 only once the move that the last
// event started has ended, with 3 at every event, also during the move. The block then stays Busy, and shows Done
// after each move that ends, until another block takes the axis or an error occurs. EventArmed shows that the drive
// waits for its event. When Execute falls the start stays armed on the drive, and Done and InVelocity show FALSE.
//
// Errors of all three blocks:
//   movementNotAllowed         the axis is not initialised, is disabled, homing, in ErrorStop or Stopping, or under
//                              velocity or torque control
//   invalidInput               CompareMode above 1, a Mode other than 1 to 3, an input that is not finite or does not
//                              fit in drive units, or the drive refused the list
//   discreteMoveNotPossible    the axis went into ErrorStop while arming, or a move of Mode 1 failed
//   continuousMoveNotPossible  another move failed
//   zknTypeNotAvailable        the drive has no CMP or VAR instance left
#pragma once

#include <vrd7/move.h>

namespace vrd7 {

// Moves the axis to Position, or to the value of the drive parameter PositionParID, at each event.
//
// Errors: invalidInput         also a Direction other than 0 to 3 or 8 on an axis with a period
//         targetOutsidePeriod  Position is not within the period of the axis, unless Direction is 8
struct MC_QV_EventMoveAbsolute_typ {
    In<AxisRef> Slave;
    In<ParId> EventParID; // the drive value whose change starts the move
    In<u8> CompareMode;   // 1: the move starts when the value rises above 0; 0: when it falls to 0 or below
    Private<u8> reserved;
    In<f32> Position;            // units; with PositionParID 0
    In<f32> Velocity;            // units/s; 0.5 drive units/s or less, by PLCopen parameter 1012, the axis' limits
    In<f32> Acceleration;        // units/s^2; 0.1 drive units/s^2 or less, likewise
    In<f32> Deceleration;        // units/s^2; likewise
    In<MoveDirection> Direction; // on an axis with a period: positive, negative, current, shortest or beyondPeriod
    In<u16> Mode;                // 1, 2 or 3
    In<ParId> PositionParID;     // the drive parameter that gives the target, in drive units; 0: Position
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<u32> event_par_id;
    Private<i32> target_drv;
    Private<f32> vel_drv, acc_drv, dec_drv;
    Private<u16> mode_latched;
    Private<ParId> value_par_id;
    Private<vrd7::Error> int_ErrorID;
    Private<MoveDirection> dir_latched;
    Private<i32> tgt_offset; // the start of the target's period
    Private<u16> cmp_slot, var_slot;
    Private<u16> status_offset; // of the event start's status, in the cyclic data
    Private<u8> status_group;
    Private<u8> renewal_mark; // the cyclic data that show the drive armed
    Private<u8> step;
    Private<Ticket> data_ticket, list_ticket;
    Private<u8> move_no, prev_move_no;
    In<bool> Execute;
    Out<bool> Done; // the move that an event started has ended
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Out<bool> EventArmed;
    Private<bool> exec_mem, int_done, int_armed, int_busy, int_aborted, int_error;
    Private<bool> list_accepted, movement_seen, settling;
};

extern "C" void MC_QV_EventMoveAbsolute(MC_QV_EventMoveAbsolute_typ* instance);

// Moves the axis by Distance, or by the value of the drive parameter DistanceParID, at each event. In Mode 1 without
// DistanceParID the target is fixed when the start is armed: Distance from the target of the discrete move that runs,
// or else from where the axis is.
struct MC_QV_EventMoveAdditive_typ {
    In<AxisRef> Slave;
    In<ParId> EventParID;
    In<u8> CompareMode;
    Private<u8> reserved;
    In<f32> Distance;     // units; with DistanceParID 0
    In<f32> Velocity;     // units/s; as for MC_QV_EventMoveAbsolute
    In<f32> Acceleration; // units/s^2
    In<f32> Deceleration; // units/s^2
    In<u16> Mode;
    In<ParId> DistanceParID; // the drive parameter that gives the distance, in drive units; 0: Distance
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<u32> event_par_id;
    Private<i32> dist_drv;
    Private<f32> vel_drv, acc_drv, dec_drv;
    Private<u16> mode_latched;
    Private<ParId> value_par_id;
    Private<vrd7::Error> int_ErrorID;
    Private<i32> tgt_offset, tgt_in_period; // the target fixed in Mode 1 is their sum
    Private<u16> cmp_slot, var_slot;
    Private<u16> status_offset;
    Private<u8> status_group;
    Private<u8> renewal_mark;
    Private<u8> step;
    Private<Ticket> data_ticket, list_ticket;
    Private<u8> move_no, prev_move_no;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Out<bool> EventArmed;
    Private<bool> exec_mem, int_done, int_armed, int_busy, int_aborted, int_error;
    Private<bool> list_accepted, movement_seen, settling;
};

extern "C" void MC_QV_EventMoveAdditive(MC_QV_EventMoveAdditive_typ* instance);

// Moves the axis at Velocity, or at the speed of the drive parameter VelocityParID, from each event on.
//
// Errors: invalidInput  also a Direction above 2, a negative Velocity, or Mode 2
struct MC_QV_EventMoveVelocity_typ {
    In<AxisRef> Slave;
    In<ParId> EventParID;
    In<u8> CompareMode;
    Private<u8> reserved;
    In<f32> Velocity;            // units/s, not negative; with VelocityParID 0
    In<f32> Acceleration;        // units/s^2
    In<f32> Deceleration;        // units/s^2
    In<MoveDirection> Direction; // positive, negative or current
    In<u16> Mode;                // 1 or 3
    In<ParId> VelocityParID;     // the drive parameter that gives the speed, in drive units/s; 0: Velocity
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<u32> event_par_id;
    Private<f32> vel_drv, acc_drv, dec_drv;
    Private<MoveDirection> dir_latched;
    Private<Ticket> data_ticket, list_ticket;
    Private<u16> mode_latched;
    Private<ParId> value_par_id;
    Private<vrd7::Error> int_ErrorID;
    Private<u16> cmp_slot, var_slot;
    Private<u16> status_offset;
    Private<u8> status_group;
    Private<u16> speed_offset; // of the speed that the drive has taken for the move, in the cyclic data
    Private<u8> speed_group;
    Private<u8> renewal_mark;
    Private<u8> step;
    Private<u8> move_no;
    In<bool> Execute;
    Out<bool> InVelocity; // the speed of the move that an event started has been reached
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Out<bool> EventArmed;
    Private<bool> exec_mem, int_in_velocity, int_armed, int_busy, int_aborted, int_error;
    Private<bool> list_accepted, movement_seen, settling;
};

extern "C" void MC_QV_EventMoveVelocity(MC_QV_EventMoveVelocity_typ* instance);

} // namespace vrd7
