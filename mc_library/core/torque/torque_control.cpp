/*
 * Runs torque control on an axis: a start latches the inputs, then the axis is claimed, the status
 * word is set up in the cyclic data, and one list carries limits, ramp and torque to the drive.
 * From then on that status word decides the outputs. The claim is tested again whenever the block
 * sends or watches, so another movement ends it as aborted. The shared shadow of the values sent
 * keeps unchanged ones out of the list.
 */
#include "mc_library/core/cyclic/setup.h"
#include "mc_library/core/motion/dynamics.h"
#include "mc_library/core/torque/torque_mode.h"
#include "shared/actions.h"

#include <vrd7/torque.h>

namespace vrd7::mc {
namespace {

// run() derives Busy from the range `claim` to `running`, so a new step that counts as busy
// belongs between these two.
enum class TorqueControlStep : u8 { idle, claim, setUpRead, send, awaitList, running, aborted, error = errorStep };

struct TorqueControl : Block<MC_TorqueControl_typ, TorqueControlStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    Next run(Step step)
    {
        fb.Busy = step >= Step::claim && step <= Step::running;
        switch (step) {
        case Step::idle: return fb.Execute ? begin() : endCall;
        // Nothing is claimed or converted yet, so a new edge can simply go back and latch the
        // inputs afresh.
        case Step::claim: return newEdge() ? Step::idle : claim();
        case Step::setUpRead: return setUpRead();
        case Step::send: return whileClaimed(&TorqueControl::send);
        case Step::awaitList: return awaitList();
        case Step::running: return whileClaimed(&TorqueControl::watch);
        case Step::aborted: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

    void afterSteps()
    {
        // The steps work on the flags and the outputs are copied from them here, so every way out
        // of `running` clears InTorque, Active and StatusBit2 together.
        if (fb.step == errorStep || !fb.Busy)
            fb.InTorqueFlag = fb.ActiveFlag = fb.StatusBit2Flag = false;
        fb.InTorque = fb.InTorqueFlag;
        fb.Active = fb.ActiveFlag;
        fb.StatusBit2 = fb.StatusBit2Flag;
    }

private:
    Next begin()
    {
        fb.InTorqueFlag = fb.SuppressInTorque = false;
        if (!start())
            return endCall;
        if (!hasTorqueControl(axis))
            return fail(Error::wrongAxisType);
        if (!mayStartTorqueControl(axis->state_word))
            return fail(Error::wrongState);
        // Written as a negation so that NaN, for which each comparison is false, is refused too.
        if (!(fb.TorqueRamp >= 0.0F))
            return fail(Error::invalidInput);
        fb.LatchedTorque = fb.Torque;
        fb.LatchedTorqueRamp = fb.TorqueRamp;
        fb.SpeedLimit = fb.Velocity;
        fb.AccelerationLimit = fb.Acceleration;
        return Step::claim;
    }

    Next claim()
    {
        if (!require(Check::initialised | Check::controllerOn | Check::homed))
            return endCall;
        if (!MotorUnits::hasScaling(axis))
            return fail(Error::invalidInput);
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        // A stop may have come while this step waited.
        if (!mayStartTorqueControl(axis->state_word))
            return fail(Error::wrongState);
        // Converts the latched values in place, so it must run once per start. It therefore stands
        // behind the last exit that repeats this step; a second pass would turn the torque's sign
        // back on an inverted axis.
        convertForMotor();
        fb.move_no = axis.claimAhead(id, AxisState::torqueControl);
        return Step::setUpRead;
    }

    void convertForMotor()
    {
        const MotorUnits motor{axis};
        if (countsInversely(axis))
            fb.LatchedTorque = -fb.LatchedTorque;
        fb.LatchedTorqueRamp = torqueRampToDrive(fb.LatchedTorqueRamp);
        // The limit follows the sign the torque has after the inversion. On an inverted axis a
        // Torque of 5 with a Velocity of 100 becomes -5, and -100 goes into the conversion.
        fb.SpeedLimit = motor.fromUser(fb.LatchedTorque < 0.0F ? -fb.SpeedLimit : fb.SpeedLimit);
        fb.AccelerationLimit = motor.accelerationLimit(fb.AccelerationLimit);
    }

    Next setUpRead()
    {
        const SetupResult setup =
            CyclicReadInit(*this, {{ParId::torqueControlStatus, sizeof(u16), &fb.ResultPos}}, {.movement_list = true});
        if (setup.outcome == SetupOutcome::aborted)
            return loseAxis();
        return afterSetup(*this, setup, Step::send);
    }

    Next whileClaimed(Next (TorqueControl::*step)())
    {
        // Read before the step runs, as send() decides from ActiveFlag whether the drive needs the
        // command to switch on.
        readStatus();
        if (!require(Check::controllerOn))
            return endCall;
        // Asked before the claim, so that an axis in errorStop gives an error and not an abort.
        if (axis.isIn(AxisState::errorStop))
            return fail(Error::continuousMoveNotPossible);
        // The number goes with the block's id, so that a later movement is not mistaken for the
        // one claimed here.
        return axis.mayStillSendFor(id, fb.move_no) ? (this->*step)() : loseAxis();
    }

    Next send()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        TorqueCtrlShadow& sent = axis->shadows.torque_control;
        addEventStartOff(list, axis);
        addEndDecelerations(list, axis);
        list.addChanged(ParId::torqueControlSource, ParId::torqueControlSetTorque, sent.source);
        list.addChanged(ParId::torqueControlRamp, fb.LatchedTorqueRamp, sent.ramp);
        list.addChanged(ParId::torqueControlSetTorque, fb.LatchedTorque, sent.set_torque);
        addSpeedLimits(list, sent);
        list.addChanged(ParId::torqueControlAccel, fb.AccelerationLimit, sent.acceleration);
        // The status lags: it still says active just after another movement has ended torque control.
        const bool starts = !fb.ActiveFlag || !axis.isIn(AxisState::torqueControl);
        if (starts)
            list.add(ParId::torqueControlCommand, ncSWITCH_ON);
        if (!list.send(id, {.movement = true, .reserved = true}))
            return endCall;
        // Even a list without an entry: the status read until the drive has answered a later frame speaks of what it
        // did before this start, of the torque before, of another block's torque control or of a drive that has
        // restarted since, and the axis may not know of that yet.
        fb.TorqueSent = true;
        return Step::awaitList;
    }

