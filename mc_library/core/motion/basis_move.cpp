#include "mc_library/core/motion/basis_move.h"

#include "mc_library/core/axis/axis_machine.h"
#include "mc_library/core/motion/dynamics.h"
#include "mc_library/core/motion/target.h"
#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/nc_action.h"

namespace vrd7::mc {
namespace {

using enum AxisState;

// A speed counts as reached within four steps of single precision, and always within half a drive unit a second.
constexpr f32 relativeSpeedTolerance = 4.76e-7F;
constexpr f32 leastSpeedTolerance = 0.5F;

bool mayStartIn(AxisState state, FbId id)
{
    switch (id) {
    case FbId::gearOut: return state == geared;
    case FbId::camOut: return state == cammed;
    case FbId::halt:
        return isAnyOf(state, standstill, discreteMotion, halting, discreteEventMove, continuousMotion,
                       continuousEventMove, torqueControl, geared, cammed, camAutomat, cyclicSetValues, otherMotion);
    default:
        return !isAnyOf(plcopenState(state), notInitialised, disabled, homing, errorStop, stopping) &&
               state != velocityControl;
    }
}

struct Move : Block<MoveRec, MoveStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    bool restartsUnsent = false; // in this call, a new edge has replaced a command that had not gone out

    void beforeSteps() { fb.restart = fb.restart || newEdge(); }

    // A new command replaces the running one at once, unless that waits for an answer of the drive.
    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute || fb.restart ? begin() : endCall;
        case Step::send: return fb.restart ? restartUnsent() : send();
        case Step::awaitList: return awaitList();
        case Step::askTarget: return askTarget();
        case Step::awaitTarget: return awaitTarget();
        case Step::haltBeforeError: return haltBeforeError();
        case Step::awaitHaltBeforeError: return awaitHaltBeforeError();
        case Step::monitor: return fb.restart ? Step::idle : monitor();
        case Step::inVelocity: return fb.restart ? Step::idle : holdVelocity();
        case Step::ended: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

    void afterSteps()
    {
        fb.int_in_velocity = fb.InVelocity;
        // An edge that met a failure or an abort must not start a move later, when Execute falls.
        if (fb.step == errorStep || fb.CommandAborted)
            fb.restart = false;
        if (fb.step == errorStep)
            leaveStateToCycle();
    }

private:
    Next begin()
    {
        fb.restart = false;
        if (fb.Axis != fb.axis_latched)
            leaveStateToCycle();
        if (!start())
            return endCall;
        if (!mayStartIn(axis->state_word, id))
            return fail(Error::movementNotAllowed);
        const Error error = latchMoveInputs(fb, axis, id);
        if (error != Error::none)
            return fail(error);
        // Until the claim, the number of the command is the mark of its edge.
        if (!restartsUnsent)
            fb.prev_move_no = fb.move_no;
        fb.move_no = axis.commandMark();
        return Step::send;
    }

    // The command that has not gone out yet gives way to the new one, whose edge is the mark from now on.
    Next restartUnsent()
    {
        restartsUnsent = true;
        return Step::idle;
    }

    Next send()
    {
        fb.Busy = true;
        if (!require(readyToMove))
            return endCall;
        if (axis.isIn(disabled, homing, stopping) || axis.isStoppedSince(fb.move_no))
            return loseAxis();
        if (axis.isIn(errorStop))
            return failInErrorStop();

        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        addMoveEntries(list, fb, axis, id);
        if (!list.send(id, {.movement = true}))
            return endCall;
        fb.move_no = axis.claim(id, motionState());
        return nextCall(Step::awaitList);
    }

    // A changed Axis is noticed only afterwards: the drive starts the move all the same, and the state must show it.
    Next awaitList()
    {
        fb.Busy = true;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        switch (listOutcome(axis)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::refused: return loseAxis();
        case ListOutcome::failed:
            leaveTorqueControlToCycle(axis);
            // The drive refuses to halt an axis that stands, which is no failure; but in an event move its start may
            // still be armed, to start a move after the halt's Done, and the block that armed it goes on watching.
            if (kind() != MoveKind::halt || axis.isIn(discreteEventMove, continuousEventMove))
                return fail(Error::invalidInput);
            break;
        case ListOutcome::done: break;
        }
        return takeOver();
    }

    // The drive has the whole list, so the movement is ours.
    Next takeOver()
    {
        noteCommand();
        if (axis.confirm(id, fb.move_no, motionState()) && motionState() == continuousMotion)
            axis->state_fix_pending = false;
        if (axis.isIn(errorStop))
            return failInErrorStop();
        if (kind() == MoveKind::absolute && axis->modulo.isPeriodic())
            return Step::askTarget;
        releaseParList(axis, fb.list_ticket);
        return Step::monitor;
    }

    void noteCommand() const
    {
        f32 speed = kind() == MoveKind::halt ? 0.0F : fb.vel_drv;
        if (kind() == MoveKind::additive)
            noteTarget(axis, fb.tgt_offset, fb.tgt_in_period);
        if (kind() == MoveKind::absolute && !axis->modulo.isPeriodic())
            noteTarget(axis, fb.tgt_offset, fb.target_drv);
        if (kind() == MoveKind::velocity) {
            // The start has also set the drive's speed for its direction.
            (isBackward() ? axis->basis_move_par.speed_neg : axis->basis_move_par.speed_pos) = speed;
            speed = isBackward() ? -speed : speed;
        }
        axis->plcopen.commanded_velocity = axis->modulo.toUser(speed);
    }

