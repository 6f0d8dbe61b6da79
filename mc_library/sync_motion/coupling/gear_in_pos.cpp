/*
 * Gears a slave to a master so that both are at given positions when the ratio is reached. begin()
 * converts the inputs and refuses a sync position that has been passed, then the slave is claimed,
 * linked and given an automat that waits for the master's start position. From there the block
 * follows the automat's state from entering to engaged. If a linear master was already beyond the
 * start position while the list was on its way, the slave is stopped again and the block ends with
 * an error.
 */
#include "mc_library/core/motion/dynamics.h"
#include "mc_library/core/runtime/nc_action.h"
#include "mc_library/sync_motion/coupling/gear.h"

namespace vrd7::mc {
namespace {

enum class GearInPosStep : u8 {
    idle,
    claim,
    link = firstLinkStep,
    setUpReads = lastLinkStep + 1,
    askMaster,
    awaitMaster,
    checkMaster,
    program,
    awaitList,
    awaitSync,
    inSync,
    stopLateStart,
    awaitLateStop,
    ended,
    stop = firstStopStep,
    error = errorStep
};

struct GearInPos : Gear<MC_GearInPos_typ, GearInPosStep> {
    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute ? begin() : endCall;
        case Step::claim: return newEdge() ? Step::idle : claimSlave();
        case Step::setUpReads: return readAutomatState(Step::askMaster);
        case Step::askMaster: return newEdge() ? Step::idle : askMaster();
        case Step::awaitMaster: return awaitMasterValue(Step::checkMaster);
        // The second check, for a master whose value had to be asked for; begin() can judge only a
        // linear axis.
        case Step::checkMaster: return hasMissedSync() ? fail(Error::masterSyncPositionPassed) : Step::program;
        case Step::program: return newEdge() ? Step::idle : program();
        case Step::awaitList: return awaitAnswer();
        case Step::awaitSync: return awaitSync();
        case Step::inSync: return holdSync();
        case Step::stopLateStart: return stopLateStart();
        case Step::awaitLateStop: return awaitLateStop();
        case Step::ended: return holdResult();
        case Step::error: return holdErrorUntilEdge();
        default: return isLinkStep(step) ? link(Step::setUpReads) : stop();
        }
    }

    void afterSteps()
    {
        fb.int_start_sync = fb.StartSync;
        fb.int_in_sync = fb.InSync;
    }

private:
    Next begin()
    {
        if (!startPair() || !require(CheckResult{latchRatio()}))
            return endCall;
        if (!latchDynamics() || !latchPositions())
            return fail(Error::invalidInput);
        fb.late = false;
        fb.master_value = master.user().monitor.position;
        // A linear axis shows its position at once, so a missed sync position is refused before
        // the slave is claimed.
        return hasLinearMaster() && hasMissedSync() ? fail(Error::masterSyncPositionPassed) : Step::claim;
    }

    bool latchDynamics()
    {
        const ModuloRec& units = axis->modulo;
        const AxisDynamics dynamics =
            dynamicsFor(axis, units.rateToDrive(fb.Velocity), units.rateToDrive(fb.Acceleration), 0.0F);
        fb.vel_drv = dynamics.speed_pos;
        fb.acc_drv = dynamics.accel_pos;
        // Speed and acceleration must be more than negligible only when the dynamics go by the
        // kind of axis; with another option the check is left out.
        return axis->plcopen.dyn_option != DynOption::byAxisKind ||
               (fb.vel_drv > negligibleSpeed && fb.acc_drv > negligibleRamp);
    }

