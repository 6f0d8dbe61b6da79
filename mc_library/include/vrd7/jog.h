// Moving an axis by hand, with two buttons. While a block is enabled, the axis moves for as long as exactly one of
// JogPositive and JogNegative is set, and is halted when that or Enable falls. A change of direction, velocity or ramps
// takes effect at once, without a stop in between. Another movement or a stop ends the block with CommandAborted.
//
// Errors: wrongState               the axis is disabled, homing, under velocity control or in ErrorStop
//         movementNotAllowed       a jog was asked for while the axis is stopping
//         controllerOff, notHomed  the axis is not ready to move
//         invalidInput             the drive has refused the start
//         driveError               the drive has had a fault during the jog, or has refused a request
//         continuousMoveNotPossible, discreteMoveNotPossible  the fault came while a start or a halt was waiting
// An error that is found during a jog shows when the block has halted the axis. The exception is a changed Axis.
#pragma once

#include <vrd7/move.h>

namespace vrd7 {

// Jogs without an end.
struct MC_QV_JogVelocity_typ {
    In<AxisRef> Axis;
    In<f32> Velocity;     // units/s
    In<f32> Acceleration; // units/s^2
    In<f32> Deceleration; // units/s^2
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<f32> DriveVelocity, DriveAcceleration, DriveDeceleration;
    Private<u8> reserved0;
    Private<bool> LatchedJogPositive, LatchedJogNegative;
    Private<bool> ActiveFlag, BusyFlag, int_aborted, int_error, JoggingFlag;
    Private<vrd7::Error> int_ErrorID;
    Private<MoveDirection> DirectionCode;
    Private<u8> step, reserved1;
    Private<bool> MoveActive;
    Private<u8> move_no;
    Private<Ticket> list_ticket;
    Private<vrd7::Error> PendingErrorID;
    Private<f32> LatchedVelocity, LatchedAcceleration, LatchedDeceleration;
    In<bool> Enable;
    In<bool> JogPositive;
    In<bool> JogNegative;
    Out<bool> Active; // ready to jog
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Out<bool> Jogging; // until the axis stands again
};

extern "C" void MC_QV_JogVelocity(MC_QV_JogVelocity_typ* instance);

// Jogs between two positions, which are taken when Enable rises. On an axis with a period they count from the start of
// the period in which the axis is at that moment, and may lie outside it.
//
// Errors: invalidInput  FirstPosition is not below LastPosition, or the axis is beyond the limit it is to jog toward
struct MC_QV_JogLimitPosition_typ {
    In<AxisRef> Axis;
    In<f32> Velocity;      // units/s
    In<f32> Acceleration;  // units/s^2
    In<f32> Deceleration;  // units/s^2
    In<f32> FirstPosition; // units
    In<f32> LastPosition;  // units
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<f32> DriveVelocity, DriveAcceleration, DriveDeceleration;
    Private<i32> DriveFirst, DriveLast;
    Private<u8> reserved0;
    Private<bool> LatchedJogPositive, LatchedJogNegative;
    Private<bool> ActiveFlag, BusyFlag, int_aborted, int_error, JoggingFlag;
    Private<vrd7::Error> int_ErrorID;
    Private<bool> LimitReachedFlag;
    Private<MoveDirection> DirectionCode;
    Private<u8> step, reserved1, move_no;
    Private<Ticket> list_ticket;
    Private<f32> LatchedVelocity, LatchedAcceleration, LatchedDeceleration;
    Private<i32> ListTarget, StartPeriodBase, SentPeriodBase;
    Private<vrd7::Error> PendingErrorID;
    Private<bool> MoveActive;
    Private<u8> reserved2;
    In<bool> Enable;
    In<bool> JogPositive;
    In<bool> JogNegative;
    Out<bool> Active; // ready to jog
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Out<bool> Jogging;
    Out<bool> LimitReached; // until the jog input falls
};

extern "C" void MC_QV_JogLimitPosition(MC_QV_JogLimitPosition_typ* instance);

// Jogs an axis with a period, either without an end or, with GoToTarget, until it comes to the target.
//
// Errors: noPeriod, targetOutsidePeriod
struct MC_QV_JogTargetPosition_typ {
    In<AxisRef> Axis;
    In<f32> Velocity;       // units/s
    In<f32> Acceleration;   // units/s^2
    In<f32> Deceleration;   // units/s^2
    In<f32> TargetPosition; // units, from 0 to the period itself; taken when Enable rises
    Out<vrd7::Error> ErrorID;
    Private<AxisRef> axis_latched;
    Private<f32> DriveVelocity, DriveAcceleration, DriveDeceleration;
    Private<i32> DriveTarget;
    Private<u8> reserved0;
    Private<bool> LatchedGoToTarget, LatchedJogPositive, LatchedJogNegative;
    Private<bool> ActiveFlag, BusyFlag, int_aborted, int_error;
    Private<vrd7::Error> int_ErrorID;
    Private<bool> JoggingFlag, MovingToTargetFlag, TargetReachedFlag;
    Private<u8> step, reserved1;
    Private<MoveDirection> DirectionCode;
    Private<u8> move_no;
    Private<Ticket> list_ticket;
    Private<bool> MoveActive;
    Private<f32> LatchedVelocity, LatchedAcceleration, LatchedDeceleration;
    Private<i32> StartPeriodBase, SentPeriodBase, ListTarget;
    Private<vrd7::Error> PendingErrorID;
    Private<u16> reserved2;
    In<bool> Enable;
    In<bool> GoToTarget;
    In<bool> JogPositive;
    In<bool> JogNegative;
    Out<bool> Active; // ready to jog
    Out<bool> Busy;
    Out<bool> CommandAborted;
    Out<bool> Error;
    Out<bool> Jogging;
    Out<bool> MovingToTarget;
    Out<bool> TargetReached; // until the jog input or GoToTarget falls
};

extern "C" void MC_QV_JogTargetPosition(MC_QV_JogTargetPosition_typ* instance);

} // namespace vrd7
