// MC_QV_GearIn: a gear whose automat also knows how to leave it. State 3 brings the slave to rest with the block's
// deceleration, and a falling Execute ends the coupling through it or through a halt.
#include "mc_library/core/motion/dynamics.h"
#include "mc_library/sync_motion/coupling/gear.h"
#include "shared/actions.h"

namespace vrd7::mc {
namespace {

// The bits of GearOptions.
constexpr u8 engageAtOnce = 1;
constexpr u8 changeAtOnce = 2;
constexpr u8 endThroughSignal = 4;
constexpr u8 allOptions = engageAtOnce | changeAtOnce | endThroughSignal;

constexpr f32 longestJoltTime = 10; // s

// From the link to the standstill after the gear, what the start asked of the pair must hold: the same axes and
// master parameter, both initialised, the slave's controller on and the slave homed. In gear the master's position
// must also still come.
constexpr PairCheck fitPair = readyToLink;
constexpr PairCheck fitGear = fitPair | stillLinked;

constexpr u8 gearLeaving = 3;
constexpr AutomatUse qvGearAutomat{.states = 4, .functionMode = 2};

// What the states below listen to.
constexpr AutSignals enterAnew = AutSignals::first;
constexpr AutSignals engageNow = AutSignals::second;
constexpr AutSignals leave = AutSignals::third;

// An acceleration as good as 0 enters the gear at the limit of the set that the limit source names. Unlike the other
// moving blocks, the default source takes that of the axis' own kind.
f32 enteringAcceleration(AxisView axis, f32 acceleration)
{
    if (acceleration > negligibleRamp)
        return acceleration;
    switch (axis->plcopen.dyn_option) {
    case DynOption::limits: return axis.user().limits.dynamics.accel_pos;
    case DynOption::basisMove: return axis.user().basis_move.dynamics.accel_pos;
    case DynOption::byAxisKind: return axis.dynamicLimits().accel_pos;
    }
    return acceleration;
}

enum class QvGearInStep : u8 {
    idle,
    claim,
    link = firstLinkStep,
    setUpReads = lastLinkStep + 1,
    program,
    awaitList,
    engaged,
    inGear,
    update,
    change,
    ended,
    stop = firstStopStep,
    awaitLeave,
    awaitStandstill,
    error = errorStep
};

struct QvGearIn : Gear<MC_QV_GearIn_typ, QvGearInStep> {
    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return begin();
        case Step::claim: return claimSlave();
        case Step::setUpReads:
            return setUpReads({{axis.parIds().autActualState, 1, &fb.state_off, &fb.state_group}}, Step::program,
                              fitPair);
        case Step::program: return fb.Execute ? program() : Next{Step::idle};
        case Step::awaitList: return awaitAnswer();
        case Step::engaged: return engaged();
        case Step::inGear: return holdGear();
        case Step::update: return update();
        case Step::change: return change();
        case Step::ended: return holdResult();
        case Step::stop: return sendLeave();
        case Step::awaitLeave: return awaitLeave();
        case Step::awaitStandstill: return awaitStandstill();
        case Step::error: return holdError();
        default: return link(Step::setUpReads);
        }
    }

    // The block has the slave from the first answer of its program until the slave has left the gear.
    void afterSteps()
    {
        if (fb.int_ErrorID != Error::none || fb.CommandAborted)
            fb.int_active = fb.int_update_done = false;
        fb.Active = fb.int_active;
        fb.UpdateDone = fb.int_update_done;
        fb.int_in_gear = fb.InGear;
        fb.int_busy = fb.Busy;
    }

private:
    Next begin()
    {
        fb.int_active = fb.int_update_done = false;
        if (!fb.Execute || !startPair())
            return endCall;
        if (!mayCoupleFrom(axis->state_word))
            return fail(Error::wrongState);
        if (!require(CheckResult{latchInputs()}))
            return endCall;
        fb.update_mem = fb.Update;
        return Step::claim;
    }

    // At the start and on each edge of Update. All is in drive units.
    Error latchInputs()
    {
        if (fb.RatioDenominator < 1)
            return Error::invalidInput;
        const bool givesSpeed = fb.MasterMaxVelocity != 0.0F;
        fb.master_max_speed =
            givesSpeed ? followed().rateToDrive(fb.MasterMaxVelocity) : master.dynamicLimits().speed_pos;
        if (const Error error = scaleRatio(fb.master_max_speed); error != Error::none)
            return error;
        if (fb.GearOptions > allOptions || !(fb.JoltTime >= 0.0F && fb.JoltTime <= longestJoltTime))
            return Error::invalidInput;
        fb.options_latched = fb.GearOptions;
        fb.jolt_time = fb.JoltTime == 0.0F ? axis.user().limits.jolt_time : fb.JoltTime;
        fb.acc_drv = axis->modulo.rateToDrive(fb.Acceleration);
        fb.acc_used = enteringAcceleration(axis, fb.acc_drv);
        fb.dec_drv = axis->modulo.rateToDrive(fb.Deceleration);
        CopyDecelLimit(axis, fb.dec_drv);
        return Error::none;
    }

