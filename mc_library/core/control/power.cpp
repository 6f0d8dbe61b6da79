/*
 * Switches the controller of an axis on while Enable is set and takes it off again when Enable
 * falls. The way up goes from idle through switchOn and awaitOn to on. The way down seizes the
 * axis from its present owner, sends a quickstop and waits in awaitOff until the controller is off
 * and the axis stands. Without Enable, idle also picks up a controller that it finds on and sends
 * it down the same way from switchOff. power_on tells the NC cycle whether a missing controller is
 * a fault, so it is set and cleared in step with these commands.
 */
#include "mc_library/core/module/mc_list.h"
#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/nc_action.h"

#include <vrd7/axis_control.h>

namespace vrd7::mc {
namespace {

constexpr u32 readyTimeoutUs = 7'000'000;
constexpr u32 switchOnTimeoutUs = 60'000'000;

enum class PowerStep : u8 { idle, switchOn, awaitOn, on, seize, switchOff, awaitOff = 7, error = errorStep };

struct Power : Block<MC_Power_typ, PowerStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::beforeSteps;

    // Without Enable, the block still watches for a controller to switch off.
    static bool isIdle(const Instance& instance) { return instance.Axis == nullptr && Block::isIdle(instance); }

    void beforeSteps()
    {
        // The drive was lost while it was being switched off.
        if (fb.int_ErrorID == Error::communicationLost && axis->move_owner == id)
            axis.withdrawPendingStop();
    }

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Enable ? begin() : watch();
        case Step::switchOn: return switchOn();
        case Step::awaitOn: return awaitOn();
        case Step::on: return holdOn();
        case Step::seize: return seize();
        case Step::switchOff: return switchOff();
        case Step::awaitOff: return awaitOff();
        case Step::error: return fb.Enable ? endCall : leaveError();
        }
        return endCall;
    }

    // Status lasts from the controller's coming on to the end of the switch-off.
    void afterSteps()
    {
        fb.Status = fb.Status && isAnyOf(Step{fb.step}, Step::on, Step::seize, Step::switchOff, Step::awaitOff);
    }

