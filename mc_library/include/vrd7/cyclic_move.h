// Moving an axis by set values that the program computes itself and writes in every cycle.
#pragma once

#include <vrd7/block.h>

namespace vrd7 {

// While Enable is TRUE the drive follows a set position (CyclicPositionBase + CyclicPosition) or a set speed
// (CyclicVelocity in Direction) that the block writes in every cycle into a receive data point of the controller's
// frame, or, with a SetValueParID, the value of that drive parameter, which the block then does not write. Enable
// FALSE halts the axis; a block that another one has taken over shows CommandAborted and halts nothing. The data point
// stays with the axis for its next cyclic move. ReceiveParID names what the drive's movement follows while the block
// has one. The Ext blocks add:
//   InterpolationMode  0 to 4: how the drive interpolates the values it receives; the basic blocks take the axis'
//                      PLCopen parameter for positions or for speeds
//   AdditiveParID      a drive parameter that the drive adds to the set values; 0: none
//   StartMode          nonzero: the drive's start mode 3 in place of 2
//   OverrideMode       1 (positions only): the axis runs at overrides of 100 %, which the program gets back at the end
//   StopMode           nonzero: the block ends the movement with a stop in place of a halt
// The set value of each cycle is in units, or units/s; a speed, acceleration or deceleration of 0.5 drive units or
// less (0.1 drive units for the ramps) stands for the axis' own limit.
//
// Errors: notAvailableOnCan          the drive is on CAN
//         invalidInput               Direction above 2; InterpolationMode above 4; a value that is not finite or that
//                                    does not fit 32 bits in drive units
//         movementNotAllowed         the axis is not standing, moving, in an event move, in torque control or in a
//                                    cyclic move
//         noFreeReceiveChannel       all five receive data points of the drive channel are taken
//         driveError                 the data point could not be set up, or its status read; ErrorStop when a list
//                                    ended
//         listTransferFailed         a list failed; for the halt, once the axis stands
//         cyclicConfigFailed         the data point still reported an error after ten reads
//         continuousMoveNotPossible  the axis went into ErrorStop
struct MC_QV_MoveCyclicPosition_typ {
    In<AxisRef> Axis;
    In<i32> CyclicPositionBase; // units
    In<f32> CyclicPosition;     // units
    In<f32> Velocity;           // units/s: the speed limit of the movement
    In<f32> Acceleration;       // units/s^2
    In<f32> Deceleration;       // units/s^2
    In<ParId> SetValueParID;
    Out<vrd7::Error> ErrorID;
    Out<ParId> ReceiveParID;
    Private<AxisRef> axis_latched;
    Private<f32> vel_drv, acc_drv, dec_drv; // drive units
    Private<i32> whole;                     // the last set value: drive units
    Private<f32> fraction;                  // and the part of a drive unit
    Private<ParId> set_par_id, additive_par_id, receive_par_id;
    Private<u16> arith_slot;
    Private<vrd7::Error> int_ErrorID;
    Private<vrd7::Error> deferred_error;
    Private<Ticket> list_ticket, receive_ticket;
    Private<u8> move_no;
    Private<u8> step, next_step;
    Private<u8> dir_latched, interpolation;
    Private<u8> entry_idx; // of the receive data point, 0 to 4
    Private<u8> retries;
    Private<bool> start_mode, override_mode, stop_mode;
    Private<bool> int_active, int_aborted;
    Private<bool> overrides_held; // the block has set the axis' overrides to 100 %
    In<bool> Enable;
    Out<bool> Active;
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
};

struct MC_QV_MoveCyclicPositionExt_typ {
    In<AxisRef> Axis;
    In<i32> CyclicPositionBase; // units
    In<f32> CyclicPosition;     // units
    In<u8> InterpolationMode;
    In<f32> Velocity;     // units/s: the speed limit of the movement
    In<f32> Acceleration; // units/s^2
    In<f32> Deceleration; // units/s^2
    In<ParId> SetValueParID;
    In<ParId> AdditiveParID;
    In<u8> StartMode;
    In<u8> OverrideMode;
    In<u8> StopMode;
    Out<vrd7::Error> ErrorID;
    Out<ParId> ReceiveParID;
    Private<AxisRef> axis_latched;
    Private<f32> vel_drv, acc_drv, dec_drv;
    Private<i32> whole;
    Private<f32> fraction;
    Private<ParId> set_par_id, additive_par_id, receive_par_id;
    Private<u16> arith_slot;
    Private<vrd7::Error> int_ErrorID;
    Private<vrd7::Error> deferred_error;
    Private<Ticket> list_ticket, receive_ticket;
    Private<u8> move_no;
    Private<u8> step, next_step;
    Private<u8> dir_latched, interpolation;
    Private<u8> entry_idx;
    Private<u8> retries;
    Private<bool> start_mode, override_mode, stop_mode;
    Private<bool> int_active, int_aborted;
    Private<bool> overrides_held;
    In<bool> Enable;
    Out<bool> Active;
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
};

struct MC_QV_MoveCyclicVelocity_typ {
    In<AxisRef> Axis;
    In<f32> CyclicVelocity; // units/s
    In<u8> Direction;       // 0 positive, 1 negative, 2 that of the axis' speed at enabling
    In<f32> Acceleration;   // units/s^2
    In<f32> Deceleration;   // units/s^2
    In<ParId> SetValueParID;
    Out<vrd7::Error> ErrorID;
    Out<ParId> ReceiveParID;
    Private<AxisRef> axis_latched;
    Private<f32> vel_drv, acc_drv, dec_drv;
    Private<i32> whole;
    Private<f32> fraction;
    Private<ParId> set_par_id, additive_par_id, receive_par_id;
    Private<u16> arith_slot;
    Private<vrd7::Error> int_ErrorID;
    Private<vrd7::Error> deferred_error;
    Private<Ticket> list_ticket, receive_ticket;
    Private<u8> move_no;
    Private<u8> step, next_step;
    Private<u8> dir_latched, interpolation;
    Private<u8> entry_idx;
    Private<u8> retries;
    Private<bool> start_mode, override_mode, stop_mode;
    Private<bool> int_active, int_aborted;
    Private<bool> overrides_held;
    In<bool> Enable;
    Out<bool> Active;
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
};

struct MC_QV_MoveCyclicVelocityExt_typ {
    In<AxisRef> Axis;
    In<f32> CyclicVelocity; // units/s
    In<u8> Direction;       // 0 positive, 1 negative, 2 that of the axis' speed at enabling
    In<u8> InterpolationMode;
    Private<u32> reserved0; // not read
    In<f32> Acceleration;   // units/s^2
    In<f32> Deceleration;   // units/s^2
    In<ParId> SetValueParID;
    In<ParId> AdditiveParID;
    In<u8> StartMode;
    Private<u8> reserved1; // not read
    In<u8> StopMode;
    Out<vrd7::Error> ErrorID;
    Out<ParId> ReceiveParID;
    Private<AxisRef> axis_latched;
    Private<f32> vel_drv, acc_drv, dec_drv;
    Private<i32> whole;
    Private<f32> fraction;
    Private<ParId> set_par_id, additive_par_id, receive_par_id;
    Private<u16> arith_slot;
    Private<vrd7::Error> int_ErrorID;
    Private<vrd7::Error> deferred_error;
    Private<Ticket> list_ticket, receive_ticket;
    Private<u8> move_no;
    Private<u8> step, next_step;
    Private<u8> dir_latched, interpolation;
    Private<u8> entry_idx;
    Private<u8> retries;
    Private<bool> start_mode, override_mode, stop_mode;
    Private<bool> int_active, int_aborted;
    Private<bool> overrides_held;
    In<bool> Enable;
    Out<bool> Active;
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
};

extern "C" void MC_QV_MoveCyclicPosition(MC_QV_MoveCyclicPosition_typ* instance);
extern "C" void MC_QV_MoveCyclicPositionExt(MC_QV_MoveCyclicPositionExt_typ* instance);
extern "C" void MC_QV_MoveCyclicVelocity(MC_QV_MoveCyclicVelocity_typ* instance);
extern "C" void MC_QV_MoveCyclicVelocityExt(MC_QV_MoveCyclicVelocityExt_typ* instance);

} // namespace vrd7
