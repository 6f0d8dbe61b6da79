// The blocks that show the position, the velocity and the torque of an axis in every call. Each value is 0 while it is
// not valid.
#pragma once

#include <vrd7/block.h>

namespace vrd7 {

// Shows the position. It is not valid while the axis is being homed.
struct MC_ReadActualPosition_typ {
    In<AxisRef> Axis;
    Out<vrd7::Error> ErrorID;
    Out<f32> Position; // on an axis with a period, within that
    Private<AxisRef> axis_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    In<bool> Enable;
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_error;
};

extern "C" void MC_ReadActualPosition(MC_ReadActualPosition_typ* instance);

// Shows the velocity.
struct MC_ReadActualVelocity_typ {
    In<AxisRef> Axis;
    Out<vrd7::Error> ErrorID;
    Out<f32> Velocity; // with its sign
    Private<AxisRef> axis_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    In<bool> Enable;
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_error;
};

extern "C" void MC_ReadActualVelocity(MC_ReadActualVelocity_typ* instance);

// Shows the torque of a real axis. It takes a place in the channel's cyclic data, and keeps that until the drive
// restarts.
//
// Errors: wrongAxisType       a virtual axis
//         cyclicReadFull      the cyclic data have no place left
//         listTransferFailed  the drive refused to send the value
struct MC_ReadActualTorque_typ {
    In<AxisRef> Axis;
    Out<vrd7::Error> ErrorID;
    Out<f32> Torque; // as the drive has it in ParId::actualTorque
    Private<AxisRef> axis_latched;
    Private<u16> buf_off;
    Private<u8> group;
    Private<Ticket> data_ticket;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    Private<Ticket> list_ticket;
    In<bool> Enable;
    Out<bool> Valid;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_error;
};

extern "C" void MC_ReadActualTorque(MC_ReadActualTorque_typ* instance);

} // namespace vrd7