    Next askTarget()
    {
        fb.Busy = true;
        return requestDriveTarget(axis, id) ? Step::awaitTarget : endCall;
    }

    Next awaitTarget()
    {
        fb.Busy = true;
        switch (parameterAnswer(axis)) {
        case Answer::pending: return endCall;
        case Answer::failed: return Step::haltBeforeError;
        case Answer::done: break;
        }
        noteDriveTarget(axis, fb.target_drv);
        releaseParList(axis, fb.list_ticket);
        return Step::monitor;
    }

    // The drive has started the move, whose target the block could not learn: it stops the move before it fails.
    Next haltBeforeError()
    {
        fb.Busy = true;
        f32 deceleration = fb.dec_drv;
        CopyDecelLimit(axis, deceleration);
        const LockGuard record{axis->lockMcObj};
        if (!record || !submitStopWithDeceleration(axis, id, deceleration))
            return endCall;
        return nextCall(Step::awaitHaltBeforeError);
    }

    Next awaitHaltBeforeError()
    {
        fb.Busy = true;
        if (axis.isMoving())
            return wasStopRefused(axis) ? Step::haltBeforeError : endCall;
        return fail(Error::driveError);
    }

    // The calls of a move to a target that change nothing take watchQuietly() instead.
    Next monitor()
    {
        fb.Busy = true;
        const LockGuard record{axis->lockMcObj};
        if (!require(Check::sameAxis) || !record)
            return endCall;
        if (!axis.isOwnedBy(id, fb.move_no))
            return loseAxis();
        if (axis.isIn(errorStop) || (endsOnlyWhenStopped() && enterErrorStopIfDropped(axis)))
            return failInErrorStop();

        if (id == FbId::moveVelocity) {
            fb.InVelocity = hasReachedSpeed();
            return fb.InVelocity ? nextCall(Step::inVelocity) : endCall;
        }
        if (kind() == MoveKind::uncouple)
            return conclude();
        if (kind() == MoveKind::halt)
            return axis.isMoving() ? endCall : halted();
        return axis.hasArrived() ? arrived() : endCall;
    }

    Next holdVelocity()
    {
        fb.Busy = true;
        if (!axis.isOwnedBy(id, fb.move_no))
            return loseAxis();
        if (axis.isIn(errorStop) || enterErrorStopIfDropped(axis))
            return failInErrorStop();
        fb.InVelocity = fb.Execute;
        return endCall;
    }

    Next halted()
    {
        if (axis.isIn(halting))
            axis.enter(axis.restState());
        axis->plcopen.commanded_position = axis->modulo.pos_units;
        return conclude();
    }

    Next arrived()
    {
        if (axis.isIn(discreteMotion, discreteEventMove, continuousMotion, continuousEventMove))
            axis.enter(standstill);
        axis->plcopen.commanded_velocity = 0.0F;
        return conclude();
    }

    Next conclude()
    {
        axis.disown();
        return finish(Step::ended);
    }

    // A halt, or an end of a coupling, stands as the drive drops it: only a movement of its own shows a fault thus.
    bool endsOnlyWhenStopped() const { return !isAnyOf(kind(), MoveKind::halt, MoveKind::uncouple); }

    // The blocks that end a coupling have no CommandAborted.
    Next loseAxis() { return kind() == MoveKind::uncouple ? fail(Error::abortedByOtherBlock) : abort(Step::ended); }

    // The axis of a lost drive is in ErrorStop too, but that is not the reason to give.
    Next failInErrorStop()
    {
        if (axis.isOwnedBy(id, fb.move_no))
            axis.disown();
        if (axis.isLost())
            return failQuietly(Error::communicationLost);
        return fail(motionState() == continuousMotion ? Error::continuousMoveNotPossible
                                                      : Error::discreteMoveNotPossible);
    }

    // If the instance's movement runs on without it, somebody else must turn the state into Standstill at its end.
    void leaveStateToCycle() const
    {
        if (axis && (axis.isOwnedBy(id, fb.move_no) || axis.isOwnedBy(id, fb.prev_move_no)))
            axis->state_fix_pending = true;
    }

    bool hasReachedSpeed() const
    {
        const f32 relative = fb.vel_drv * relativeSpeedTolerance;
        const f32 tolerance = relative > leastSpeedTolerance ? relative : leastSpeedTolerance;
        const f32 speed = isBackward() ? -axis.user().monitor.speed : axis.user().monitor.speed;
        return speed >= fb.vel_drv - tolerance && speed <= fb.vel_drv + tolerance;
    }

    MoveKind kind() const { return moveKindOf(id); }
    bool isBackward() const { return fb.dir_latched == MoveDirection::negative; }

    AxisState motionState() const
    {
        if (kind() == MoveKind::halt)
            return halting;
        return isAnyOf(kind(), MoveKind::absolute, MoveKind::additive) ? discreteMotion : continuousMotion;
    }
};

} // namespace

void BasisMove(MoveRec& move, FbId id)
{
    callBlock<Move>(move, id);
}

} // namespace vrd7::mc
