// Commanding and limiting the torque of a real axis. Torques are in the drive's own unit.
//
// Errors: wrongAxisType       a virtual axis, or a drive without the torque functions
//         listTransferFailed  the drive has refused a parameter
//         cyclicReadFull      the drive's cyclic frame has no room for the status
#pragma once

#include <vrd7/block.h>

namespace vrd7 {

// Has the drive apply a torque until another movement or a stop takes the axis. A new rising edge changes the values.
// After an error, a torque control that was running goes on.
//
// Errors: wrongState                 the axis is homing, stopping, under velocity control or in ErrorStop
//         controllerOff, notHomed    the axis is not ready to move
//         invalidInput               a negative TorqueRamp, or an encoder scaling of 0 units
//         continuousMoveNotPossible  the drive has had a fault
struct MC_TorqueControl_typ {
    In<AxisRef> Axis;
    In<f32> Torque;       // the set torque
    In<f32> TorqueRamp;   // torque per second; 0: no ramp
    In<f32> Velocity;     // units/s: the limit in the direction of the torque
    In<f32> Acceleration; // units/s^2: a limit; 0 or less: that of the axis
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<bool> exec_mem;
    Private<f32> LatchedTorque, LatchedTorqueRamp, SpeedLimit, AccelerationLimit;
    Private<bool> InTorqueFlag, ActiveFlag, reserved0, int_aborted, int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<bool> StatusBit2Flag;
    Private<u8> step;
    Private<u32> reserved1;
    Private<u8> move_no;
    Private<Ticket> data_ticket, list_ticket;
    Private<u16> ResultPos, TorqueStatus;
    Private<u8> reserved2;
    Private<bool> SuppressInTorque;
    Private<u8> FrameCount;
    Private<bool> TorqueSent;
    In<bool> Execute;
    Out<bool> InTorque; // the torque is reached; shows for one call if Execute has fallen
    Out<bool> Busy;
    Out<bool> Active; // the drive is in torque control
    Out<bool> CommandAborted;
    Out<bool> Error;
    Out<bool> StatusBit2; // a speed limit is in force
};

extern "C" void MC_TorqueControl(MC_TorqueControl_typ* instance);

enum class LoadDirection : u8 { positive = 0, negative = 1, both = 2 };

// Limits the torque with which the axis accelerates, whatever moves it. An axis can have one block for each direction.
// When Enable falls, and before an error shows, the drive gets its own limits back; the block is Busy until then.
//
// Errors: invalidInput           a negative Load, or an unknown Direction
//         instanceAlreadyActive  another block limits that direction
//         zknTypeNotAvailable, cyclicWriteFull  the drive has no variable left, or its cyclic frame no room
struct MC_LimitLoad_typ {
    In<AxisRef> Axis;
    In<f32> Load;                // torque, not negative; may change in every cycle
    In<LoadDirection> Direction; // taken when Enable rises
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<LoadDirection> LatchedDirection;
    Private<u8> held_bits;
    Private<bool> inverted;
    Private<u8> frame_mark;
    Private<vrd7::Error> int_ErrorID;
    Private<bool> int_error;
    Private<u8> step;
    Private<Ticket> list_ticket, data_ticket;
    Private<u16> reserved0, ResultPos, VarSlot;
    Private<vrd7::Error> PendingErrorID;
    Private<u8> WriteSlot, reserved1;
    In<bool> Enable;
    Out<bool> Busy;
    Out<bool> Active;   // the limit is in force
    Out<bool> Limiting; // it holds the torque back now
    Out<bool> Error;
};

extern "C" void MC_LimitLoad(MC_LimitLoad_typ* instance);

// Has the drive's torque limiter take its four limits from this block: while Enable is set the limiter works with
// them, and when Enable falls, or before an error shows, it gets the drive's own limits back. Only one load limiter
// can be in force on an axis, MC_LimitLoad included. A rising edge of Update takes changed inputs over; UpdateDone
// shows when the drive has them, until Update falls.
//
// Errors: wrongAxisType          a virtual axis, or a drive without a torque limiter
//         instanceAlreadyActive  another load limiter is in force on the axis
//         invalidInput           a Mode above 1, or a limit that is negative or not a number
//         zknTypeNotAvailable    the drive has no variable instance left
//         listTransferFailed     the drive has refused a parameter
//         cyclicReadFull         the drive's cyclic frame has no room for the limiter's status
struct MC_QV_LimitLoad_typ {
    In<AxisRef> Axis;
    // Torques, not negative, in the limiter's inputs that limit the acceleration (T1) and the deceleration (T2) in the
    // positive and in the negative direction of the axis.
    In<f32> LimitT1Pos, LimitT2Pos, LimitT1Neg, LimitT2Neg;
    In<u8> Mode; // 1: the feed-forward current is added to what the limiter lets through
    // A ParID that is not 0 feeds its input in place of the value of the same name.
    In<ParId> LimitT1PosParID, LimitT2PosParID, LimitT1NegParID, LimitT2NegParID;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<u8> LatchedMode;
    Private<bool> update_mem;
    Private<bool> int_busy;
    Private<bool> holds_limiter; // the axis' limiter is this block's, until its switch-off list is done
    Private<bool> int_limiting;
    Private<bool> int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<bool> int_update_done;
    Private<u8> step;
    Private<u8> next_step;
    Private<Ticket> list_ticket, data_ticket;
    Private<u16> reserved0;
    Private<u16> ResultPos; // of the limiter's status among the values read cyclically
    Private<u16> VarSlot;   // the first instance of the claim
    Private<vrd7::Error> PendingErrorID;
    Private<u8> changes; // bits 0..3: the four values to send; 4..7: the four links
    Private<f32> LimitShadow[4];
    Private<ParId> ParIdShadow[4];
    In<bool> Enable;
    In<bool> Update;
    Out<bool> Busy;
    Out<bool> Active;   // the limits are in force
    Out<bool> Limiting; // the limiter holds the torque back now
    Out<bool> Error;
    Out<bool> UpdateDone;
};

extern "C" void MC_QV_LimitLoad(MC_QV_LimitLoad_typ* instance);

// Has the drive's torque limiter take the acceleration limit of each direction from a limit cam: a cam of the drive's
// cam data, evaluated over the actual position of the axis. Enable and Update as for MC_QV_LimitLoad; the deceleration
// limits stay those of the drive.
//
// Errors: as MC_QV_LimitLoad, but invalidInput  a Mode above 1, or a negative input factor
//         invalidDataObjectIndex                a cam index above 20
//         zknTypeNotAvailable                   the drive has no two cam instances left
struct MC_QV_LimitLoadCam_typ {
    In<AxisRef> Axis;
    In<u16> CamIndexPos;     // 1..20: the cam that limits the positive direction; 0: none
    In<i32> InputFactorPos;  // not negative: the cam's master period, in axis drive units, is so many of its own
    In<i32> OutputFactorPos; // its limits, in torques, are so many of its own values
    In<u16> CamIndexNeg;
    In<i32> InputFactorNeg;
    In<i32> OutputFactorNeg;
    In<u8> Mode; // as MC_QV_LimitLoad's
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<u8> LatchedMode;
    Private<bool> update_mem;
    Private<bool> int_update_done;
    Private<u8> step;
    Private<u16> CamIndexShadow[2];
    Private<i32> InputFactorShadowPos, OutputFactorShadowPos, InputFactorShadowNeg, OutputFactorShadowNeg;
    Private<bool> int_busy;
    Private<bool> holds_limiter;
    Private<bool> int_limiting;
    Private<bool> int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> next_step;
    Private<Ticket> list_ticket, data_ticket;
    Private<u16> reserved0;
    Private<u16> ResultPos;
    Private<u16> CurveSlot; // the positive cam's instance; the negative one's is the next
    Private<vrd7::Error> PendingErrorID;
    Private<u8> changes; // 0x30: the link of the positive acceleration input; 0xC0: that of the negative one
    In<bool> Enable;
    In<bool> Update;
    Out<bool> Busy;
    Out<bool> Active;
    Out<bool> Limiting;
    Out<bool> Error;
    Out<bool> UpdateDone;
};

extern "C" void MC_QV_LimitLoadCam(MC_QV_LimitLoadCam_typ* instance);

} // namespace vrd7
