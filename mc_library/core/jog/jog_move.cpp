/*
 * Runs a jog from a held input to standstill, as one step machine for the velocity, limit and
 * target variants, which the id tells apart. begin() latches the limits or the target, sendStart()
 * sends the movement, and followInputs() watches it until the input is released or changed; a
 * change leads to a new start without a halt between. move_no ties the movement to this instance,
 * and the block gives up once the axis belongs to another. The steps work on internal flags, which
 * afterSteps() copies to the outputs.
 */
#include "mc_library/core/jog/jog_move.h"

#include "mc_library/core/axis/axis_machine.h"
#include "mc_library/core/motion/dynamics.h"
#include "mc_library/core/motion/target.h"
#include "mc_library/core/runtime/block.h"

namespace vrd7::mc {
namespace {

using enum AxisState;

// stopping is left out on purpose of the callers: awaitJogInput() waits through it as long as no
// jog input is held, and sendStart() aborts on it.
bool barsJogging(AxisState state)
{
    return isAnyOf(plcopenState(state), notInitialised, disabled, homing, errorStop) || state == velocityControl;
}

enum class JogStep : u8 {
    idle,
    ready,
    start,
    awaitStart,
    askTarget,
    awaitTarget,
    jogging,
    halt,
    awaitHalt,
    repeatHalt,
    awaitStandstill,
    aborted,
    error = errorStep
};

struct Jog : Block<JogRec, JogStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::beforeSteps;

