// The steps that the blocks share which couple a slave through its cam automat. In the order of a start: latch the
// axes, claim the slave, link it to the master, have the automat's state read, send the program, take the slave over
// when the drive has it, and watch. docs/writing-a-block.md shows how a block puts them together.
//
// Beyond what the frame and the link ask for, the instance has `move_no` and `deferred_error`, and its steps are
//     idle, claim, link = firstLinkStep, ..., ended, stop = firstStopStep, error = errorStep
// A block needs the members and steps only of the functions that it calls.
#pragma once

#include "mc_library/core/axis/axis_machine.h"
#include "mc_library/core/cyclic/setup.h"
#include "mc_library/core/motion/dynamics.h"
#include "mc_library/drive_services/network/master_link.h"
#include "mc_library/sync_motion/automat/automat_list.h"
#include "mc_library/sync_motion/coupling/master.h"
#include "mc_library/sync_motion/coupling/stop_coupling.h"

namespace vrd7::mc {

inline constexpr PairCheck samePair = PairCheck::sameMaster | PairCheck::sameSlave;
inline constexpr PairCheck readyToCouple = samePair | PairCheck::slaveControllerOn | PairCheck::slaveHomed;
inline constexpr PairCheck readyToLink = readyToCouple | PairCheck::masterInitialised | PairCheck::slaveInitialised;
inline constexpr PairCheck stillLinked = samePair | PairCheck::masterSendingPosition;

// Standstill, and the movements of a single axis from which the automat can take over.
constexpr bool mayCoupleFrom(AxisState state)
{
    using enum AxisState;
    return isAnyOf(state, standstill, discreteMotion, halting, discreteEventMove, continuousMotion, continuousEventMove,
                   torqueControl, cyclicSetValues);
}

// What follows from the answer to a list that starts or changes a coupling.
struct CouplingAnswer {
    PairCheck checks; // what must hold meanwhile
    AxisState state;  // of the slave when the list is done
    Error inErrorStop;
};

template <typename Record, typename Steps>
struct Coupling : Block<Record, Steps> {
    using Base = Block<Record, Steps>;
    using Base::Base, Base::fb, Base::id, Base::axis, Base::master, Base::endCall;
    using typename Base::Step, typename Base::Next;

    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    // For the frame. A slave that has only lost its master's drive is still coupled, so the steps halt it first.
    bool checkNWStatus() { return (haltsOnError_ && !axis.isLost()) || Base::checkNWStatus(); }

    MasterView followed() const { return {master, fb.master_par_id_latched}; }

    // The latest value of a read that setUpReads() has made.
    template <typename T>
    T received(u16 bufOff) const
    {
        return axis.channel().cyclic.template received<T>(bufOff);
    }
    u8 automatState() const { return received<u8>(fb.state_off); }

    // start() for a pair. A master parameter without a `Master` is one of the slave's own drive.
    bool startPair()
    {
        fb.deferred_error = Error::none;
        if (!this->start())
            return false;
        const bool onOwnDrive = fb.MasterParID != ParId::none && fb.Master == nullptr;
        if (!this->latchMaster(onOwnDrive ? fb.Slave : fb.Master))
            return false;
        fb.master_par_id_latched = fb.MasterParID;
        return this->require(
            CheckResult{axesLinkable(fb.master_latched, fb.axis_latched) ? Error::none : Error::invalidAxis});
    }

    // The new edge of an instance that watches its coupling.
    Next restart()
    {
        wasWatching_ = fb.Slave == fb.axis_latched && axis.isOwnedBy(id, fb.move_no);
        return Step::idle;
    }

    // The end of the idle step, for a block that can change its coupling on the fly. The instance that runs the
    // coupling has its link and its reads, and goes to `Step::reclaim`; any other makes them first. Both then choose
    // between a change and a new start.
    Next startOrChange(AxisState coupled)
    {
        if (!axis.isIn(coupled))
            return Step::claim;
        if (!runsSameCoupling(coupled))
            return this->fail(Error::movementNotAllowed);
        return wasWatching_ ? Step::reclaim : Step::claim;
    }

