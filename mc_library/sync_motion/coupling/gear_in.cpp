/*
 * Gears a slave to the speed of a master, whatever their positions. The inputs are converted once
 * in begin() and kept in the block, where the later steps find them. After claiming and linking,
 * the slave gets either a whole new automat or, if one is already running that can be changed,
 * only new factors and limits. Both ways meet again in awaitList, then wait for the engaged state
 * and stay in inGear to watch the coupling.
 */
#include "mc_library/core/motion/dynamics.h"
#include "mc_library/sync_motion/coupling/gear.h"
#include "shared/actions.h"

namespace vrd7::mc {
namespace {

enum class GearInStep : u8 {
    idle,
    claim,
    link = firstLinkStep,
    setUpReads = lastLinkStep + 1,
    choose,
    program,
    reclaim,
    change,
    awaitList,
    awaitRatio,
    inGear,
    ended,
    stop = firstStopStep,
    error = errorStep
};

struct GearIn : Gear<MC_GearIn_typ, GearInStep> {
    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute ? begin() : endCall;
        case Step::claim: return newEdge() ? Step::idle : claimSlave(Step::link);
        case Step::setUpReads: return readAutomatState(Step::choose);
        case Step::choose: return canChange(AxisState::geared) ? Step::change : Step::program;
        // Nothing has been sent yet, so a new edge can still go back to idle and take the inputs
        // afresh.
        case Step::program: return newEdge() ? Step::idle : program();
        case Step::reclaim: return claimSlave(Step::choose);
        case Step::change: return newEdge() ? Step::idle : change();
        case Step::awaitList: return awaitAnswer();
        case Step::awaitRatio: return awaitRatio();
        case Step::inGear: return holdGear();
        case Step::ended: return holdResult();
        case Step::error: return holdErrorUntilEdge();
        default: return isLinkStep(step) ? link(Step::setUpReads) : stop();
        }
    }

    void afterSteps() { fb.int_in_gear = fb.InGear; }

private:
    Next begin()
    {
        if (!startPair() || !require(CheckResult{latchRatio()}))
            return endCall;
        fb.acc_drv = dynamicsFor(axis, 0.0F, axis->modulo.rateToDrive(fb.Acceleration), 0.0F).accel_pos;
        fb.dec_drv = axis->modulo.rateToDrive(fb.Deceleration);
        CopyDecelLimit(axis, fb.dec_drv);
        return startOrChange(AxisState::geared);
    }

    Next claimSlave(Step next)
    {
        // A slave that is already geared is accepted too; without that, the way through change()
        // could not be reached from a claim.
        const auto mayStart = [](AxisState state) { return mayCoupleFrom(state) || state == AxisState::geared; };
        return claim(mayStart, AxisState::geared, fb.master_max_speed, next);
    }

    Next program()
    {
        if (const auto obstacle = obstacleToStart())
            return *obstacle;
        AutomatList list{axis, fb.list_ticket};
        if (!list || !list.beginProgram(id, gearAutomat))
            return endCall;
        list.follow(linkedParId(*this));
        // With master or slave running forward the automat starts in the entering state, so that
        // the slave is brought to speed first. Otherwise it starts in the waiting state.
        const bool flying = eitherRunsForward();
        list.common({maxMasterSpeed(), aut::startDistance(flying ? -1 : 0),
                     aut::startState(flying ? gearEntering : gearWaiting)});
        addStates(list);
        // The reset comes before the signal is set and before the start, so that a signal left
        // from an earlier gear cannot trigger a transition. isAxis() is asked first because
        // stands() reads the monitor of an axis. With both at rest there is no speed to make up
        // for, and the waiting state goes straight to engaged.
        list.resetSignals(AutSignals::all);
        if (followed().isAxis() && stands(master) && stands(axis))
            list.setSignals(engageAtOnce);
        if (axis.isIn(AxisState::torqueControl))
            addTorqueControlStop(list, axis, fb.dec_drv);
        list.command(ncSTART);
        return send(list, automatStart, AxisState::geared, Step::awaitList);
    }