    bool hasOption(u8 option) const { return (fb.options_latched & option) != 0; }

    Next claimSlave()
    {
        return claim(mayCoupleFrom, AxisState::geared, fb.master_max_speed, Step::link, Error::wrongState);
    }

    Next program()
    {
        if (const auto obstacle = obstacleToStart(Error::syncMoveNotPossible, fitPair))
            return *obstacle;
        AutomatList list{axis, fb.list_ticket};
        if (!list || !list.beginProgram(id, qvGearAutomat))
            return endCall;
        fb.master_par_id_used = linkedParId(*this);
        list.follow(fb.master_par_id_used);
        const bool flying = !isAtRest(followed().speed()) || !isAtRest(slaveSpeed());
        list.common({maxMasterSpeed(), aut::startDistance(flying ? -1 : 0),
                     aut::startState(flying ? gearEntering : gearWaiting)});
        addStates(list);
        list.resetSignals(AutSignals::all);
        if (hasOption(engageAtOnce) || (masterStands() && isAtRest(slaveSpeed())))
            list.setSignals(engageNow);
        if (axis.isIn(AxisState::torqueControl))
            addTorqueControlStop(list, axis, fb.dec_drv);
        list.command(ncSTART);
        return send(list, automatStart, AxisState::geared, Step::awaitList);
    }

    void addStates(AutomatList& list) const
    {
        using namespace aut;
        list.waitingState({{.type = signal2, .next = gearEngaged}, {.type = stateEnd, .next = gearEntering}});
        list.state(gearEntering,
                   {camIndex(autNoCam), masterFactor(), slaveFactor(), compensation(AutCompensation::toSpeed),
                    joltTime(fb.jolt_time), maxAccel1(fb.acc_used), minMasterDistance(0)},
                   {
                       {stateEnd, atStateEnd, keep, gearEngaged},
                       {stateEndBackward, keep, keep, gearEngaged},
                       {signal2, atOnce, applyChange, gearEngaged},
                       {signal1, atOnce, applyChange, gearEntering},
                       {signal3, atOnce, keep, gearLeaving},
                   });
        list.state(gearEngaged, {camIndex(autLinearCam), masterFactor(), slaveFactor()},
                   {
                       {signal1, atOnce, applyChange, gearEntering},
                       {signal2, atOnce, applyChange, gearEngaged},
                       {signal3, atOnce, keep, gearLeaving},
                       {stateEndBackward, keep, keep, gearEngaged},
                   });
        list.state(gearLeaving,
                   {camIndex(autNoCam), masterFactor(), aut::slaveFactor(0), compensation(AutCompensation::toSpeed),
                    joltTime(fb.jolt_time), maxAccel1(fb.dec_drv), minMasterDistance(0)},
                   {{stateEnd, atStateEnd, keep, autEnd}, {stateEndBackward, keep, keep, autEnd}});
    }

    // Also the answer to a change. A change that the drive did not take leaves the gear as it was, and the block
    // then ends it; a start stops what the drive runs by itself, and leaves any other movement to its block.
    Next awaitAnswer()
    {
        fb.settling = true;
        fb.settle_mark = axis.channel().cyclic.renewalMark();
        const auto onFailure = [this]() -> Next {
            if (fb.int_active)
                return failAfterStop(deferredErrorOr(Error::invalidInput));
            // Whatever the drive runs now, it is no program of this block whose state 3 could end it: a stop halts.
            fb.options_latched &= static_cast<u8>(~endThroughSignal);
            return stopOrExplainFailedStart(AxisState::geared);
        };
        return awaitList({fitPair, AxisState::geared, Error::syncMoveNotPossible}, onFailure, Step::engaged);
    }

    // A change may have given the automat another master speed.
    Next engaged()
    {
        fb.Busy = true;
        if (fb.int_active) {
            const LockGuard record{axis->lockMcObj};
            if (!record)
                return endCall;
            if (axis.isOwnedBy(id, fb.move_no))
                noteMasterSpeed(fb.master_max_speed);
        }
        fb.int_active = true;
        fb.int_update_done = fb.update_mem;
        return Step::inGear;
    }