    // Once linked and claimed: whether that coupling is still there to be changed. A movement that another block has
    // claimed since may end it in the drive before the change arrives, so the change would find no coupling.
    bool canChange(AxisState coupled) const
    {
        return runsSameCoupling(coupled) && axis.claimFollowsOwner(fb.move_no) &&
               axis->coupling.aut_master_par_id == linkedParId(*this);
    }

    // `mayStart` is asked about the slave's state. The master's speed is noted for the shift blocks.
    template <typename MayStart>
    Next claim(MayStart mayStart, AxisState pending, f32 masterMaxSpeed, Step next,
               Error refusal = Error::movementNotAllowed)
    {
        fb.Busy = true;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        if (!mayStart(axis->state_word))
            return this->fail(refusal);
        // The number by which the instance owns the slave stays known through further claims of its own, such as
        // those of new edges while its first start still moves the slave.
        if constexpr (VRD7_HAS(fb, prev_move_no))
            if (!axis.isOwnedBy(id, fb.prev_move_no))
                fb.prev_move_no = fb.move_no;
        fb.move_no = axis.claimAhead(id, pending);
        axis->coupling.master_par_id = fb.master_par_id_latched;
        noteMasterSpeed(masterMaxSpeed);
        return next;
    }

    // Into the coupling's record, under lockMcObj.
    void noteMasterSpeed(f32 masterMaxSpeed)
    {
        const bool atLeastStanding = followed().isAxis() || masterMaxSpeed > standstillSpeed;
        axis->coupling.master_max_speed = atLeastStanding ? masterMaxSpeed : standstillSpeed;
    }

    // For all link steps.
    Next link(Step next)
    {
        fb.Busy = true;
        return this->require(readyToLink) ? linkMaster(*this, next, Step::ended) : waitInLink(*this);
    }

    Next setUpReads(std::initializer_list<CyclicReadItem> items, Step next, PairCheck checks = samePair)
    {
        fb.Busy = true;
        if (!this->require(checks))
            return endCall;
        const SetupResult setup = CyclicReadInit(*this, items, {.movement_list = true});
        return setup.outcome == SetupOutcome::aborted ? loseSlave() : afterSetup(*this, setup, next);
    }

    // These two steps put the master's present position into `master_value`; they also need `master_type`.
    Next askMasterValue(Step await, Step next)
    {
        if (followed().isAxis()) {
            fb.master_value = master.user().monitor.position;
            return next;
        }
        return afterRead(MasterValueRead::request(followed(), fb.master_list_ticket, fb.master_type, id), await);
    }

    Next awaitMasterValue(Step next)
    {
        fb.Busy = true;
        return afterRead(MasterValueRead::poll(followed(), fb.master_list_ticket, fb.master_type, fb.master_value),
                         next);
    }

    // The head of a step between the claim and the list's answer. If there is a result, the step returns it.
    std::optional<Next> obstacleToStart(Error inErrorStop = Error::syncMoveNotPossible,
                                        PairCheck checks = readyToCouple)
    {
        fb.Busy = true;
        if (!this->require(checks))
            return endCall;
        if (axis.isIn(AxisState::errorStop))
            return failInErrorStop(inErrorStop);
        if (!axis.mayStillSendFor(id, fb.move_no))
            return loseSlave();
        return std::nullopt;
    }

    // The same for a change on the fly, where the slave is coupled already.
    std::optional<Next> obstacleToChange(PairCheck checks = readyToCouple | stillLinked)
    {
        const Error error = checkCoupled(checks);
        return error != Error::none ? failAfterStop(error) : obstacleToStart();
    }

    // Sends a program or its change.
    Next send(AutomatList& list, ListOptions options, AxisState pending, Step await)
    {
        if (!list.sendAsOwner(id, options))
            return endCall;
        haltsOnError_ = true;
        axis->pending_state = pending;
        axis->coupling.master = fb.master_latched;
        return nextCall(await);
    }

