// Running an axis in one of the drive's own control modes, with set values that the program writes in every cycle.
#pragma once

#include <vrd7/block.h>

namespace vrd7 {

// Runs a real axis in the drive's speed control: while the block is active, the drive follows Velocity, adds
// AdditiveVelocity to its speed controller's set value and feeds TorqueLimit to its set-current filter, all written in
// every cycle. Before it starts, the block saves the speed controller's settings and the actual-position source, and
// the monitor data show the actual speed in axis units; when Enable falls, or before an error shows, it stops the axis
// by its stop configuration and gives the drive its settings back. While enabled, WriteSpeedController writes the gain
// and the integral time once for each rising edge. One block for the two axes of a drive channel.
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

// Switches a real axis into the drive's torque control while Enable is set: the drive follows Torque, or the drive
// parameter TorqueParID, with TorqueRamp, between the two speed limits and within Acceleration. Torque control starts
// at enabling with Start set, at a rising edge of Start, or when the drive value StartEventParID changes. A rising edge
// of Update sends changed inputs. When Enable falls, and before an error shows once torque control has started or its
// start has been armed, the block ends torque control and disarms the start; the block is Busy until then. Another
// movement or a stop that takes the axis ends torque control, and the block shows CommandAborted.
//
// Errors: wrongAxisType             a virtual axis, or a drive without the torque functions
//         wrongState                the axis is neither at rest nor in a movement at enabling
//         invalidInput              a negative TorqueRamp; a Mode above 15, or with 2 and 4; a MaxTime outside 0 to
//         3600;
//                                   limits less than 1.1920929e-7 apart (without Mode 2), or crossed by the speed-limit
//                                   calculation; a value that is not finite; a scaling of 0
//         inputChangedWhileEnabled  Update switches Mode 4 on
//         internalError             Mode 4 with a torque constant or a motor factor of 0
//         maximumTimeExceeded       a speed limit was in force longer than MaxTime (Mode 8)
//         listTransferFailed        the drive has refused a parameter
//         continuousMoveNotPossible the axis is in ErrorStop
struct MC_QV_TorqueControl_typ {
    In<AxisRef> Axis;
    In<f32> Torque;             // the drive's torque unit
    In<f32> TorqueRamp;         // torque per second, 0 or more; 0: no ramp
    In<f32> VelocityUpperLimit; // units/s
    In<f32> VelocityLowerLimit; // units/s; below the upper one by 1.1920929e-7 at least, unless Mode has 2
    In<f32> Acceleration;       // units/s^2; 0 or less: the axis' limit, which also caps it
    In<u16> Mode;               // a sum of 1: need not be homed; 2: the axis' speed limits stand for the two limits;
                                // 4: the limits are narrowed by the speed that the torque calls for; 8: MaxTime
    In<f32> MaxTime;            // s, 0 to 3600: the longest time a speed limit may be in force, with Mode 8
    In<ParId> StartEventParID;  // the drive value whose change starts torque control; 0: none
    In<ParId> TorqueParID;      // the drive parameter that gives the set torque; 0: Torque
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<bool> enable_latch, update_latch, start_latch;
    Private<bool> limits_narrowed;        // the speed-limit calculation has run on the limits of this set-up
    Private<f32> set_torque, torque_ramp; // as the drive takes them
    Private<f32> upper_limit, lower_limit, acceleration; // motor units
    Private<u16> mode_copy;
    Private<bool> drive_changed; // a list that starts torque control or arms its start has been accepted
    Private<u32> time_limit;     // us
    Private<ParId> event_par_id, torque_par_id;
    Private<bool> int_in_torque, int_busy, int_active, int_aborted, int_error, event_armed;
    Private<vrd7::Error> int_ErrorID, deferred_error;
    Private<bool> int_update_done, int_start_ready, int_speed_limited;
    Private<u16> step, waiting_from, next_step;
    Private<u8> move_no;
    Private<Ticket> list_ticket, data_ticket;
    Private<u16> status_offset, status_word, bit_slot;
    Private<u8> torque_mark;       // the cyclic data that show the torque last sent
    Private<bool> awaiting_status; // until then
    Private<u32> start_tick;
    Private<f32> torque_constant;
    In<bool> Enable;
    In<bool> Update;
    In<bool> Start;
    Out<bool> InTorque; // the set torque is reached
    Out<bool> Busy;
    Out<bool> Active; // the drive is in torque control
    Out<bool> CommandAborted;
    Out<bool> Error;
    Out<bool> UpdateDone;
    Out<bool> StartReady;       // not active, and Start or the event can start torque control
    Out<bool> SpeedLimitActive; // a speed limit is in force
};

extern "C" void MC_QV_TorqueControl(MC_QV_TorqueControl_typ* instance);

} // namespace vrd7