    // The signals that the states below listen to.
    static constexpr AutSignals enterAnew = AutSignals::first;
    static constexpr AutSignals engageAtOnce = AutSignals::second;

    void addStates(AutomatList& list) const
    {
        using namespace aut;
        list.waitingState({{.type = signal2, .next = gearEngaged}, {.type = stateEnd, .next = gearEntering}});
        list.state(gearEntering,
                   {camIndex(autNoCam), masterFactor(), slaveFactor(), compensation(AutCompensation::toSpeed),
                    joltTime(axis.user().limits.jolt_time), maxAccel1(fb.acc_drv), minMasterDistance(0)},
                   {{stateEnd, atStateEnd, keep, gearEngaged}});
        // The state follows itself when the master leaves it backwards, so the gear holds in both
        // directions. The two signals serve change(): the first goes through the entering state
        // again, the second stays engaged, and both put the changed parameters into effect.
        list.state(gearEngaged, {camIndex(autLinearCam), masterFactor(), slaveFactor()},
                   {
                       {signal1, keep, applyChange, gearEntering},
                       {stateEndBackward, keep, keep, gearEngaged},
                       {signal2, keep, applyChange, gearEngaged},
                   });
    }

    Next change()
    {
        if (const auto obstacle = obstacleToChange())
            return *obstacle;
        // latchRatio() has checked this too, but the master may have turned round since. Here a
        // gear may already be running, so the slave is stopped before the error is shown.
        if (followed().runsBackward())
            return failAfterStop(Error::invalidMasterSpeed);
        AutomatList list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        list.beginOnlineChange(AutParLock::onTransition);
        list.common({maxMasterSpeed()});
        list.state(gearEntering, {masterFactor(), slaveFactor(), aut::joltTime(axis.user().limits.jolt_time),
                                  aut::maxAccel1(fb.acc_drv)});
        list.state(gearEngaged, {masterFactor(), slaveFactor()});
        // The signal may follow only a change that was written in full, since it makes the automat
        // take the new values over. A running pair, or a master that is no axis, enters anew to
        // adapt its speed; a standing pair can switch directly.
        if (list.endOnlineChange())
            list.setSignals(!followed().isAxis() || eitherRunsForward() ? enterAnew : engageAtOnce);
        return send(list, {.movement = true}, AxisState::geared, Step::awaitList);
    }

    Next awaitAnswer()
    {
        // Set on each call until the answer is there, so the mark is as late as possible. After a
        // change the automat was engaged before, and its old state 2 would otherwise be taken for
        // the new ratio.
        fb.settling = true;
        fb.settle_mark = axis.channel().cyclic.renewalMark();
        return awaitList(
            {samePair, AxisState::geared, Error::syncMoveNotPossible}, [this] { return explainFailedStart(); },
            Step::awaitRatio);
    }

    Next awaitRatio()
    {
        if (const auto end = endOfGear())
            return *end;
        // Until then the state that was read may be from before the list.
        fb.settling = fb.settling && !axis.channel().cyclic.isRenewed(fb.settle_mark);
        fb.InGear = !fb.settling && automatState() == gearEngaged;
        return fb.InGear ? nextCall(Step::inGear) : endCall;
    }

    Next holdGear()
    {
        // Without a sound link a new edge does not restart; endOfGear() then decides how the block
        // ends.
        if (newEdge() && check(stillLinked).passed())
            return restart();
        if (const auto end = endOfGear())
            return *end;
        // A falling Execute only hides the output. The step stays, so the gear runs on and is
        // still watched.
        fb.InGear = fb.Execute;
        return endCall;
    }

    bool eitherRunsForward() const
    {
        // The sign counts: a speed below zero is not running forward.
        return followed().speed() >= standstillSpeed || axis.user().monitor.speed >= standstillSpeed;
    }

    static bool stands(AxisView any) { return isAtRest(any.user().monitor.speed); }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_GearIn(MC_GearIn_typ* instance)
{
    mc::callBlock<mc::GearIn>(*instance, FbId::gearIn);
}
