// The point-to-point and velocity moves, the halt, and the ends of a coupling. A new move takes over from the running
// one without a stop, and the older block reports CommandAborted. PLCopen parameter 1012 can let a Velocity,
// Acceleration or Deceleration of 0 stand for the axis' limits or its basis-movement values.
//
// Errors of all these blocks:
//   movementNotAllowed         the axis is in a state in which this movement cannot start
//   controllerOff, notHomed    a real axis must be powered, and homed unless it has a period
//   invalidInput               an input is out of range, or the drive refused it
//   discreteMoveNotPossible,
//   continuousMoveNotPossible  the axis went into ErrorStop
#pragma once

#include <vrd7/block.h>

namespace vrd7 {

// A velocity move takes the first three. For an absolute move the direction matters on an axis with a period.
enum class MoveDirection : u8 {
    positive = 0,
    negative = 1,
    current = 2,      // the way that the axis is going; for an absolute move, within the present period
    shortest = 3,     // the shorter way round
    beyondPeriod = 8, // the position counts from the start of the present period and may lie outside it

    // With these the library, not the drive, chooses the period of the target. For real axes only.
    unwrappedPositive = 100,
    unwrappedNegative = 101,
    unwrappedInPeriod = 102, // within the present period
    unwrappedShortest = 103,
    unwrappedBeyondPeriod = 108,
};

// Moves the axis to a position.
//
// Errors: targetOutsidePeriod  Position is not within the period of the axis
//         wrongAxisType        an unwrapped direction on a virtual axis
//         driveError           the drive did not tell the target that it chose
struct MC_MoveAbsolute_typ {
    In<AxisRef> Axis;
    In<f32> Position;     // units
    In<f32> Velocity;     // units/s
    In<f32> Acceleration; // units/s^2
    In<f32> Deceleration; // units/s^2
    In<MoveDirection> Direction;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<MoveDirection> dir_latched;
    Private<Ticket> list_ticket;
    Private<i32> target_drv;
    Private<f32> vel_drv, acc_drv, dec_drv;
    Private<u8> step;
    Private<i32> tgt_offset;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> move_no, prev_move_no;
    In<bool> Execute;
    Out<bool> Done; // the axis stands at the position
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Private<bool> exec_mem, restart, int_done, int_aborted, int_error;
};

extern "C" void MC_MoveAbsolute(MC_MoveAbsolute_typ* instance);

// Moves the axis by a distance: from the target of the discrete move that runs, or else from where the axis is.
struct MC_MoveAdditive_typ {
    In<AxisRef> Axis;
    In<f32> Distance;     // units
    In<f32> Velocity;     // units/s
    In<f32> Acceleration; // units/s^2
    In<f32> Deceleration; // units/s^2
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<i32> dist_drv;
    Private<f32> vel_drv, acc_drv, dec_drv;
    Private<i32> tgt_in_period, tgt_offset;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    Private<Ticket> list_ticket;
    Private<u8> move_no, prev_move_no, reserved;
    In<bool> Execute;
    Out<bool> Done; // the axis stands at the target
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Private<bool> exec_mem, restart, int_done, int_aborted, int_error;
};

extern "C" void MC_MoveAdditive(MC_MoveAdditive_typ* instance);

// Moves the axis at a velocity, and stays Busy, until another block takes the axis.
struct MC_MoveVelocity_typ {
    In<AxisRef> Axis;
    In<f32> Velocity;     // units/s, not negative
    In<f32> Acceleration; // units/s^2
    In<f32> Deceleration; // units/s^2
    In<MoveDirection> Direction;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<f32> vel_drv, acc_drv, dec_drv;
    Private<MoveDirection> dir_latched;
    Private<Ticket> list_ticket;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    Private<u8> move_no;
    In<bool> Execute;
    Out<bool> InVelocity; // Velocity has been reached; it never is while an override changes the speed
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Private<bool> exec_mem, restart, int_in_velocity, int_aborted, int_error;
};

extern "C" void MC_MoveVelocity(MC_MoveVelocity_typ* instance);

// Brings the axis to a standstill. Unlike MC_Stop, it lets another move take over at any time.
struct MC_Halt_typ {
    In<AxisRef> Axis;
    In<f32> Deceleration; // units/s^2; 0, or more than the axis' limit, means the limit
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<f32> dec_drv;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    Private<u8> move_no;
    Private<Ticket> list_ticket;
    Private<u8[3]> reserved;
    In<bool> Execute;
    Out<bool> Done; // the axis stands
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Private<bool> exec_mem, restart, int_done, int_aborted, int_error;
};

extern "C" void MC_Halt(MC_Halt_typ* instance);

// MC_CamOut ends a cam coupling and MC_GearOut a gear coupling. The slave goes on at the speed that it has.
//
// Errors: abortedByOtherBlock  another block took the slave first
struct MC_CamOut_typ {
    In<AxisRef> Slave;
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<vrd7::Error> int_ErrorID;
    Private<u8> step;
    Private<Ticket> list_ticket;
    Private<u8> move_no;
    In<bool> Execute;
    Out<bool> Done; // the slave is uncoupled
    Out<bool> Busy;
    Out<bool> Error;
    Private<bool> exec_mem, int_done, int_error;
};

using MC_GearOut_typ = MC_CamOut_typ;

extern "C" void MC_CamOut(MC_CamOut_typ* instance);
extern "C" void MC_GearOut(MC_GearOut_typ* instance);

} // namespace vrd7