    // Waits for an AutomatList and takes the slave over. The list cannot be called back, so a check that fails
    // meanwhile waits for it too, and then stops what it has started. `onFailure` names the error of a failed list,
    // or answers the step that follows it.
    template <typename OnFailure>
    Next awaitList(const CouplingAnswer& answer, OnFailure onFailure, Step next)
    {
        fb.Busy = true;
        deferFailedCheck(answer.checks);
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        switch (pollAutomatList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::refused: return hasDeferredError() ? this->fail(fb.deferred_error) : loseSlave();
        case ListOutcome::failed: leaveTorqueControlToCycle(axis); return afterFailedList(onFailure);
        case ListOutcome::done: break;
        }
        if (axis.confirm(id, fb.move_no, answer.state))
            axis->state_fix_pending = false;
        if (hasDeferredError())
            return nextCall(Step::stop);
        return axis.isIn(AxisState::errorStop) ? failInErrorStop(answer.inErrorStop) : nextCall(next);
    }

    // The usual `onFailure`. A slave that moves goes on with what it did before, or halts. One that was stopped since
    // the drive may have taken the start fails as one that moved.
    Error explainFailedStart()
    {
        if (axis.isMoving()) {
            leaveCouplingToCycle();
            return Error::invalidInput;
        }
        giveUpSlave();
        return wasHaltedUnanswered(axis) ? Error::invalidInput : Error::syncMoveNotPossible;
    }

    // The usual `onFailure` of a block that halts what the drive runs by itself after a start that it did not take:
    // the list's head may have changed that movement, and its block, which this claim has aborted, no longer watches
    // it. The block takes the slave for its stop step and shows the error once the slave stands. A slave at rest, one
    // that a command moves, and one that another block has claimed since are answered as explainFailedStart() has it.
    // Under lockMcObj.
    Next stopOrExplainFailedStart(AxisState coupled)
    {
        const bool movesByItself = axis.user().move.move_mode == MoveMode::byDrive;
        if (!movesByItself || !axis.isClaimedBy(id, fb.move_no) || !axis.confirm(id, fb.move_no, coupled))
            return this->fail(deferredErrorOr(explainFailedStart()));
        axis->state_fix_pending = false;
        return failAfterStop(deferredErrorOr(Error::invalidInput));
    }

    // A start that the drive did not take leaves another block's movement to that block, which sees its end itself;
    // another instance of this block is such another block. Without an owner, or with a coupling that may have ended,
    // the NC cycle turns the state into Standstill when the drive stands.
    void giveUpSlave()
    {
        const bool owns = ownsSlave();
        if (owns || leavesNothingRunning())
            endCoupling(axis);
        if (owns || (axis.isClaimedBy(id, fb.move_no) && axis->move_owner == FbId::none))
            axis->state_fix_pending = true;
        leaveCouplingToCycle();
    }

    // The list may have ended the automat's last run before the drive refused one of its entries. When the drive has
    // no movement and no block has claimed the slave since, a coupling that ran there is over, whoever owned it; unlike
    // a single axis' movement, whose block sees the end itself, its owner would go on showing it.
    bool leavesNothingRunning() const
    {
        return !axis.isMoving() && axis.isClaimedBy(id, fb.move_no) &&
               plcopenState(axis->state_word) == AxisState::synchronizedMotion;
    }

    // The same while the drive moves the slave: the list's head may have ended the run, which the drive then halts, or
    // the run goes on. Its state is left to the NC cycle, which gives it back once the drive stands; the instance that
    // ran it may be this one, which no longer watches it. Under lockMcObj.
    void leaveCouplingToCycle() const
    {
        if (axis.isClaimedBy(id, fb.move_no) && plcopenState(axis->state_word) == AxisState::synchronizedMotion)
            axis->state_fix_pending = true;
    }

    // By the number of this instance's movement, or of its coupling before a change on the fly.
    bool ownsSlave() const
    {
        if constexpr (VRD7_HAS(fb, prev_move_no))
            if (axis.isOwnedBy(id, fb.prev_move_no))
                return true;
        return axis.isOwnedBy(id, fb.move_no);
    }