    Next run(Step step)
    {
        // A start or a halt is seen through first: the state must tell what the axis does, and no halt may be dropped.
        if (isAnyOf(step, Step::ready, Step::start, Step::jogging, Step::awaitStandstill) && !require(Check::sameAxis))
            return leaveStateToCycle(step);
        switch (step) {
        case Step::idle: return begin();
        case Step::ready: return awaitJogInput();
        case Step::start: return sendStart();
        case Step::awaitStart: return awaitStart();
        case Step::askTarget: return requestDriveTarget(axis, id) ? Step::awaitTarget : endCall;
        case Step::awaitTarget: return awaitTarget();
        case Step::jogging: return followInputs();
        case Step::halt: return sendHalt();
        case Step::awaitHalt: return awaitHalt();
        case Step::repeatHalt: return repeatHalt();
        case Step::awaitStandstill: return awaitStandstill();
        case Step::aborted: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

    void afterSteps()
    {
        // An error or an abort drops all outputs of the jog in the same call, whichever step it
        // came from.
        if (fb.step == errorStep || fb.int_aborted)
            clearFlags();
        fb.Active = fb.ActiveFlag;
        fb.Busy = fb.BusyFlag;
        fb.Jogging = fb.JoggingFlag;
        fb.LimitReached = fb.LimitReachedFlag;
        fb.MovingToTarget = fb.MovingToTargetFlag;
        fb.TargetReached = fb.TargetReachedFlag;
    }

private:
    // Runs on every call in idle, so nothing of an earlier jog, such as a pending error, reaches
    // the next one. Busy is set before awaitInit(), and therefore shows while the block waits for
    // the initialisation.
    Next begin()
    {
        clearFlags();
        fb.MoveActive = false;
        fb.PendingErrorID = Error::none;
        if (!fb.Enable || !start())
            return endCall;
        fb.BusyFlag = true;
        if (!awaitInit())
            return endCall;
        const Error error = hasLimits() ? latchLimits() : id == FbId::qvJogTargetPosition ? latchTarget() : Error::none;
        return error == Error::none ? accept(Step::ready) : fail(error);
    }

    // Limits must differ and be in ascending order. They count from the start of the period in
    // which the axis is now, and StartPeriodBase keeps that point, so they stay put when the axis
    // crosses into other periods.
    Error latchLimits()
    {
        const std::optional<i32> first = axis->modulo.toDrive(fb.FirstPosition);
        const std::optional<i32> last = axis->modulo.toDrive(fb.LastPosition);
        if (!first || !last || fb.FirstPosition >= fb.LastPosition)
            return Error::invalidInput;
        fb.DriveFirst = *first;
        fb.DriveLast = *last;
        fb.StartPeriodBase = periodBase();
        return Error::none;
    }

    Error latchTarget()
    {
        if (!axis->modulo.isPeriodic())
            return Error::noPeriod;
        const std::optional<i32> target = axis->modulo.toDrive(fb.TargetPosition);
        if (!target)
            return Error::invalidInput;
        fb.DriveTarget = *target;
        // The cast covers negative targets as well: -1 becomes 4294967295 and fails against a
        // period of 3600. A target equal to the period passes.
        return static_cast<u32>(*target) <= axis->modulo.period ? Error::none : Error::targetOutsidePeriod;
    }

    Next awaitJogInput()
    {
        if (!fb.Enable)
            return Step::idle;
        if (barsJogging(axis->state_word))
            return fail(Error::wrongState);
        // Active shows readiness before any jog. While another command stops the axis it is off,
        // and a jog input held then is an error.
        fb.ActiveFlag = !axis.isIn(stopping);
        if (!isJogWanted())
            return endCall;
        return axis.isIn(stopping) ? fail(Error::movementNotAllowed) : Step::start;
    }

    void latchCommand()
    {
        fb.LatchedJogPositive = fb.JogPositive;
        fb.LatchedJogNegative = fb.JogNegative;
        fb.LatchedGoToTarget = fb.GoToTarget;
        fb.LatchedVelocity = fb.Velocity;
        fb.LatchedAcceleration = fb.Acceleration;
        fb.LatchedDeceleration = fb.Deceleration;
    }

    // The limits and TargetPosition are not compared, since they are read only in begin(). New
    // values for them count once the block has been through idle again.
    bool hasCommandChanged() const
    {
        return fb.JogPositive != fb.LatchedJogPositive || fb.JogNegative != fb.LatchedJogNegative ||
               fb.GoToTarget != fb.LatchedGoToTarget || fb.Velocity != fb.LatchedVelocity ||
               fb.Acceleration != fb.LatchedAcceleration || fb.Deceleration != fb.LatchedDeceleration;
    }

    // Any jog input that is held then counts as a new command.
    void forgetCommand() { fb.LatchedJogPositive = fb.LatchedJogNegative = false; }

    Next sendStart()
    {
        // A start that has had to wait for the list must not outlive its button, so it goes by the inputs as they are
        // now.
        if (!isJogWanted())
            return fb.MoveActive ? Step::jogging : Step::ready;
        // Latched before the checks, because isBeyondLimit(), isPositioning() and motionState() go
        // by the latched inputs. A call that ends early latches again next time.
        latchCommand();
        if (!require(readyToMove))
            return endCall;
        if (axis.isIn(errorStop))
            return failInErrorStop();
        if (axis.isIn(stopping, disabled, homing))
            return abort(Step::aborted);
        // A first start fails at once, but a running jog that changes direction is halted before
        // the error shows.
        if (hasLimits() && isBeyondLimit())
            return failAtRest(Error::invalidInput);

        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        if (barsJogging(axis->state_word))
            return fail(Error::movementNotAllowed);
        addStartEntries(list);
        if (!list.send(id, {.movement = true}))
            return endCall;
        // Claimed only when the list has been sent. The number is what takeOver() confirms and
        // what followInputs() and mayHalt() later compare.
        fb.move_no = axis.claim(id, motionState());
        return nextCall(Step::awaitStart);
    }

    // Only the limit ahead counts, so an axis outside the limits can jog back. With limits 100 and
    // 5000 and a position of 5200, positive is refused and negative is allowed. Standing exactly
    // on a limit is not beyond it.
    bool isBeyondLimit() const
    {
        const i32 position = wrappingSub(axis.user().monitor.position, fb.StartPeriodBase);
        return fb.LatchedJogPositive ? position > fb.DriveLast : position < fb.DriveFirst;
    }

    void addStartEntries(ListBuilder& list)
    {
        fb.DriveVelocity = axis->modulo.rateToDrive(fb.Velocity);
        fb.DriveAcceleration = axis->modulo.rateToDrive(fb.Acceleration);
        fb.DriveDeceleration = axis->modulo.rateToDrive(fb.Deceleration);
        const AxisDynamics dynamics = dynamicsFor(axis, fb.DriveVelocity, fb.DriveAcceleration, fb.DriveDeceleration);
        addEventStartOff(list, axis);
        addDynamics(list, axis, dynamics);
        if (axis.isIn(torqueControl))
            addTorqueControlStop(list, axis, fb.DriveDeceleration);

        // Exactly one jog input is held here, as isJogWanted() requires, so without the positive
        // one it is the negative one.
        if (isPositioning())
            addPositioningStart(list);
        else if (fb.LatchedJogPositive)
            list.add(axis.parIds().startPositive, dynamics.speed_pos);
        else
            list.add(axis.parIds().startNegative, dynamics.speed_neg);
    }

    // The drive counts a target from the start of the period in which the axis is.
    void addPositioningStart(ListBuilder& list)
    {
        // Kept so that awaitTarget() can tell whether the axis has changed its period since.
        fb.SentPeriodBase = periodBase();
        if (hasLimits()) {
            fb.DirectionCode = MoveDirection::beyondPeriod;
            // A limit may lie several periods away. With a period of 3600, StartPeriodBase 7200
            // and a last limit of 5000, the limit is at 12200; sent from the period that starts at
            // 10800, it becomes 1400. Without a period both bases are 0 and the limit is sent as
            // it is.
            fb.ListTarget = wrappingSub(limitAhead(), fb.SentPeriodBase);
        } else {
            fb.DirectionCode = fb.LatchedJogPositive ? MoveDirection::positive : MoveDirection::negative;
            fb.ListTarget = fb.DriveTarget;
        }
        const bool periodic = axis->modulo.isPeriodic();
        if (periodic)
            list.addChanged(axis.parIds().periodDirection, raw(fb.DirectionCode), axis->shadows.period_direction);
        list.add(periodic ? axis.parIds().startInPeriod : axis.parIds().startAbsolute, fb.ListTarget);
    }

    Next awaitStart()
    {
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        // The list is not let go of here when it is done: takeOver() does that, or awaitTarget()
        // after it has used the drive's answer.
        switch (listOutcome(axis)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::refused: return abort(Step::aborted);
        case ListOutcome::failed: leaveTorqueControlToCycle(axis); return failAtRest(Error::invalidInput);
        case ListOutcome::done: break;
        }
        return takeOver();
    }

    Next takeOver()
    {
        axis.confirm(id, fb.move_no, motionState());
        fb.MoveActive = fb.JoggingFlag = true;
        fb.MovingToTargetFlag = fb.LatchedGoToTarget;
        fb.LimitReachedFlag = fb.TargetReachedFlag = false;
        // With a period, the target as the drive counts it has to be read back. Without one,
        // ListTarget is already that position.
        if (isPositioning() && axis->modulo.isPeriodic())
            return Step::askTarget;
        if (isPositioning())
            noteTarget(axis, 0, fb.ListTarget);
        else
            axis->plcopen.commanded_velocity = axis->modulo.toUser(fb.DriveVelocity);
        releaseParList(axis, fb.list_ticket);
        return Step::jogging;
    }

    Next awaitTarget()
    {
        switch (parameterAnswer(axis)) {
        case Answer::pending: return endCall;
        case Answer::failed: return failAtRest(Error::driveError);
        case Answer::done: break;
        }
        // If a limit at 12200 was sent as 5000 from base 7200, but the axis had entered the period
        // at 10800, the drive aims at 15800. The forgotten command then looks changed to
        // followInputs(), and a held input sends the limit again from the new base.
        const i32 target = noteDriveTarget(axis, fb.ListTarget);
        releaseParList(axis, fb.list_ticket);
        // If the axis entered another period while the start was under way, the drive aims a whole period off.
        if (hasLimits() && target != limitAhead() && periodBase() != fb.SentPeriodBase)
            forgetCommand();
        return Step::jogging;
    }

    // The axis state and the ownership come before the inputs, so that a released input cannot
    // halt a movement that belongs to another command.
    Next followInputs()
    {
        if (axis.isIn(errorStop))
            return fail(Error::driveError);
        if (!axis.isOwnedBy(id, fb.move_no))
            return abort(Step::aborted);
        if (runsUnhalted() && enterErrorStopIfDropped(axis))
            return fail(Error::driveError);
        fb.ActiveFlag = fb.Enable;
        if (!fb.Enable)
            return Step::halt;
        if (isPositioning() && axis.hasArrived())
            arrive();
        if (!fb.GoToTarget)
            fb.MovingToTargetFlag = fb.TargetReachedFlag = false;
        // An input still held after the arrival keeps the block here, with LimitReached or
        // TargetReached on, until it is released or changed.
        if (isJogWanted())
            return hasCommandChanged() ? Step::start : endCall;
        // A positioning that has come to rest needs no halt. A velocity jog has no end of its own
        // and is always halted.
        return isPositioning() && !axis.isMoving() ? endJog() : Step::halt;
    }

    void arrive()
    {
        comeToRest();
        (hasLimits() ? fb.LimitReachedFlag : fb.TargetReachedFlag) = true;
    }

    void comeToRest()
    {
        fb.JoggingFlag = fb.MovingToTargetFlag = false;
        // Only the states of a jog are turned into standstill; one that another command has set,
        // such as stopping, is left alone.
        if (axis.isIn(discreteMotion, continuousMotion))
            axis.enter(standstill);
    }

    Next endJog()
    {
        comeToRest();
        fb.MoveActive = fb.LimitReachedFlag = fb.TargetReachedFlag = false;
        // An error that had to wait for the halt is reported here, when the axis is at rest.
        return fb.PendingErrorID != Error::none ? fail(fb.PendingErrorID) : Step::ready;
    }

    Next sendHalt()
    {
        forgetCommand();
        if (axis.isIn(errorStop))
            return failInErrorStop();
        if (!mayHalt())
            return abort(Step::aborted);
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        // Takes the input as it is now and not the latched one, so a new Deceleration already
        // applies to this halt.
        fb.DriveDeceleration = axis->modulo.rateToDrive(fb.Deceleration);
        CopyDecelLimit(axis, fb.DriveDeceleration);
        list.add(axis.parIds().halt, fb.DriveDeceleration);
        return list.send(id, {.movement = true}) ? nextCall(Step::awaitHalt) : endCall;
    }

    Next awaitHalt()
    {
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::refused: return abort(Step::aborted);
        case ListOutcome::done: return Step::awaitStandstill;
        case ListOutcome::failed: break;
        }
        // The first error is kept: if the halt follows a failed start, its own failure must not
        // hide the cause.
        if (fb.PendingErrorID == Error::none)
            fb.PendingErrorID = Error::driveError;
        return nextCall(Step::repeatHalt);
    }

    // Nothing else would end the jog. Whether the axis still moves shows when the manager has let go of the list.
    Next repeatHalt() const
    {
        if (axis.user().move.move_mode == MoveMode::list)
            return endCall;
        return axis.isMoving() ? Step::halt : Step::awaitStandstill;
    }

    Next awaitStandstill()
    {
        if (axis.isIn(errorStop))
            return fail(Error::driveError);
        if (!mayHalt())
            return abort(Step::aborted);
        // An input held again while the axis slows down goes back to jogging. sendHalt() has
        // forgotten the command, so this counts as a change and starts anew without waiting for
        // standstill. A pending error rules it out.
        if (isJogWanted() && fb.PendingErrorID == Error::none)
            return Step::jogging;
        if (axis.isMoving())
            return endCall;
        axis->plcopen.commanded_position = axis->modulo.pos_units;
        return endJog();
    }

    // Fails at once, or when the running jog has been halted.
    Next failAtRest(Error error)
    {
        // Without a running movement there is nothing to halt. Otherwise the list is released
        // first, because sendHalt() needs it, and the error waits in PendingErrorID until
        // endJog().
        if (!fb.MoveActive)
            return fail(error);
        releaseParList(axis, fb.list_ticket);
        fb.PendingErrorID = error;
        return Step::halt;
    }

    Next failInErrorStop()
    {
        return fail(hasLimits() ? Error::discreteMoveNotPossible : Error::continuousMoveNotPossible);
    }

    // The jog runs on without its block, so somebody else must turn the state into Standstill at its end.
    Next leaveStateToCycle(Step step) const
    {
        // The step is left as it is, so the block goes on from there when the check passes again.
        // An axis that this block may not halt is not touched.
        if (!fb.MoveActive || !mayHalt())
            return endCall;
        if (step == Step::awaitStandstill && axis.isIn(continuousMotion))
            axis.enter(halting);
        axis->state_fix_pending = true;
        return endCall;
    }

    void clearFlags()
    {
        fb.ActiveFlag = fb.BusyFlag = fb.JoggingFlag = false;
        fb.LimitReachedFlag = fb.MovingToTargetFlag = fb.TargetReachedFlag = false;
    }

    // After a new start that the drive has refused, the block's number is only that of the last claim.
    bool mayHalt() const { return axis->move_owner == id && isAnyOf(fb.move_no, axis->abort_cnt, axis->abort_cnt2); }

    // Both inputs held together count as none, so pressing the second one during a jog halts it.
    bool isJogWanted() const { return fb.Enable && fb.JogPositive != fb.JogNegative; }
    // A halt forgets the command, so that a jog input held again starts anew.
    bool runsUnhalted() const { return fb.LatchedJogPositive != fb.LatchedJogNegative; }
    bool hasLimits() const { return id == FbId::qvJogLimitPosition; }
    // Goes by the latched GoToTarget, so the kind of the running movement does not change before a
    // new start latches the input.
    bool isPositioning() const { return hasLimits() || fb.LatchedGoToTarget; }
    AxisState motionState() const { return isPositioning() ? discreteMotion : continuousMotion; }

    // These two are positions as the drive counts them, without regard to the period.
    i32 periodBase() const { return axis->modulo.isPeriodic() ? axis->modulo.period_offset : 0; }
    // The direction of the latched command picks the limit, so this holds only between
    // latchCommand() and forgetCommand().
    i32 limitAhead() const
    {
        return wrappingAdd(fb.StartPeriodBase, fb.LatchedJogPositive ? fb.DriveLast : fb.DriveFirst);
    }
};

} // namespace

// callJog() builds the record for one call only. Whatever a step needs in a later call must be
// among the members that JogMembers copies in and out.
void JogMove(JogRec& jog, FbId id)
{
    callBlock<Jog>(jog, id);
}

} // namespace vrd7::mc
