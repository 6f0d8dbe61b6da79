#include "mc_library/sync_motion/coupling/cam_lists.h"
#include "mc_library/sync_motion/coupling/coupling.h"

namespace vrd7::mc {
namespace {

constexpr u8 lastCamTableId = 14;

enum class CamInStep : u8 {
    idle,
    claim,
    link = firstLinkStep,
    setUpReads = lastLinkStep + 1,
    choose,
    position,
    awaitPositionList,
    awaitPosition,
    askMaster,
    awaitMaster,
    program,
    reclaim,
    change,
    awaitList,
    awaitAutomat,
    awaitSync,
    inSync,
    ended,
    stop = firstStopStep,
    error = errorStep
};

struct CamIn : Coupling<MC_CamIn_typ, CamInStep> {
    // A new edge starts the block again at once, unless it waits for an answer of the drive or stops the slave.
    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute ? begin() : endCall;
        case Step::claim: return newEdge() ? Step::idle : claimSlave(Step::link);
        case Step::setUpReads: return readAutomat();
        case Step::choose: return chooseStart();
        case Step::position: return newEdge() ? Step::idle : position();
        case Step::awaitPositionList: return awaitPositionList();
        case Step::awaitPosition: return newEdge() ? Step::idle : awaitPosition();
        case Step::askMaster: return newEdge() ? Step::idle : askMaster();
        case Step::awaitMaster: return awaitMasterValue(Step::program);
        case Step::program: return newEdge() ? Step::idle : program();
        case Step::reclaim: return claimSlave(Step::choose);
        case Step::change: return newEdge() ? Step::idle : change();
        case Step::awaitList: return awaitAnswer();
        case Step::awaitAutomat: return newEdge() ? restart() : awaitAutomat();
        case Step::awaitSync: return newEdge() ? restart() : awaitSync();
        case Step::inSync: return newEdge() ? restart() : holdSync();
        case Step::ended: return holdResult();
        case Step::error: return holdErrorUntilEdge();
        default: return isLinkStep(step) ? link(Step::setUpReads) : stop();
        }
    }

    void afterSteps()
    {
        fb.int_in_sync = fb.InSync;
        fb.int_end_of_profile = fb.EndOfProfile;
        if (isAnyOf(Step{fb.step}, Step::ended, Step::error))
            unlockCamInSync();
        // Also after an abort: the block that has claimed the slave may yet fail to take it.
        if ((fb.step == errorStep && !fb.Error) || fb.CommandAborted)
            leaveStateToCycle();
    }

private:
    Next begin()
    {
        if (!startPair()) {
            // With a master parameter, whatever is wrong with `Master` has the one number.
            const bool slaveLatched = fb.Slave != nullptr && fb.Slave == fb.axis_latched;
            return slaveLatched && fb.MasterParID != ParId::none ? fail(Error::invalidAxis) : endCall;
        }
        if (!latchScaling())
            return fail(Error::invalidInput);
        if (!latchCam())
            return fail(Error::invalidCamTableId);
        if (!isAnyOf(fb.StartMode, CamStartMode::absolute, CamStartMode::relative, CamStartMode::direct))
            return fail(Error::invalidInput);
        fb.mode_latched = fb.StartMode;
        fb.master_value = 0;
        return startOrChange(AxisState::cammed);
    }

    bool latchScaling()
    {
        const std::optional<i32> masterOffset = followed().toDrive(fb.MasterOffset);
        const std::optional<i32> slaveOffset = axis->modulo.toDrive(fb.SlaveOffset);
        const std::optional<i32> masterFactor = roundedToWhole(fb.MasterScaling);
        const std::optional<i32> slaveFactor = roundedToWhole(fb.SlaveScaling);
        const f32 leastScaling = followed().isAxis() ? master->modulo.inv_units : 1.0F;
        if (!masterOffset || !slaveOffset || !masterFactor || !slaveFactor || fb.MasterScaling < leastScaling)
            return false;
        fb.master_offset = *masterOffset;
        fb.slave_offset = *slaveOffset;
        fb.master_factor = *masterFactor;
        fb.slave_factor = *slaveFactor;
        return true;
    }

    bool latchCam()
    {
        const bool linear = isAnyOf(fb.CamTableID, linearCamOnce, linearCamPeriodic);
        if (!linear && (fb.CamTableID == 0 || fb.CamTableID > lastCamTableId))
            return false;
        fb.cam_index = linear ? autLinearCam : fb.CamTableID;
        fb.periodic = linear ? fb.CamTableID == linearCamPeriodic : axis.channel().cam_table[fb.CamTableID].periodic;
        return true;
    }

    Next claimSlave(Step next)
    {
        const auto mayStart = [](AxisState state) {
            return mayCoupleFrom(state) || isAnyOf(state, AxisState::cammed, AxisState::camPositioning);
        };
        return claim(mayStart, axis.isIn(AxisState::cammed) ? AxisState::cammed : AxisState::camPositioning, 0.0F,
                     next);
    }

    Next readAutomat()
    {
        const McParIdTab& parIds = axis.parIds();
        return setUpReads({{parIds.autActualState, 1, &fb.state_off, &fb.state_group},
                           {parIds.autActualCamIndex, 2, &fb.cam_index_off, &fb.cam_index_group},
                           {parIds.autMasterCamOffset, 4, &fb.pass_start_off, &fb.pass_start_group}},
                          Step::choose);
    }

