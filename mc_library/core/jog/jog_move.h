// The engine behind the three jog blocks. It starts a basis movement when a jog input rises or the command changes, and
// halts it when the input falls.
#pragma once

#include "shared/fb_ids.h"

#include <vrd7/jog.h>

namespace vrd7::mc {

// All that any of the three instances has, under the same names.
struct JogRec {
    AxisRef Axis;
    f32 Velocity, Acceleration, Deceleration;
    f32 FirstPosition, LastPosition, TargetPosition;
    bool Enable, JogPositive, JogNegative, GoToTarget;

    bool Active, Busy, CommandAborted, Error, Jogging, LimitReached, MovingToTarget, TargetReached;
    vrd7::Error ErrorID;

    AxisRef axis_latched;
    f32 LatchedVelocity, LatchedAcceleration, LatchedDeceleration; // the running command, like the next line
    bool LatchedJogPositive, LatchedJogNegative, LatchedGoToTarget;
    f32 DriveVelocity, DriveAcceleration, DriveDeceleration; // in drive units, like the next four lines
    i32 DriveFirst, DriveLast, DriveTarget;
    i32 ListTarget;      // as the drive got it
    i32 StartPeriodBase; // the start of the period from which the limits count
    i32 SentPeriodBase;  // that of the period in which the axis was when the start was sent
    MoveDirection DirectionCode;
    u8 step;
    Ticket list_ticket;
    u8 move_no;
    bool MoveActive; // the drive has taken a start, and the block has yet to see that jog out
    bool ActiveFlag, BusyFlag, JoggingFlag, LimitReachedFlag, MovingToTargetFlag, TargetReachedFlag;
    bool int_aborted, int_error;
    vrd7::Error int_ErrorID;
    vrd7::Error PendingErrorID; // shows when the axis has been halted
};

// One call of the block with this id.
void JogMove(JogRec& jog, FbId id);

} // namespace vrd7::mc
