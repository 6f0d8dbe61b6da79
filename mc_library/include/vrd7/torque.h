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

} // namespace vrd7