private:
    // Nothing has been sent to the drive yet, so a check that does not pass just ends the call
    // with the block still on this side of switchOn.
    Next begin()
    {
        if (!latchAxis() || !awaitInit() || !require(Check::switchedOff))
            return endCall;
        // The limit for becoming ready counts from here. switchOn starts the timer anew once its
        // command is accepted, so the wait for the controller has its own full 60 s.
        startTimer();
        return Step::switchOn;
    }

    Next watch()
    {
        // With Enable off, an axis that axisValid rejects ends the call before start() is reached.
        if (axisValid(fb.Axis, fb.axis_latched) != Error::none || !latchAxis())
            return endCall;
        const bool inOtherHands = axis.isUnderNcTest() || axis.user().setup.active != 0;
        if (axis.isControllerOn() && axis.isOnNetwork() && !inOtherHands)
            return Step::switchOff;
        return endCall;
    }

    Next switchOn()
    {
        // No command has gone out yet, so there is nothing to take back. If the controller is on
        // all the same, watch() finds it from idle.
        if (!fb.Enable)
            return Step::idle;
        if (!require(Check::sameAxis))
            return endCall;
        fb.Busy = true;
        if (axis.isControllerOn())
            return cameOn();
        if (!isReady()) {
            if (!timedOut(readyTimeoutUs))
                return endCall;
            axis.enter(AxisState::errorStop);
            return fail(Error::driveNotReady);
        }
        // An action that is not accepted is tried again at the next call. The ready limit does not
        // run against these attempts, as it is looked at only while the drive is not ready.
        if (McNcaction(axis, ncCONTROLLER, ncSWITCH_ON, id) != Status::ok)
            return endCall;
        startTimer();
        return Step::awaitOn;
    }

    Next awaitOn()
    {
        if (!require(Check::sameAxis))
            return endCall;
        // Unlike in switchOn, the command is already on its way here. The controller may still
        // come on, so the block must go through the whole switch-off instead of returning to idle.
        if (!fb.Enable)
            return Step::seize;
        fb.Busy = true;
        if (axis.isControllerOn())
            return cameOn();
        // Either a lost ready signal or the end of the 60 s stops the wait. The error tells which:
        // a drive that is still ready gives driveInErrorState, the other driveNotReady.
        if (isReady() && !timedOut(switchOnTimeoutUs))
            return endCall;
        axis->power_on = true; // with the controller off, the next NC cycle makes this an ErrorStop
        return fail(isReady() ? Error::driveInErrorState : Error::driveNotReady);
    }

    Next cameOn()
    {
        axis->plcopen.commanded_velocity = 0.0F;
        axis->plcopen.commanded_position = axis->modulo.pos_units;
        // Only Disabled turns into Standstill. An axis in another state, such as ErrorStop, keeps
        // it although its controller has come on.
        if (axis.isIn(AxisState::disabled))
            axis.enter(AxisState::standstill);
        axis->power_on = true;
        return Step::on;
    }

    Next holdOn()
    {
        if (!require(Check::sameAxis))
            return endCall;
        if (!fb.Enable) {
            headFor(AxisState::stopping);
            return Step::seize;
        }
        // A controller that goes off in Stopping was taken off by another block's stop, since a
        // stop entry can end that way. In other states the drive itself has dropped out.
        if (!axis.isControllerOn())
            return fail(axis.isIn(AxisState::stopping) ? Error::abortedByOtherBlock : Error::driveInErrorState);
        fb.Status = fb.Busy = true;
        return endCall;
    }

    // If the lock is held elsewhere, the step stays and tries again at the next call. With the
    // controller already off the state is left alone here, and awaitOff() sets the final one.
    Next seize()
    {
        showSwitchingOff();
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        axis.seize(id);
        if (axis.isControllerOn())
            headFor(axis.isMoving() ? AxisState::stopping : AxisState::standstill);
        return Step::switchOff;
    }

    // The quickstop ends with the controller off.
    Next switchOff()
    {
        showSwitchingOff();
        const LockGuard record{axis->lockMcObj};
        // The stop settings belong to the axis and MC_Stop writes them too, so they are changed
        // only under both locks. If the stop is not accepted, the step repeats and writes them
        // again.
        if (!record || !LockStopConfig(axis))
            return endCall;
        StopConfig& stop = axis.config().stop;
        stop.mode = StopMode::quickstop;
        if (axis.isVirtual())
            stop.decel = axis.user().basis_move.dynamics.decel_pos;
        if (!submitStop(axis, id))
            return endCall;
        // Cleared only once the stop is accepted, but before the controller goes off. Left set, it
        // would make the NC cycle turn the intended switch-off into an ErrorStop.
        axis->power_on = false;
        return nextCall(Step::awaitOff);
    }

    // Needs the lock, the controller off and the axis at rest, all in one call. A refused stop is
    // sent again from switchOff, but only while one of the last two is still missing.
    Next awaitOff()
    {
        const LockGuard record{axis->lockMcObj};
        if (!record || axis.isControllerOn() || axis.isMoving()) {
            showSwitchingOff();
            return record && wasStopRefused(axis) ? nextCall(Step::switchOff) : endCall;
        }
        if (hasBeenTakenMeanwhile())
            return Step::idle;
        axis.enter(offState());
        axis->pending_state = offState(); // also in ErrorStop, or a reset would lead back to Stopping
        axis.disown();
        axis->abort_cnt = 0;
        return Step::idle;
    }

    // A virtual axis moves without its controller, so another block may take it while the switch-off waits for it to
    // stand, such as a stop that then holds it. The axis is that block's, and its state too. A real axis is Disabled
    // at the end, whoever holds it.
    bool hasBeenTakenMeanwhile() const { return axis.isVirtual() && !isAnyOf(axis->move_owner, id, FbId::none); }

    // Runs when Enable falls after an error. A controller that is still on goes down the usual way
    // through seize. Otherwise the axis gets its off state at once, except when a virtual axis
    // still moves or the axis is in Stopping or NotInitialised, which would then be hidden.
    Next leaveError()
    {
        clearError();
        if (!axis)
            return Step::idle;
        if (axis.isControllerOn() && axis.isOnNetwork() && axis.enter(AxisState::stopping))
            return Step::seize;
        const bool movesUnpowered = axis.isVirtual() && axis.isMoving();
        if (!movesUnpowered && !axis.isIn(AxisState::stopping, AxisState::notInitialised))
            axis.enter(offState());
        axis->power_on = false;
        return Step::idle;
    }

    // Keeps a Status that is already set and also sets it for a controller that is on without this
    // block having reported it. afterSteps() clears it once the switch-off is over.
    void showSwitchingOff()
    {
        fb.Busy = true;
        fb.Status = fb.Status || axis.isControllerOn();
    }

    bool latchAxis()
    {
        if (!start())
            return false;
        // Latched at the start, so the switch-off ends in the state that was determined then.
        fb.off_state = raw(axis.offState());
        return true;
    }

    // MC_Reset reads pending_state to choose where to lead the axis, so it follows only when the
    // axis has really entered the state.
    void headFor(AxisState state) const
    {
        if (axis.enter(state))
            axis->pending_state = state;
    }

    AxisState offState() const { return AxisState{fb.off_state}; }
    bool isReady() const { return axis.user().controller.ready != 0; }

    void startTimer() { fb.start_tick = library.p_nc_list->tick_cnt; }
    // Works in whole NC ticks. With tick_us at 1000, the 7 s limit is 7000 ticks, and the time is
    // over at a difference of 7001.
    bool timedOut(u32 limitUs) const
    {
        return library.p_nc_list->tick_cnt - fb.start_tick > limitUs / library.p_nc_list->tick_us;
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_Power(MC_Power_typ* instance)
{
    mc::callBlock<mc::Power>(*instance, FbId::power);
}