    // The head of a step in which the block owns the slave. If there is a result, the step returns it. With
    // `movesUntilHalted`, the slave's drive is meant to be moving under the block until the block ends it, as an
    // automat whose program has no end of its own does also while its master stands: a drive found at rest has
    // dropped the movement with its stop after a fault.
    std::optional<Next> endOfOwnership(bool movesUntilHalted = false)
    {
        fb.Busy = true;
        if (!axis.isOwnedBy(id, fb.move_no))
            return loseSlave();
        if (axis.isIn(AxisState::errorStop) || (movesUntilHalted && enterErrorStopIfDropped(axis, id, fb.move_no)))
            return failInErrorStop(Error::syncMoveNotPossible);
        return std::nullopt;
    }

    // The same while the automat runs, where it also takes the inputs and the master's position to hold, and whatever
    // else the block's `checks` name.
    std::optional<Next> endOfCoupling(PairCheck checks = stillLinked, bool movesUntilHalted = false)
    {
        const Error error = checkCoupled(checks);
        return error != Error::none ? failAfterStop(error) : endOfOwnership(movesUntilHalted);
    }

    // For the steps that answer an error with the deferred stop.
    Error checkCoupled(PairCheck checks)
    {
        haltsOnError_ = true;
        return master.isLost() && !axis.isLost() ? Error::communicationLost : this->check(checks).error;
    }

    // For the steps that go on to their end whatever fails meanwhile, such as those of a stop: the first error found
    // is the one shown at the end.
    void deferFailedCheck(PairCheck checks) { fb.deferred_error = deferredErrorOr(checkCoupled(checks)); }

    Next failAfterStop(Error error)
    {
        fb.deferred_error = error;
        return Step::stop;
    }

    // For the steps of a deferred stop that the block makes itself: a master that is lost meanwhile fails it only once
    // the slave has stopped.
    void stopsFirst() { haltsOnError_ = true; }

    bool hasDeferredError() const { return fb.deferred_error != Error::none; }
    Error deferredErrorOr(Error error) const { return hasDeferredError() ? fb.deferred_error : error; }

    // For all stop steps. A new edge waits for their end, or the slave would run on.
    Next stop()
    {
        fb.Busy = haltsOnError_ = true;
        const StopAnswer answer = StopCoupling({axis, StopStep{fb.step}, fb.list_ticket, fb.move_no}, id);
        switch (answer.result) {
        case StopResult::busy: return nextCall(StopSteps::in<Step>(answer.next));
        case StopResult::failed: return this->fail(Error::listTransferFailed);
        case StopResult::stopped: break;
        }
        return this->fail(fb.deferred_error);
    }

    Next loseSlave() { return this->abort(Step::ended, axis->move_owner2); }

    // The axis of a lost drive is in ErrorStop too, but that is not the reason to give.
    Next failInErrorStop(Error error)
    {
        if (axis.isOwnedBy(id, fb.move_no))
            axis.disown();
        return axis.isLost() ? this->failQuietly(Error::communicationLost) : this->fail(error);
    }

    // The error step of a block with Execute.
    Next holdErrorUntilEdge() const { return this->newEdge() ? Next{Step::idle} : this->holdError(); }

private:
    bool runsSameCoupling(AxisState coupled) const
    {
        return axis.isIn(coupled) && axis->move_owner == id && axis.isMoving() &&
               axis->coupling.master == fb.master_latched && axis->coupling.master_par_id == fb.master_par_id_latched;
    }

    Next afterRead(MasterValueRead::Outcome outcome, Step next)
    {
        if (outcome == MasterValueRead::failed)
            return this->fail(Error::invalidInput);
        return outcome == MasterValueRead::done ? Next{next} : endCall;
    }

    template <typename OnFailure>
    Next afterFailedList(OnFailure onFailure)
    {
        if constexpr (std::is_same_v<decltype(onFailure()), Next>)
            return onFailure();
        else
            return this->fail(deferredErrorOr(onFailure()));
    }

    // Within one call.
    bool wasWatching_ = false;
    bool haltsOnError_ = false;
};

} // namespace vrd7::mc
