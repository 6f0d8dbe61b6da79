// Running an axis in one of the drive's own control modes, with set values that the program writes in every cycle.
#pragma once

#include <vrd7/block.h>

namespace vrd7 {

// Runs a real axis in the drive's speed control: while the block is active, the drive follows Velocity, adds
// AdditiveVelocity to its speed controller's set value and feeds TorqueLimit to its set-current filter, all written in
// every cycle. Before it starts, the block saves the speed controller's settings and the actual-position source, and the
// monitor data show the actual speed in axis units; when Enable falls, or before an error shows, it stops the axis by
// its stop configuration and gives the drive its settings back. While enabled, WriteSpeedController writes the gain and
// the integral time once for each rising edge. One block for the two axes of a drive channel.
//
// Errors: instanceAlreadyActive      another block has the channel's velocity control
//         wrongState                 the axis is not in Standstill at enabling
//         notAvailableOnCan          the drive is on CAN
//         wrongAxisType              a virtual axis, or a drive without the speed-control functions
//         invalidInput               a Mode other than 32 or 40; a ramp of 0.1 or less on an axis without stop
//                                    configuration; a scaling of 0; a value that is not finite; a list that failed
//         continuousMoveNotPossible  the axis is in ErrorStop
//         inputChangedWhileEnabled   Mode has changed while active
struct MC_QV_VelocityControl_typ {
    In<AxisRef> Axis;
    In<f32> Velocity;         // units/s
    In<f32> AdditiveVelocity; // units/s
    In<f32> TorqueLimit;      // for the set-current filter, in the drive's torque unit
    In<u8> Mode;              // 32; 40: TorqueLimit is also written at the start, and drives the filter's other input
    In<f32> Acceleration;     // units/s^2; 0.1 or less: the axis' limits, by its stop configuration
    In<f32> Deceleration;     // units/s^2; as Acceleration
    In<f32> SpeedControllerGain;
    In<f32> SpeedControllerIntegralTime; // s
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<bool> enable_latch;
    Private<bool> values_saved; // the read list of the drive's own settings is done
    Private<bool> slots_held;   // the three write slots are this block's
    Private<f32> set_speed, additive_speed, additive_motor, torque_limit; // drive units
    Private<u8> mode_copy;
    Private<f32> acceleration, deceleration; // drive units
    Private<f32> gain, integral_time;        // to be written
    Private<bool> controller_request;
    Private<bool> int_active, int_busy, int_aborted, int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<bool> controller_written;
    Private<bool> stopping;
    Private<u16> step, waiting_from, next_step;
    Private<u16> var_slot, arith_slot;
    Private<Ticket> data_ticket, list_ticket;
    Private<u8> move_no;
    Private<Ticket> velocity_ticket;
    Private<u8> write_slot[3]; // set speed, additive speed, torque limit
    Private<f32> saved_gain, saved_integral_time, saved_prediction_time;
    Private<ParId> saved_position_source;
    Private<vrd7::Error> deferred_error;
    In<bool> Enable;
    In<bool> WriteSpeedController;
    Out<bool> Active;
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Out<bool> SpeedControllerWritten;
};

extern "C" void MC_QV_VelocityControl(MC_QV_VelocityControl_typ* instance);

} // namespace vrd7
