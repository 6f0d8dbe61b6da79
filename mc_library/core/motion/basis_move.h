// The engine behind the nine move blocks. It sends the drive's basis-movement values and a start as one parameter list,
// takes the axis over, and watches the drive until the move has ended.
#pragma once

#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/list_transaction.h"

#include <vrd7/trigger_stop.h>

namespace vrd7::mc {

// All that any of the nine instances has, under the same names.
struct MoveRec {
    AxisRef Axis;
    f32 Position, Distance, Velocity, Acceleration, Deceleration;
    MoveDirection Direction;
    StopTrigger TriggerInput;
    f32 TriggerDistance;
    u8 Mode;
    bool Execute;

    bool Done, InVelocity, Busy, CommandAborted, Error;
    vrd7::Error ErrorID;

    AxisRef axis_latched;
    MoveDirection dir_latched;
    StopTrigger trig_cfg;
    u8 mode_latched;
    f32 vel_drv, acc_drv, dec_drv; // in drive units, like the next two lines
    i32 target_drv, dist_drv, trig_dist_drv;
    i32 tgt_in_period, tgt_offset; // the drive's target is their sum
    u8 step;
    Ticket list_ticket;
    u8 move_no, prev_move_no; // the numbers of this command and of the instance's last
    bool exec_mem;
    bool restart; // Execute has risen anew, and the command is to start again as soon as it can
    bool int_done, int_in_velocity, int_aborted, int_error;
    vrd7::Error int_ErrorID;
};

enum class MoveStep : u8 {
    idle,
    send,
    awaitList,
    askTarget,
    awaitTarget,
    haltBeforeError,
    awaitHaltBeforeError,
    monitor,
    inVelocity,
    ended,
    error = errorStep
};

// One call of the block with this id.
void BasisMove(MoveRec& move, FbId id);

enum class MoveKind : u8 { absolute, additive, velocity, halt, uncouple };

constexpr MoveKind moveKindOf(FbId id)
{
    switch (id) {
    case FbId::moveAbsolute:
    case FbId::qvMoveAbsoluteTriggStop: return MoveKind::absolute;
    case FbId::moveAdditive:
    case FbId::qvMoveAdditiveTriggStop: return MoveKind::additive;
    case FbId::moveVelocity:
    case FbId::qvMoveVelocityTriggStop: return MoveKind::velocity;
    case FbId::halt: return MoveKind::halt;
    default: return MoveKind::uncouple;
    }
}

// The members of a MoveRec that the instance gives, and which blocks have them; the Axis of an uncoupling block is its
// Slave. The state is copied back after the call.
#define VRD7_MOVE_INPUTS(X, ...)                                                                                       \
    X(__VA_ARGS__, Axis, kind != MoveKind::uncouple)                                                                   \
    X(__VA_ARGS__, Position, kind == MoveKind::absolute)                                                               \
    X(__VA_ARGS__, Distance, kind == MoveKind::additive)                                                               \
    X(__VA_ARGS__, Velocity, moving)                                                                                   \
    X(__VA_ARGS__, Acceleration, moving)                                                                               \
    X(__VA_ARGS__, Deceleration, moving || kind == MoveKind::halt)                                                     \
    X(__VA_ARGS__, Direction, hasDirection)                                                                            \
    X(__VA_ARGS__, TriggerInput, triggered)                                                                            \
    X(__VA_ARGS__, TriggerDistance, triggered)                                                                         \
    X(__VA_ARGS__, Mode, hasMode)                                                                                      \
    X(__VA_ARGS__, Execute, true)
#define VRD7_MOVE_STATE(X, ...)                                                                                        \
    X(__VA_ARGS__, Done, ends)                                                                                         \
    X(__VA_ARGS__, InVelocity, !ends)                                                                                  \
    X(__VA_ARGS__, Busy, true)                                                                                         \
    X(__VA_ARGS__, CommandAborted, abortable)                                                                          \
    X(__VA_ARGS__, Error, true)                                                                                        \
    X(__VA_ARGS__, ErrorID, true)                                                                                      \
    X(__VA_ARGS__, axis_latched, true)                                                                                 \
    X(__VA_ARGS__, dir_latched, hasDirection)                                                                          \
    X(__VA_ARGS__, trig_cfg, triggered)                                                                                \
    X(__VA_ARGS__, mode_latched, hasMode)                                                                              \
    X(__VA_ARGS__, vel_drv, moving)                                                                                    \
    X(__VA_ARGS__, acc_drv, moving)                                                                                    \
    X(__VA_ARGS__, dec_drv, moving || kind == MoveKind::halt)                                                          \
    X(__VA_ARGS__, target_drv, kind == MoveKind::absolute)                                                             \
    X(__VA_ARGS__, dist_drv, kind == MoveKind::additive)                                                               \
    X(__VA_ARGS__, trig_dist_drv, triggered)                                                                           \
    X(__VA_ARGS__, tgt_in_period, kind == MoveKind::additive)                                                          \
    X(__VA_ARGS__, tgt_offset, toTarget)                                                                               \
    X(__VA_ARGS__, step, true)                                                                                         \
    X(__VA_ARGS__, list_ticket, true)                                                                                  \
    X(__VA_ARGS__, move_no, true)                                                                                      \
    X(__VA_ARGS__, prev_move_no, toTarget || triggered)                                                                \
    X(__VA_ARGS__, exec_mem, true)                                                                                     \
    X(__VA_ARGS__, restart, abortable)                                                                                 \
    X(__VA_ARGS__, int_done, ends)                                                                                     \
    X(__VA_ARGS__, int_in_velocity, !ends)                                                                             \
    X(__VA_ARGS__, int_aborted, abortable)                                                                             \
    X(__VA_ARGS__, int_error, true)                                                                                    \
    X(__VA_ARGS__, int_ErrorID, true)

// What the instance of the block with this id has of a MoveRec.
template <FbId id>
struct MoveMembers {
    static constexpr MoveKind kind = moveKindOf(id);
    static constexpr bool triggered =
        isAnyOf(id, FbId::qvMoveAbsoluteTriggStop, FbId::qvMoveAdditiveTriggStop, FbId::qvMoveVelocityTriggStop);
    static constexpr bool moving = isAnyOf(kind, MoveKind::absolute, MoveKind::additive, MoveKind::velocity);
    static constexpr bool toTarget = isAnyOf(kind, MoveKind::absolute, MoveKind::additive);
    static constexpr bool hasDirection = isAnyOf(kind, MoveKind::absolute, MoveKind::velocity);
    static constexpr bool hasMode = triggered && toTarget;
    static constexpr bool ends = kind != MoveKind::velocity || triggered; // with Done, not InVelocity
    static constexpr bool abortable = kind != MoveKind::uncouple;