    // The limit against the torque goes first, so that the lower one never lies above the upper one.
    void addSpeedLimits(ListBuilder& list, TorqueCtrlShadow& sent) const
    {
        const MotorUnits motor{axis};
        if (fb.LatchedTorque < 0.0F) {
            // A torque of -5 opens the upper limit to the motor's own and then sets the lower one
            // to the negative SpeedLimit. A torque of 0 takes the other branch.
            list.addChanged(ParId::torqueControlUpperSpeed, motor.upperSpeedLimit(), sent.upper_speed);
            list.addChanged(ParId::torqueControlLowerSpeed, fb.SpeedLimit, sent.lower_speed);
        } else {
            list.addChanged(ParId::torqueControlLowerSpeed, motor.lowerSpeedLimit(), sent.lower_speed);
            list.addChanged(ParId::torqueControlUpperSpeed, fb.SpeedLimit, sent.upper_speed);
        }
    }

    Next awaitList()
    {
        readStatus();
        // Taken before the list is polled, so that an outcome is not taken up in a call that
        // cannot act on it. The shadow and the axis' state below are shared with other blocks.
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::refused: return loseAxis();
        // After a failed list the shadow no longer tells what the drive holds, so it must not keep
        // values out of the next start's list.
        case ListOutcome::failed: axis->shadows.torque_control = {}; return fail(Error::listTransferFailed);
        case ListOutcome::done: break;
        }
        if (axis.confirm(id, fb.move_no, AxisState::torqueControl))
            axis->state_fix_pending = false;
        // Marked only now that the list is done, so that watch() waits for cyclic data newer than
        // the drive's answer.
        fb.FrameCount = axis.channel().cyclic.renewalMark();
        return Step::running;
    }

    Next watch()
    {
        if (newEdge())
            return Step::idle;
        // Until then the status speaks of the torque before.
        if (axis.channel().cyclic.isRenewed(fb.FrameCount))
            fb.TorqueSent = false;
        fb.InTorqueFlag = status().isReached() && !fb.TorqueSent && !fb.SuppressInTorque;
        // If Execute is already low when the torque is reached, InTorque shows for this one call
        // and is then held back until the next start. While Execute stays high it follows the
        // status.
        if (fb.InTorqueFlag && !fb.Execute)
            fb.SuppressInTorque = true;
        fb.StatusBit2Flag = status().isSpeedLimited();
        return endCall;
    }

    void readStatus()
    {
        fb.TorqueStatus = axis.channel().cyclic.received<u16>(fb.ResultPos);
        fb.ActiveFlag = status().isActive();
    }

    TorqueControlStatus status() const { return {fb.TorqueStatus}; }
    Next loseAxis() { return abort(Step::aborted, axis->move_owner2); }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_TorqueControl(MC_TorqueControl_typ* instance)
{
    mc::callBlock<mc::TorqueControl>(*instance, FbId::torqueControl);
}