    Next chooseStart()
    {
        if (canChange(AxisState::cammed))
            return Step::change;
        unlockCamInSync();
        return fb.mode_latched == CamStartMode::direct ? Step::askMaster : Step::position;
    }

    Next position()
    {
        if (const auto obstacle = obstacleToStart())
            return *obstacle;
        AutomatList list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        addCamPositioning(list, fb, axis);
        if (!list.send(id, {.movement = true}))
            return endCall;
        // The list moves the slave, whose movement is then ours: a master lost meanwhile fails us only after a stop.
        stopsFirst();
        return nextCall(Step::awaitPositionList);
    }

    Next awaitPositionList()
    {
        return awaitList(
            {samePair, AxisState::camPositioning, Error::driveError}, [this] { return explainFailedStart(); },
            Step::awaitPosition);
    }

    Next awaitPosition()
    {
        if (const auto end = endOfOwnership(true))
            return *end;
        if (!axis.hasArrived())
            return endCall;
        axis->plcopen.commanded_velocity = 0.0F;
        return fb.mode_latched == CamStartMode::relative ? Step::askMaster : Step::program;
    }

    Next askMaster()
    {
        if (const auto obstacle = obstacleToStart())
            return *obstacle;
        return askMasterValue(Step::awaitMaster, Step::program);
    }

    Next program()
    {
        if (const auto obstacle = obstacleToStart())
            return *obstacle;
        AutomatList list{axis, fb.list_ticket};
        if (!list || !list.beginProgram(id, camAutomat))
            return endCall;
        list.follow(linkedParId(*this));
        addCamProgram(list, fb, followed(), axis);
        return send(list, automatStart, AxisState::cammed, Step::awaitList);
    }

    Next change()
    {
        if (const auto obstacle = obstacleToChange())
            return *obstacle;
        AutomatList list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        addCamChange(list, fb);
        return send(list, {.movement = true}, AxisState::cammed, Step::awaitList);
    }

    Next awaitAnswer()
    {
        const auto onFailure = [this] {
            axis->plcopen.commanded_velocity = 0.0F;
            return Error::invalidInput;
        };
        return awaitList({samePair, AxisState::cammed, Error::invalidInput}, onFailure, Step::awaitAutomat);
    }

    Next awaitAutomat()
    {
        if (const auto end = endOfCoupling())
            return *end;
        // A single pass can be over before a state of it has been read.
        if (hasRunOut())
            return conclude();
        if (!runsCam())
            return endCall;
        fb.pass_start = received<i32>(fb.pass_start_off);
        return Step::awaitSync;
    }

    // The latch is still held from the last cam if no pass has ended since, so a change of nothing but the scaling is
    // not in sync before one does.
    Next awaitSync()
    {
        if (const auto end = endOfCoupling())
            return *end;
        noteEndOfProfile();
        const bool runsThisCam = runsCam() && received<u16>(fb.cam_index_off) == fb.cam_index;
        fb.InSync = (runsThisCam || (!fb.periodic && automatState() == autEnd)) && lockCamInSync();
        if (fb.InSync)
            return nextCall(Step::inSync);
        return hasRunOut() ? conclude() : endCall;
    }

    Next holdSync()
    {
        if (const auto end = endOfCoupling(stillLinked, movesUntilHalted()))
            return *end;
        noteEndOfProfile();
        fb.InSync = fb.Execute;
        return hasRunOut() ? conclude() : endCall;
    }

    Next conclude()
    {
        const LockGuard record{axis->lockMcObj};
        if (!record || !axis.isOwnedBy(id, fb.move_no))
            return endCall;
        endCoupling(axis);
        // A periodic cam has no end of its own: it came too late to replace a single pass.
        if (fb.periodic)
            return fail(Error::syncMoveNotPossible);
        fb.InSync = fb.Busy = false;
        return nextCall(Step::ended);
    }

    // The drive tells where the master was when the present pass began.
    void noteEndOfProfile()
    {
        const auto passStart = received<i32>(fb.pass_start_off);
        fb.EndOfProfile = passStart != fb.pass_start;
        fb.pass_start = passStart;
        if (fb.EndOfProfile)
            unlockCamInSync();
    }

    // If the instance's movement runs on without it, somebody else must turn the state into Standstill at its end.
    void leaveStateToCycle() const
    {
        if (axis && (axis.isOwnedBy(id, fb.move_no) || axis.isOwnedBy(id, fb.prev_move_no)))
            axis->state_fix_pending = true;
    }

    // A single pass ends by itself; a periodic cam only by the command of a block, once the drive runs it. Until the
    // block is in sync, the automat may still run the single pass that a periodic cam has come too late to replace.
    bool movesUntilHalted() const { return fb.periodic; }

    bool runsCam() const { return isAnyOf(automatState(), camRepeating, camLastPass, camBeforeLastPass); }

    // The automat has ended, and not by the command of a block that is about to take the slave.
    bool hasRunOut() const
    {
        return automatState() == autEnd && !axis.isMoving() && (!fb.periodic || axis.isClaimedBy(id, fb.move_no));
    }

    bool lockCamInSync() { return tryLock(fb.sync_latch); }
    void unlockCamInSync() { unlock(fb.sync_latch); }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_CamIn(MC_CamIn_typ* instance)
{
    mc::callBlock<mc::CamIn>(*instance, FbId::camIn);
}