    bool latchPositions()
    {
        const std::optional<i32> masterSync = followed().toDrive(fb.MasterSyncPosition);
        const std::optional<i32> distance = followed().toDrive(fb.MasterStartDistance);
        const std::optional<i32> slaveSync = axis->modulo.toDrive(fb.SlaveSyncPosition);
        // The start position lies before the sync position by this distance, so it cannot be
        // negative. A position that has no value in drive units is refused as well.
        if (!masterSync || !distance || !slaveSync || *distance < 0)
            return false;
        fb.master_sync = *masterSync;
        fb.start_distance = *distance;
        fb.slave_sync = *slaveSync;
        // slaveWay() runs some calls later and must use the mode of this start, even if the
        // program changes the input meanwhile.
        fb.mode_latched = fb.SyncMode;
        // The period is widened to i64 to keep the comparison signed; against an unsigned period,
        // -10 would count as 4294967286.
        if (followed().isPeriodic() && fb.master_sync > i64{master->modulo.period})
            return false;
        // The mode matters only for a periodic slave, as slaveWay() ignores it otherwise.
        const bool knownMode = fb.SyncMode >= GearSyncMode::shortest && fb.SyncMode <= GearSyncMode::withinPeriod;
        return !axis->modulo.isPeriodic() || (knownMode && fb.slave_sync <= i64{axis->modulo.period});
    }

    Next claimSlave()
    {
        // The slave's way is measured once, when the list is built, so it has to stand; a slave
        // that is already geared is not accepted here.
        const auto mayStart = [](AxisState state) { return state == AxisState::standstill; };
        return claim(mayStart, AxisState::geared, fb.master_max_speed, Step::link);
    }

    Next askMaster()
    {
        if (const auto obstacle = obstacleToStart(Error::discreteMoveNotPossible))
            return *obstacle;
        return askMasterValue(Step::awaitMaster, Step::program);
    }

    Next program()
    {
        if (const auto obstacle = obstacleToStart(Error::discreteMoveNotPossible))
            return *obstacle;
        AutomatList list{axis, fb.list_ticket};
        if (!list || !list.beginProgram(id, gearAutomat))
            return endCall;
        list.follow(linkedParId(*this));
        list.common({aut::masterStart(followed().startPosition(masterStart())),
                     aut::startInterval(followed().startInterval()), maxMasterSpeed()});
        addStates(list);
        list.command(ncSTART);
        return send(list, automatStart, AxisState::geared, Step::awaitList);
    }

    void addStates(AutomatList& list) const
    {
        using namespace aut;
        // With a master sync position of 1000 and a start distance of 200, the automat waits until
        // the master is at 800. The entering state then lasts for 200 units of the master, in
        // which the slave covers slaveWay(), and the engaged state begins at 1000 with the slave
        // at its own sync position.
        list.waitingState({{.type = startPosition, .next = gearEntering}});
        list.state(gearEntering,
                   {camIndex(autNoCam), masterFactor(), slaveFactor(), compensation(AutCompensation::overDistances),
                    masterDistance(fb.start_distance), slaveDistance(slaveWay()), maxSpeed(fb.vel_drv),
                    maxAccel1(fb.acc_drv), maxAccel2(fb.acc_drv)},
                   {{stateEnd, atStateEnd, keep, gearEngaged}});
        list.state(gearEngaged, {camIndex(autLinearCam), masterFactor(), slaveFactor()},
                   {{.type = stateEndBackward, .next = gearEngaged}});
    }

    i32 slaveWay() const
    {
        const ModuloRec& modulo = axis->modulo;
        if (modulo.isPeriodic())
            return syncDistance(modulo.pos_in_period, fb.slave_sync, modulo.period, fb.mode_latched);
        // Without a period there is one way only, and its sign gives the direction.
        return wrappingSub(fb.slave_sync, axis.user().monitor.position);
    }