    Next holdGear()
    {
        fb.Busy = true;
        if (!fb.Execute)
            return Step::stop;
        if (const auto end = endOfGear(fitGear))
            return *end;
        // Until then the state that was read may be from before the list.
        fb.settling = fb.settling && !axis.channel().cyclic.isRenewed(fb.settle_mark);
        fb.InGear = !fb.settling && automatState() == gearEngaged;
        if (!fb.Update) {
            fb.update_mem = fb.int_update_done = false;
            return endCall;
        }
        if (fb.update_mem)
            return endCall;
        fb.update_mem = true;
        // The inputs against the scaled factors: nearly every edge counts as a change of the ratio.
        if (fb.RatioDenominator != fb.master_factor || fb.RatioNumerator != fb.slave_factor) {
            fb.ratio_changed = true;
            fb.InGear = false;
        }
        return Step::update;
    }

    Next update()
    {
        if (const auto end = endOfGear(fitGear))
            return *end;
        const Error error = latchInputs();
        return error != Error::none ? failAfterStop(error) : Next{Step::change};
    }

    Next change()
    {
        if (const auto obstacle = obstacleToChange(fitGear))
            return *obstacle;
        AutomatList list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        list.beginOnlineChange(AutParLock::onTransition);
        list.common({maxMasterSpeed()});
        list.state(gearEntering,
                   {masterFactor(), slaveFactor(), aut::joltTime(fb.jolt_time), aut::maxAccel1(fb.acc_used)});
        list.state(gearEngaged, {masterFactor(), slaveFactor()});
        list.state(gearLeaving, {masterFactor(), aut::joltTime(fb.jolt_time), aut::maxAccel1(fb.dec_drv)});
        if (!list.endOnlineChange()) {
            fb.int_update_done = true;
            return Step::inGear;
        }
        if (fb.ratio_changed)
            list.setSignals(hasOption(changeAtOnce) || masterStands() ? engageNow : enterAnew);
        const Next next = send(list, {.movement = true}, AxisState::geared, Step::awaitList);
        if (next.changesStep)
            fb.ratio_changed = false;
        return next;
    }

    // Leaving the gear, when Execute has fallen or an error waits to be shown. The pair is still checked, but whatever
    // fails no longer keeps the slave from its standstill: it is shown once the slave stands.
    Next sendLeave()
    {
        fb.Busy = true;
        fb.InGear = false;
        deferFailedCheck(fitPair);
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        // The stop must not hit the movement of a block that has taken the slave in the meantime, and a drive in
        // ErrorStop stops by itself.
        if (!axis.isOwnedBy(id, fb.move_no) || !axis.isMoving() || axis.isIn(AxisState::errorStop))
            return nextCall(Step::awaitStandstill);
        if (hasOption(endThroughSignal)) {
            list.add(axis.parIds().autSetSignal, leave);
        } else {
            f32 deceleration = fb.dec_drv;
            CopyDecelLimit(axis, deceleration);
            list.add(axis.parIds().halt, deceleration);
        }
        return list.send(id, {.movement = true}) ? nextCall(Step::awaitLeave) : endCall;
    }

    Next awaitLeave()
    {
        fb.Busy = true;
        deferFailedCheck(fitPair);
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::refused: return hasDeferredError() ? fail(fb.deferred_error) : loseSlave();
        // The gear runs on, and the block cannot end it: waiting for a standstill would keep it busy for ever.
        case ListOutcome::failed: return fail(Error::driveError);
        case ListOutcome::done: break;
        }
        fb.int_active = false;
        return Step::awaitStandstill;
    }

    Next awaitStandstill()
    {
        fb.Busy = true;
        deferFailedCheck(fitPair);
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        const bool automatEnded = hasOption(endThroughSignal) && automatState() == autEnd;
        // A block that has only claimed the slave may yet fail: the gear is ours until another has taken it.
        if (axis.isMoving() && !automatEnded) {
            if (!axis.isOwnedBy(id, fb.move_no))
                return hasDeferredError() ? fail(fb.deferred_error) : loseSlave();
            return axis.isIn(AxisState::errorStop) ? failInErrorStop(Error::syncMoveNotPossible) : endCall;
        }
        if (axis.isOwnedBy(id, fb.move_no))
            endCoupling(axis);
        fb.int_active = false;
        return hasDeferredError() ? fail(fb.deferred_error) : Next{Step::idle};
    }

    f32 slaveSpeed() const { return axis.user().monitor.speed; }
    // That of a parameter is not known.
    bool masterStands() const { return followed().isAxis() && isAtRest(followed().speed()); }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_GearIn(MC_QV_GearIn_typ* instance)
{
    mc::callBlock<mc::QvGearIn>(*instance, FbId::qvGearIn);
}