    VRD7_MEMBER_COPIES(MoveRec, VRD7_MOVE_INPUTS, VRD7_MOVE_STATE)
};

// The call of a move to a target that watches its axis and changes nothing: Execute has not risen anew, and the axis is
// still the instance's, on the network and not yet there. It does on the instance what the call through BasisMove does
// then, under the same lock, and answers false, with nothing done, for any other call. A moving axis' block makes this
// call in nearly every cycle, and copying the instance into a MoveRec and back was most of its cost: skipping that took
// nearly a fifth of an axis' whole cycle away. What it checks must follow Move::monitor() and the frame around it.
template <FbId id, typename Instance>
bool watchQuietly(Instance& fb)
{
    static_assert(MoveMembers<id>::toTarget, "a move to a target ends when the axis has arrived");
    if (fb.step != raw(MoveStep::monitor) || fb.restart || (fb.Execute && !fb.exec_mem) ||
        fb.int_ErrorID != Error::none || fb.Axis != fb.axis_latched)
        return false;
    const AxisView axis = AxisView::of(fb.axis_latched);
    if (!axis)
        return false;
    const LockGuard record{axis->lockMcObj};
    if (!record || !axis.isOwnedBy(id, fb.move_no) || axis.isIn(AxisState::errorStop) || axis.hasArrived() ||
        axis.hasDroppedMovement() || axis.isLost())
        return false;
    fb.exec_mem = fb.Execute;
    fb.Busy = true;
    fb.Done = fb.CommandAborted = fb.Error = fb.int_error = false;
    fb.ErrorID = Error::none;
    return true;
}

// Checks the inputs that make the command, and latches them in drive units. Answers what is wrong with them.
Error latchMoveInputs(MoveRec& move, AxisView axis, FbId id);

// Adds what the drive needs for the move, the start last. The speed and the ramps are taken from the inputs here.
void addMoveEntries(ListBuilder& list, MoveRec& move, AxisView axis, FbId id);

} // namespace vrd7::mc
