// The blocks that govern an axis as a whole: power, stop, reset and override.
#pragma once

#include <vrd7/block.h>

namespace vrd7 {

// Switches the drive's controller on while Enable is set, and off, with a quickstop, when it falls. An instance whose
// Enable is not set also switches off a controller that somebody else has switched on.
//
// Errors: wrongState           the axis is not Disabled; after ErrorStop, call MC_Reset first
//         driveNotReady        the drive was not ready within 7 s
//         driveInErrorState    the controller did not come on within 60 s, or went off by itself
//         abortedByOtherBlock  a stop switched the controller off
struct MC_Power_typ {
    In<AxisRef> Axis;
    Out<vrd7::Error> ErrorID;
    Private<u8> step;
    Private<vrd7::Error> int_ErrorID;
    Private<AxisRef> axis_latched;
    Private<u32> start_tick;
    Private<u16> off_state;
    In<bool> Enable;
    Out<bool> Status; // the controller is on
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_error;
};

extern "C" void MC_Power(MC_Power_typ* instance);

// Stops whatever moves the axis and holds it in Stopping, where no movement can start, until Execute falls. PLCopen
// parameter 1013 can name a stop configuration of the drive to be used in place of Deceleration. A stop that the drive
// refuses leaves an error record, and is sent again until the drive takes it or the axis stands.
//
// Errors: movementNotAllowed  the axis is Disabled, under velocity control or held by another MC_Stop
struct MC_Stop_typ {
    In<AxisRef> Axis;
    In<f32> Deceleration; // units/s^2; 0, or more than the axis' limit, means the limit
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<f32> dec_drv;
    Private<u8> step;
    Private<u8> move_no;
    In<bool> Execute;
    Out<bool> Done; // the axis stands
    Out<bool> Busy;
    Out<bool> CommandAborted; // the axis was switched off meanwhile
    Out<bool> Error;
    Private<bool> exec_mem;
    Private<bool> int_error;
    Private<bool> int_aborted;
};

extern "C" void MC_Stop(MC_Stop_typ* instance);

// Acknowledges the axis' error records, one in each call, and ends ErrorStop.
struct MC_Reset_typ {
    In<AxisRef> Axis;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    In<bool> Execute;
    Out<bool> Done;
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_error;
};

extern "C" void MC_Reset(MC_Reset_typ* instance);

// Scales the velocity and the ramps of the axis' moves, running ones included. The factors stay when Enable falls. They
// do not act on cyclic set-value moves.
//
// Errors: invalidInput  a factor is out of range
struct MC_SetOverride_typ {
    In<AxisRef> Axis;
    In<f32> VelFactor; // 0 to 2
    In<f32> AccFactor; // 0.00005 to 2
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<f32> vel_applied;
    Private<f32> acc_applied;
    Private<u32> reserved;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    In<bool> Enable;
    Out<bool> Enabled; // the factors are in force
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> int_error;
};

extern "C" void MC_SetOverride(MC_SetOverride_typ* instance);

} // namespace vrd7
