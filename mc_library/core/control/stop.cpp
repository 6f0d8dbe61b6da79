#include "mc_library/core/motion/dynamics.h"
#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/nc_action.h"

#include <vrd7/axis_control.h>

namespace vrd7::mc {
namespace {

enum class StopStep : u8 { idle, seize, send, awaitStandstill, hold = 10, error = errorStep };

struct Stop : Block<MC_Stop_typ, StopStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute ? begin() : endCall;
        case Step::seize: return newEdge() ? restart() : seize();
        case Step::send: return newEdge() && !axisChanged() ? Step::idle : send();
        case Step::awaitStandstill: return newEdge() ? restart() : awaitStandstill();
        case Step::hold: return hold();
        case Step::error: return holdError();
        }
        return endCall;
    }

    // A stop that has lost its drive will never let go, so a reset must not lead back to Stopping.
    void afterSteps()
    {
        if (fb.int_ErrorID == Error::communicationLost && axis.isOwnedBy(id, fb.move_no))
            axis.withdrawPendingStop();
    }

private:
    Next begin()
    {
        if (!start())
            return endCall;
        fb.dec_drv = axis->modulo.rateToDrive(fb.Deceleration);
        CopyDecelLimit(axis, fb.dec_drv);
        if (axis->move_owner == id && axis->abort_cnt != fb.move_no)
            return fail(Error::movementNotAllowed);
        return Step::seize;
    }

    Next restart()
    {
        leaveChangedAxis();
        return Step::idle;
    }

    Next seize()
    {
        fb.Busy = true;
        leaveChangedAxis();
        if (!require(Check::sameAxis | Check::initialised))
            return endCall;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        if (axis.isIn(AxisState::notInitialised, AxisState::disabled, AxisState::velocityControl) ||
            axis->pending_state == AxisState::velocityControl)
            return fail(Error::movementNotAllowed);
        fb.move_no = axis.seize(id);
        axis.enter(AxisState::stopping);
        axis->pending_state = AxisState::stopping;
        return Step::send;
    }

    // This stop goes out even when the instance has been triggered for another axis meanwhile, but not once the axis
    // has been let go: it would end the movement of the block that has taken the axis since.
    Next send()
    {
        fb.Busy = true;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        if (hasLostAxis())
            return giveUp();
        if (!LockStopConfig(axis))
            return endCall;
        configureStop();
        if (!submitStop(axis, id))
            return endCall;
        axis->plcopen.commanded_velocity = 0.0F;
        return newEdge() ? restart() : nextCall(Step::awaitStandstill);
    }

    void configureStop() const
    {
        StopConfig& stop = axis.config().stop;
        AxisStop& entries = axis.user().stop;
        const u8 index = axis->plcopen.stop_index;
        if (index >= std::extent_v<decltype(entries.entry)>) {
            stop.mode = StopMode::withDecel;
            stop.decel = fb.dec_drv;
            return;
        }
        stop.mode = StopMode::stopEntry;
        stop.decel = 0.0F;
        entries.index = index;
        // This entry ends with the controller off, which is then no fault.
        if (axis.stopSwitchesOff())
            axis->power_on = false;
    }

    Next awaitStandstill()
    {
        if (hasLostAxis())
            return giveUp();
        fb.Busy = true;
        // A refused stop has left the drive as it was, also when the axis stands: an armed event start would still
        // start it.
        if (wasStopRefused(axis))
            return Step::send;
        return axis.hasStopped() ? finish(Step::hold) : endCall;
    }

    Next hold()
    {
        if (!fb.Execute || newEdge()) {
            const LockGuard record{axis->lockMcObj};
            if (record)
                return letGo();
        }
        if (!fb.int_aborted && hasLostAxis()) {
            giveUpStopping();
            fb.int_aborted = true;
        }
        fb.CommandAborted = fb.int_aborted;
        fb.Done = !fb.int_aborted;
        return endCall;
    }

    Next letGo()
    {
        if (axis.isIn(AxisState::stopping) && axis->abort_cnt == fb.move_no) {
            axis.enter(axis.restState());
            axis->move_owner = axis->move_owner2 = FbId::none;
            axis->abort_cnt = 0;
            axis->plcopen.commanded_velocity = 0.0F;
            axis->plcopen.commanded_position = axis->modulo.pos_units;
            fb.move_no = 0; // or it would pass for that of another stop when the numbers have gone round
        }
        axis.withdrawPendingStop();
        return Step::idle;
    }

    Next giveUp()
    {
        giveUpStopping();
        return abort(Step::hold, FbId::power);
    }

    // The axis brakes on without the instance, and the NC cycle ends its Stopping when it stands.
    void leaveChangedAxis()
    {
        if (!axisChanged() || hasLostAxis() || !isAnyOf(axis->move_owner, id, FbId::none))
            return;
        axis.disown();
        axis.withdrawPendingStop();
        axis->state_fix_pending = true;
        fb.move_no = 0;
    }

    // A stop that has lost the axis will not end its Stopping, so a reset must not lead back there. The Stopping
    // that a later stop has taken is that one's.
    void giveUpStopping() const
    {
        if (!axis.isClaimedBy(id, fb.move_no) && axis->move_owner2 == id)
            return;
        axis.withdrawPendingStop();
    }

    bool axisChanged() const { return fb.Axis != fb.axis_latched; }

    // The stop holds the axis in Stopping, or in ErrorStop, from which a reset leads back there. Any other state means
    // that the axis has been let go: a slow task may not have seen it Disabled, only the movement that came next.
    bool hasLostAxis() const
    {
        return axis->move_owner == FbId::power || axis->abort_cnt != fb.move_no ||
               !axis.isIn(AxisState::stopping, AxisState::errorStop);
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_Stop(MC_Stop_typ* instance)
{
    mc::callBlock<mc::Stop>(*instance, FbId::stop);
}