    // An automat that starts with the master beyond its start position would reach the ratio at other positions.
    Next awaitAnswer()
    {
        // Looked at on each call until the answer comes, because the master moves on meanwhile.
        // Once seen, lateness sticks. With a start position of 800, a master at 850 is late
        // although it has not missed a sync position of 1000. Periodic masters are left out, since
        // startPosition() picks the start for them by their present position.
        if (hasLinearMaster()) {
            fb.master_value = master.user().monitor.position;
            fb.late = fb.late || (masterStart() < fb.master_value && isAtOrBeyond(fb.master_value, masterStart()));
        }
        const auto onFailure = [this] {
            giveUpSlave();
            return Error::invalidInput;
        };
        // A late list may well have been accepted, so its automat has to be stopped rather than
        // just forgotten.
        return awaitList({stillLinked, AxisState::geared, Error::driveError}, onFailure,
                         fb.late ? Step::stopLateStart : Step::awaitSync);
    }

    Next awaitSync()
    {
        if (const auto end = endOfGear())
            return *end;
        // While the automat still waits for the start position, both outputs are false.
        fb.StartSync = automatState() == gearEntering;
        fb.InSync = automatState() == gearEngaged;
        return fb.InSync ? nextCall(Step::inSync) : endCall;
    }

    Next holdSync()
    {
        if (newEdge() && check(stillLinked).passed())
            return Step::idle;
        if (const auto end = endOfGear())
            return *end;
        // As long as Execute is false the output is hidden, but the step and its watch of the gear
        // go on.
        fb.InSync = fb.Execute;
        return endCall;
    }

    // This error, unlike a deferred one, shows while the slave is being stopped.
    Next stopLateStart()
    {
        // This step is repeated when a lock or the stop is not granted and when the drive refuses
        // the stop, so the trace is written only before the error is first set.
        if (fb.int_ErrorID == Error::none)
            report(TraceEvent::blockError);
        fb.int_ErrorID = Error::masterSyncPositionPassed;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        // Once another block owns the slave, stopping it would end that block's movement; only the
        // error remains to be shown.
        if (!axis.isOwnedBy(id, fb.move_no) || axis.isLost())
            return nextCall(Step::error);
        if (!LockStopConfig(axis))
            return endCall;
        axis.config().stop.mode = StopMode::withDecel;
        axis.config().stop.decel = stopDeceleration();
        if (!submitStop(axis, id))
            return endCall;
        // awaitLateStop() recognises its ownership by this new number; with the old one it would
        // take the slave for lost.
        fb.move_no = axis.seize(id); // the stop also ends a movement that another block has just sent
        axis->plcopen.commanded_velocity = 0.0F;
        return nextCall(Step::awaitLateStop);
    }

    f32 stopDeceleration() const
    {
        const AxisDynamics& limits = axis.dynamicLimits();
        if (fb.acc_drv > limits.decel_pos)
            return limits.decel_pos;
        return fb.acc_drv > limits.decel_neg ? limits.decel_neg : fb.acc_drv;
    }

    Next awaitLateStop()
    {
        const LockGuard record{axis->lockMcObj};
        const bool owned = axis.isOwnedBy(id, fb.move_no);
        if (!record)
            return endCall;
        // Waits for the drive to come to rest, and sends the stop again if it was refused. The
        // coupling is ended only by the owner, so a block that has taken over keeps its state.
        if (owned && axis.isMoving() && !axis.isLost())
            return wasStopRefused(axis) ? nextCall(Step::stopLateStart) : endCall;
        if (owned)
            endCoupling(axis);
        return nextCall(Step::error);
    }

    bool hasLinearMaster() const { return followed().isAxis() && !followed().isPeriodic(); }
    i32 masterStart() const { return wrappingSub(fb.master_sync, fb.start_distance); }
    bool hasMissedSync() const
    {
        // The first comparison is a plain signed one and keeps out a master far below the start.
        // At -2000000000 with a mark of 2000000000, the difference wraps to 294967296, which is
        // less than 2^30 and would count as beyond.
        return masterStart() < fb.master_value && isAtOrBeyond(fb.master_value, fb.master_sync);
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_GearInPos(MC_GearInPos_typ* instance)
{
    mc::callBlock<mc::GearInPos>(*instance, FbId::gearInPos);
}
