// The engine behind the three jog blocks. It starts a basis movement when a jog input rises or the command changes, and
// halts it when the input falls.
#pragma once

#include "mc_library/core/runtime/block.h"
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

// The members of a JogRec that the instance gives, and which blocks have them. The state is copied back after the call.
#define VRD7_JOG_INPUTS(X, ...)                                                                                        \
    X(__VA_ARGS__, Axis, true)                                                                                         \
    X(__VA_ARGS__, Velocity, true)                                                                                     \
    X(__VA_ARGS__, Acceleration, true)                                                                                 \
    X(__VA_ARGS__, Deceleration, true)                                                                                 \
    X(__VA_ARGS__, FirstPosition, toLimit)                                                                             \
    X(__VA_ARGS__, LastPosition, toLimit)                                                                              \
    X(__VA_ARGS__, TargetPosition, toTarget)                                                                           \
    X(__VA_ARGS__, Enable, true)                                                                                       \
    X(__VA_ARGS__, JogPositive, true)                                                                                  \
    X(__VA_ARGS__, JogNegative, true)                                                                                  \
    X(__VA_ARGS__, GoToTarget, toTarget)
#define VRD7_JOG_STATE(X, ...)                                                                                         \
    X(__VA_ARGS__, Active, true)                                                                                       \
    X(__VA_ARGS__, Busy, true)                                                                                         \
    X(__VA_ARGS__, CommandAborted, true)                                                                               \
    X(__VA_ARGS__, Error, true)                                                                                        \
    X(__VA_ARGS__, Jogging, true)                                                                                      \
    X(__VA_ARGS__, LimitReached, toLimit)                                                                              \
    X(__VA_ARGS__, MovingToTarget, toTarget)                                                                           \
    X(__VA_ARGS__, TargetReached, toTarget)                                                                            \
    X(__VA_ARGS__, ErrorID, true)                                                                                      \
    X(__VA_ARGS__, axis_latched, true)                                                                                 \
    X(__VA_ARGS__, LatchedVelocity, true)                                                                              \
    X(__VA_ARGS__, LatchedAcceleration, true)                                                                          \
    X(__VA_ARGS__, LatchedDeceleration, true)                                                                          \
    X(__VA_ARGS__, LatchedJogPositive, true)                                                                           \
    X(__VA_ARGS__, LatchedJogNegative, true)                                                                           \
    X(__VA_ARGS__, LatchedGoToTarget, toTarget)                                                                        \
    X(__VA_ARGS__, DriveVelocity, true)                                                                                \
    X(__VA_ARGS__, DriveAcceleration, true)                                                                            \
    X(__VA_ARGS__, DriveDeceleration, true)                                                                            \
    X(__VA_ARGS__, DriveFirst, toLimit)                                                                                \
    X(__VA_ARGS__, DriveLast, toLimit)                                                                                 \
    X(__VA_ARGS__, DriveTarget, toTarget)                                                                              \
    X(__VA_ARGS__, ListTarget, toLimit || toTarget)                                                                    \
    X(__VA_ARGS__, StartPeriodBase, toLimit || toTarget)                                                               \
    X(__VA_ARGS__, SentPeriodBase, toLimit || toTarget)                                                                \
    X(__VA_ARGS__, DirectionCode, true)                                                                                \
    X(__VA_ARGS__, step, true)                                                                                         \
    X(__VA_ARGS__, list_ticket, true)                                                                                  \
    X(__VA_ARGS__, move_no, true)                                                                                      \
    X(__VA_ARGS__, MoveActive, true)                                                                                   \
    X(__VA_ARGS__, ActiveFlag, true)                                                                                   \
    X(__VA_ARGS__, BusyFlag, true)                                                                                     \
    X(__VA_ARGS__, JoggingFlag, true)                                                                                  \
    X(__VA_ARGS__, LimitReachedFlag, toLimit)                                                                          \
    X(__VA_ARGS__, MovingToTargetFlag, toTarget)                                                                       \
    X(__VA_ARGS__, TargetReachedFlag, toTarget)                                                                        \
    X(__VA_ARGS__, int_aborted, true)                                                                                  \
    X(__VA_ARGS__, int_error, true)                                                                                    \
    X(__VA_ARGS__, int_ErrorID, true)                                                                                  \
    X(__VA_ARGS__, PendingErrorID, true)

// What the instance of the block with this id has of a JogRec.
template <FbId id>
struct JogMembers {
    static constexpr bool toLimit = id == FbId::qvJogLimitPosition;
    static constexpr bool toTarget = id == FbId::qvJogTargetPosition;

    VRD7_MEMBER_COPIES(JogRec, VRD7_JOG_INPUTS, VRD7_JOG_STATE)
};

} // namespace vrd7::mc
