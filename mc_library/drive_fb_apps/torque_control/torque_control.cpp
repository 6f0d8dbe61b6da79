// MC_QV_TorqueControl keeps a real axis in the drive's torque control while it is enabled. A BIT instance packs the
// torque-control status and the status of the drive's event start into one word, which the block reads in every cycle.
// The instance record is the record of what the block holds and has changed:
//
//   drive_changed    a list that starts torque control or arms its start has been accepted: from then on every end
//                    goes by the way out, which ends torque control and disarms the start
//   limits_narrowed  the speed-limit calculation has narrowed the limits of this set-up, which it does once
//   next_step        the step after the list under way, or after the way out
#include "mc_library/core/cyclic/setup.h"
#include "mc_library/core/module/mc_list.h"
#include "mc_library/core/motion/dynamics.h"
#include "mc_library/core/resources/packed_word.h"
#include "mc_library/core/torque/torque_mode.h"
#include "mc_library/drive_fb_apps/way_out.h"
#include "shared/actions.h"

#include <vrd7/drive_control.h>

#include <cmath>

namespace vrd7::mc {
namespace {

enum class QvTorqueStep : u8 {
    idle,
    setUpRead = 6,
    readConstant = 10,
    instances = 20,
    parameters = 30,
    start = 90,
    active = 100,
    released = 111,
    aborted = 120,
    awaitList = 200,
    leave = firstWayOutStep,
    error = errorStep
};

// The bits of Mode.
constexpr u16 needNotBeHomed = 1;
constexpr u16 axisSpeedLimits = 2;
constexpr u16 speedLimitCalculation = 4;
constexpr u16 timeLimit = 8;
constexpr u16 highestMode = 15;

constexpr f32 leastLimitGap = 1.1920929e-7F;
constexpr f32 longestMaxTime = 3600.0F;
constexpr f32 sqrt2 = 1.4142135F;
constexpr u16 armOnce = 1;

// The word that the BIT instance packs: the torque-control status and whether the event start is armed.
constexpr PackedField torqueStatusField{7, 0};
constexpr PackedField eventArmedField{1, 8};

struct QvTorqueControl : Block<MC_QV_TorqueControl_typ, QvTorqueStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::beforeSteps;

    // The word as it arrived in the last cycle, once the block's own values are in force: until its first list is done,
    // the drive may still be in the torque control of another block.
    void beforeSteps()
    {
        const auto step = static_cast<Step>(fb.step);
        const auto from = static_cast<Step>(fb.waiting_from);
        const bool isOwn =
            isAnyOf(step, Step::start, Step::active) || (step == Step::awaitList && from == Step::start) ||
            (fb.update_latch && (step == Step::parameters || (step == Step::awaitList && from == Step::parameters)));
        if (!isOwn || !axis)
            return;
        fb.status_word = axis.channel().cyclic.received<u16>(fb.status_offset);
        fb.int_active = status().isActive();
        fb.event_armed = eventArmedField.of(fb.status_word) != 0;
    }

    Next run(Step step)
    {
        fb.Busy = !isAnyOf(step, Step::idle, Step::error, Step::aborted, Step::released);
        if (isLeaving(step))
            return runWayOut(*this, step);
        if (step >= Step::setUpRead && step <= Step::active) {
            const Check flags = step >= Step::readConstant && step < Step::active
                                    ? Check::sameAxis | Check::controllerOn
                                    : Check::sameAxis;
            const CheckResult result = check(flags);
            if (result.error != Error::none)
                return leaveOrFail(result.error);
            if (!result.passed())
                return endCall;
            if (axis.isIn(AxisState::errorStop))
                return leaveOrFail(Error::continuousMoveNotPossible);
        }
        switch (step) {
        case Step::idle: return fb.Enable ? begin() : endCall;
        case Step::readConstant: return fb.Enable ? duringSetup(&QvTorqueControl::sendRead) : Step::idle;
        case Step::instances: return fb.Enable ? duringSetup(&QvTorqueControl::sendInstances) : Step::idle;
        case Step::setUpRead: return setUpRead();
        case Step::parameters: return parameters();
        case Step::start: return whileOwned(&QvTorqueControl::sendStart);
        case Step::active: return whileOwned(fb.Enable ? &QvTorqueControl::watch : &QvTorqueControl::stop);
        case Step::awaitList: return awaitList();
        case Step::released: return released();
        case Step::aborted: return holdAborted();
        case Step::error: return holdError();
        default: return endCall;
        }
    }

    void afterSteps()
    {
        const bool failed = fb.step == errorStep;
        const bool shown = fb.Busy && !failed && !fb.CommandAborted;
        if (!shown || !fb.int_active)
            fb.int_in_torque = false;
        fb.int_busy = fb.Busy && !failed;
        fb.int_error = failed;
        fb.Active = shown && fb.int_active;
        fb.InTorque = shown && fb.int_in_torque;
        fb.UpdateDone = shown && fb.int_update_done;
        fb.StartReady = shown && fb.int_start_ready;
        fb.SpeedLimitActive = shown && fb.int_speed_limited;
    }

    // The way out: the stop list, which ends torque control and disarms its start.
    WayOutState<u16> wayOut() { return {fb.deferred_error, fb.next_step}; }

    ListOptions wayOutOptions() const { return {.reserved = true}; }

    // A block that another has taken over sends nothing: the movement that took the axis has ended torque control, and
    // the start may be another block's by now.
    void addWayOut(ListBuilder& list)
    {
        fb.int_in_torque = fb.int_update_done = fb.int_start_ready = fb.int_speed_limited = false;
        if (!hasAxis())
            return;
        const AxisDynamics& limits = axis.user().limits.dynamics;
        const f32 ramp = toDriveUnits(fb.acceleration);
        DriveShadows& shadows = axis->shadows;
        list.addChanged(ParId::enableDecelPos, ramp, shadows.enable_decel_pos);
        list.addChanged(ParId::enableDecelNeg, ramp, shadows.enable_decel_neg);
        list.add(axis.parIds().eventStartMode, eventStartOff);
        list.add(ParId::torqueControlCommand, ncSWITCH_OFF);
        list.addForced(ParId::enableDecelPos, limits.decel_pos, shadows.enable_decel_pos.value);
        list.addForced(ParId::enableDecelNeg, limits.decel_neg, shadows.enable_decel_neg.value);
    }

    // Under the axis record. The owner stays: a movement that comes later takes the axis from it.
    void leftDrive()
    {
        fb.drive_changed = fb.int_active = fb.event_armed = false;
        fb.update_latch = fb.start_latch = false;
        if (hasAxis())
            axis.replace(AxisState::torqueControl, axis.isControllerOn() ? AxisState::standstill : AxisState::disabled);
    }

    // The axis is still the block's, or claimed by it, and not another's.
    bool hasAxis() const { return axis.isOwnedBy(id, fb.move_no) || axis.isClaimedBy(id, fb.move_no); }

private:
    Next begin()
    {
        fb.enable_latch = fb.update_latch = fb.start_latch = fb.drive_changed = fb.limits_narrowed = false;
        fb.int_aborted = fb.int_update_done = fb.int_start_ready = fb.int_speed_limited = false;
        fb.int_in_torque = fb.int_active = fb.event_armed = fb.awaiting_status = false;
        fb.mode_copy = 0;
        fb.waiting_from = fb.next_step = 0;
        fb.start_tick = 0;
        fb.status_word = 0;
        fb.deferred_error = Error::none;
        fb.Busy = true;
        if (!start())
            return endCall;
        if (!hasTorqueControl(axis))
            return fail(Error::wrongAxisType);
        if (const Error error = inputError(); error != Error::none)
            return fail(error);
        const Check ready = (fb.Mode & needNotBeHomed) != 0 ? Check::initialised | Check::controllerOn
                                                            : Check::initialised | Check::controllerOn | Check::homed;
        if (!require(ready))
            return endCall;
        if (!mayEnableIn(axis->state_word))
            return fail(Error::wrongState);
        if (!MotorUnits::hasScaling(axis) || axis.user().encoder.revolutions == 0)
            return fail(Error::invalidInput);
        if ((fb.Mode & speedLimitCalculation) != 0 && !(axis.user().limits.motor_factor != 0.0F))
            return fail(Error::internalError);
        if (!setUpValues())
            return fail(Error::invalidInput);
        fb.start_latch = fb.Start;
        fb.enable_latch = true;
        return Step::readConstant;
    }

    static bool mayEnableIn(AxisState state)
    {
        using enum AxisState;
        const AxisState base = plcopenState(state);
        return isAnyOf(state, disabled, standstill, discreteMotion, halting, discreteEventMove, continuousMotion,
                       continuousEventMove, torqueControl, otherMotion) ||
               base == synchronizedMotion;
    }

    // Why the inputs are not valid, if so.
    Error inputError() const
    {
        const u16 mode = fb.Mode;
        if (!(fb.TorqueRamp >= 0.0F) || mode > highestMode || (mode & 6) == 6)
            return Error::invalidInput;
        if ((mode & axisSpeedLimits) == 0 && !(fb.VelocityUpperLimit - fb.VelocityLowerLimit >= leastLimitGap))
            return Error::invalidInput;
        if (!(fb.MaxTime >= 0.0F && fb.MaxTime <= longestMaxTime))
            return Error::invalidInput;
        for (const f32 value :
             {fb.Torque, fb.TorqueRamp, fb.VelocityUpperLimit, fb.VelocityLowerLimit, fb.Acceleration})
            if (!std::isfinite(value))
                return Error::invalidInput;
        if (fb.update_latch && (mode & speedLimitCalculation) != 0 && (fb.mode_copy & speedLimitCalculation) == 0)
            return Error::inputChangedWhileEnabled;
        return Error::none;
    }

    // The values of a set-up or an update, as the drive takes them. False when one is not finite.
    bool setUpValues()
    {
        const MotorUnits motor{axis};
        f32 upper = motor.fromUser(fb.VelocityUpperLimit);
        f32 lower = motor.fromUser(fb.VelocityLowerLimit);
        fb.set_torque = fb.Torque;
        if (countsInversely(axis)) {
            const f32 upperBefore = upper;
            upper = -lower;
            lower = -upperBefore;
            fb.set_torque = -fb.Torque;
        }
        fb.upper_limit = upper;
        fb.lower_limit = lower;
        fb.acceleration = motor.accelerationLimit(fb.Acceleration);
        fb.torque_ramp = torqueRampToDrive(fb.TorqueRamp);
        fb.mode_copy = fb.Mode;
        fb.time_limit = static_cast<u32>(fb.MaxTime * 1000000.0F);
        fb.event_par_id = fb.StartEventParID;
        fb.torque_par_id = fb.TorqueParID;
        fb.limits_narrowed = false;
        for (const f32 value : {fb.upper_limit, fb.lower_limit, fb.acceleration, toDriveUnits(fb.acceleration)})
            if (!std::isfinite(value))
                return false;
        return true;
    }

    f32 toDriveUnits(f32 motorRate) const { return motorRate / MotorUnits{axis}.fromDrive(1.0F); }

    // Narrows the speed limits by the speed that the set torque calls for, once for each set-up or update.
    Error narrowLimits()
    {
        if ((fb.mode_copy & speedLimitCalculation) == 0 || fb.limits_narrowed)
            return Error::none;
        const f32 motorFactor = axis.user().limits.motor_factor;
        if (!(fb.torque_constant != 0.0F) || !(motorFactor != 0.0F))
            return Error::internalError;
        const f32 speed = std::fabs(fb.set_torque) / ((fb.torque_constant / sqrt2) * motorFactor);
        const f32 upper = fb.upper_limit - speed;
        const f32 lower = fb.lower_limit + speed;
        if (!std::isfinite(upper) || !std::isfinite(lower) || upper < lower)
            return Error::invalidInput;
        fb.upper_limit = upper;
        fb.lower_limit = lower;
        fb.limits_narrowed = true;
        return Error::none;
    }

    // Once the drive may be in torque control, or may start it, or the axis is in the block's torque control state, the
    // block leaves by the way out; before, at once.
    Next leaveOrFail(Error error)
    {
        if (mustLeave())
            return leaveBy(*this, Step::released, error);
        return fail(error);
    }

    bool mustLeave() const
    {
        return fb.drive_changed || fb.int_active ||
               (axis.isOwnedBy(id, fb.move_no) && axis.isIn(AxisState::torqueControl));
    }

    // Active or not, the axis is in the block's torque control state, which the stop list ends.
    Next stop() { return leaveBy(*this, Step::released); }

    Next end() { return mustLeave() ? leaveBy(*this, Step::released) : Next{Step::idle}; }

    Next duringSetup(Next (QvTorqueControl::*send)())
    {
        if (axis.isIn(AxisState::stopping, AxisState::disabled, AxisState::homing))
            return abort(Step::aborted);
        return (this->*send)();
    }

    Next sendRead()
    {
        if ((fb.mode_copy & speedLimitCalculation) == 0)
            return Step::instances;
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        fb.torque_constant = 0.0F;
        list.addRead(ParId::motorTorqueConstant, &fb.torque_constant);
        return sent(list, {}, Step::instances);
    }

    Next sendInstances()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const ZknClaim claims[] = {{ZknType::bit, 1, {id}, &fb.bit_slot}};
        const ClaimResult claim = claimInstances(axis, claims);
        if (claim.outcome == ClaimOutcome::busy)
            return endCall;
        if (claim.outcome == ClaimOutcome::refused)
            return fail(claim.error);
        addNetwork(list, network());
        if (!list.send(id, {.movement = true, .reserved = true}))
            return endCall;
        // The read of the status belongs to the torque control, which claims the axis now.
        fb.move_no = axis.claim(id, AxisState::torqueControl);
        fb.waiting_from = raw(Step::instances);
        fb.next_step = raw(Step::setUpRead);
        return nextCall(Step::awaitList);
    }

    Next setUpRead()
    {
        const SetupResult setup =
            CyclicReadInit(*this, {{packedWord(bit()), sizeof(u16), &fb.status_offset}}, {.movement_list = true});
        switch (setup.outcome) {
        case SetupOutcome::pending: return endCall;
        case SetupOutcome::done: return Step::parameters;
        case SetupOutcome::failed: return fail(setup.error);
        case SetupOutcome::aborted: return abort(Step::aborted);
        case SetupOutcome::restarted:
        case SetupOutcome::withdrawn: return Step::idle;
        }
        return endCall;
    }

    Next parameters()
    {
        if (!fb.Enable)
            return end();
        if (const Error error = narrowLimits(); error != Error::none)
            return leaveOrFail(error);
        if (axis.isIn(AxisState::stopping, AxisState::disabled, AxisState::homing))
            return abort(Step::aborted);
        // A stop or a fault since the claim, which may have come and gone between two calls, has ended what the drive
        // was doing: torque control must not start after it. An update is the owner's.
        if (!fb.update_latch && !axis.mayStillSendFor(id, fb.move_no))
            return abort(Step::aborted);
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const bool startsOrArms = addParameters(list);
        if (!list.send(id, {.movement = true, .reserved = true}))
            return endCall;
        fb.drive_changed = fb.drive_changed || startsOrArms;
        fb.waiting_from = raw(Step::parameters);
        fb.next_step = raw(Step::active);
        return nextCall(Step::awaitList);
    }

    // True when the list starts torque control or arms its start.
    bool addParameters(ListBuilder& list)
    {
        DriveShadows& shadows = axis->shadows;
        TorqueCtrlShadow& sent = shadows.torque_control;
        const AxisDynamics& limits = axis.user().limits.dynamics;
        // Without Start the list takes the axis all the same, with no command that would end an armed event move.
        addEventStartOff(list, axis);
        // Torque control from before ends first; the decelerations of the end are then written anew.
        const bool endsEarlier = axis.isIn(AxisState::torqueControl) && !fb.update_latch && !fb.start_latch;
        if (endsEarlier) {
            const f32 ramp = toDriveUnits(fb.acceleration);
            list.addChanged(ParId::enableDecelPos, ramp, shadows.enable_decel_pos);
            list.addChanged(ParId::enableDecelNeg, ramp, shadows.enable_decel_neg);
            list.add(ParId::torqueControlCommand, ncSWITCH_OFF);
        }
        if (fb.torque_par_id != ParId::none) {
            list.addChanged(ParId::torqueControlSource, fb.torque_par_id, sent.source);
        } else {
            list.addChanged(ParId::torqueControlSource, ParId::torqueControlSetTorque, sent.source);
            if (list.addChanged(ParId::torqueControlSetTorque, fb.set_torque, sent.set_torque) && fb.update_latch) {
                fb.int_in_torque = false;
                fb.awaiting_status = true;
            }
        }
        list.addChanged(ParId::torqueControlRamp, fb.torque_ramp, sent.ramp);
        addSpeedLimits(list, sent);
        list.addChanged(ParId::torqueControlAccel, fb.acceleration, sent.acceleration);
        list.addChanged(ParId::enableDecelPos, limits.decel_pos, shadows.enable_decel_pos, endsEarlier);
        list.addChanged(ParId::enableDecelNeg, limits.decel_neg, shadows.enable_decel_neg, endsEarlier);
        bool startsOrArms = false;
        if (fb.event_par_id != ParId::none) {
            EventStartShadow& event = shadows.event_start;
            list.addChanged(axis.parIds().eventStartSource, fb.event_par_id, event.source);
            list.addChanged(axis.parIds().eventStartCommand, ParId::torqueControlCommand, event.command);
            list.add(axis.parIds().eventStartMode, armOnce);
            startsOrArms = true;
        }
        if (!fb.int_active && fb.start_latch) {
            list.add(ParId::torqueControlCommand, ncSWITCH_ON);
            startsOrArms = true;
        }
        return startsOrArms;
    }

    // The drive's lower limit stays at or below its upper one at every moment.
    void addSpeedLimits(ListBuilder& list, TorqueCtrlShadow& sent) const
    {
        if ((fb.mode_copy & axisSpeedLimits) != 0) {
            const MotorUnits motor{axis};
            list.addChanged(ParId::torqueControlUpperSpeed, motor.upperSpeedLimit(), sent.upper_speed);
            list.addChanged(ParId::torqueControlLowerSpeed, motor.lowerSpeedLimit(), sent.lower_speed);
            return;
        }
        const bool upperFirst = fb.lower_limit > sent.upper_speed.value || fb.upper_limit > sent.lower_speed.value;
        if (upperFirst) {
            list.addChanged(ParId::torqueControlUpperSpeed, fb.upper_limit, sent.upper_speed);
            list.addChanged(ParId::torqueControlLowerSpeed, fb.lower_limit, sent.lower_speed);
        } else {
            list.addChanged(ParId::torqueControlLowerSpeed, fb.lower_limit, sent.lower_speed);
            list.addChanged(ParId::torqueControlUpperSpeed, fb.upper_limit, sent.upper_speed);
        }
    }

    Next whileOwned(Next (QvTorqueControl::*step)())
    {
        if (!axis.isOwnedBy(id, fb.move_no))
            return abort(Step::aborted);
        return (this->*step)();
    }

    Next sendStart()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        list.add(ParId::torqueControlCommand, ncSWITCH_ON);
        addEndDecelerations(list, axis);
        if (!list.send(id, {.movement = true, .reserved = true}))
            return endCall;
        fb.drive_changed = true;
        fb.waiting_from = raw(Step::start);
        fb.next_step = raw(Step::active);
        return nextCall(Step::awaitList);
    }

    Next awaitList()
    {
        const auto from = static_cast<Step>(fb.waiting_from);
        if (from == Step::parameters || from == Step::start)
            fb.int_start_ready = false;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::failed: forgetShadows(); return leaveOrFail(Error::listTransferFailed);
        case ListOutcome::refused: return mustLeave() ? end() : abort(Step::aborted);
        case ListOutcome::done: break;
        }
        switch (from) {
        case Step::readConstant:
            if (!(fb.torque_constant != 0.0F))
                return fail(Error::internalError);
            break;
        case Step::instances: markCreated(network()); break;
        case Step::parameters:
            if (!axis.isIn(AxisState::stopping, AxisState::errorStop))
                axis.confirm(id, fb.move_no, AxisState::torqueControl);
            if (fb.update_latch)
                fb.int_update_done = true;
            // The drive has the new torque from now on.
            fb.torque_mark = axis.channel().cyclic.renewalMark();
            break;
        default: break;
        }
        return static_cast<Step>(fb.next_step);
    }

    Next sent(ListTransaction& list, ListOptions options, Step next)
    {
        if (!list.send(id, options))
            return endCall;
        fb.waiting_from = fb.step;
        fb.next_step = raw(next);
        return nextCall(Step::awaitList);
    }

    // After a list that failed, the drive may have taken any of its values.
    void forgetShadows()
    {
        DriveShadows& shadows = axis->shadows;
        shadows.torque_control = {};
        shadows.enable_decel_pos.forget();
        shadows.enable_decel_neg.forget();
        shadows.event_start = {};
    }

    Next watch()
    {
        // Until the cyclic data are newer than the last set torque, its status speaks of the one before.
        if (fb.awaiting_status && axis.channel().cyclic.isRenewed(fb.torque_mark))
            fb.awaiting_status = false;
        fb.int_in_torque = status().isReached() && !fb.awaiting_status;
        fb.int_speed_limited = status().isSpeedLimited();
        if (fb.int_active)
            fb.int_start_ready = false;
        else if (!fb.start_latch)
            fb.int_start_ready = fb.event_par_id != ParId::none ? fb.event_armed : true;
        if ((fb.mode_copy & timeLimit) != 0 && hasOverrunTime())
            return leaveBy(*this, Step::released, Error::maximumTimeExceeded);
        if (!fb.Start) {
            fb.start_latch = false;
        } else if (!fb.start_latch && !fb.int_active) {
            fb.start_latch = true;
            return Step::start;
        }
        if (!fb.Update) {
            fb.update_latch = fb.int_update_done = false;
            return endCall;
        }
        if (fb.update_latch)
            return endCall;
        fb.update_latch = true;
        if (const Error error = inputError(); error != Error::none)
            return leaveOrFail(error);
        if (!setUpValues())
            return leaveOrFail(Error::invalidInput);
        fb.int_start_ready = false;
        return Step::parameters;
    }

    // The time runs only while a speed limit is in force, and from a tick that is not 0.
    bool hasOverrunTime()
    {
        const auto& manager = *library.p_nc_list;
        if (!fb.int_speed_limited) {
            fb.start_tick = 0;
            return false;
        }
        if (fb.start_tick == 0) {
            fb.start_tick = manager.tick_cnt;
            return false;
        }
        return manager.tick_cnt - fb.start_tick > fb.time_limit / manager.tick_us;
    }

    // After the way out without an error: a block whose Enable has stayed was ended by something else.
    Next released()
    {
        if (fb.Enable)
            return abort(Step::aborted);
        return Step::idle;
    }

    Next holdAborted()
    {
        if (!fb.Enable)
            return Step::idle;
        fb.CommandAborted = fb.int_aborted;
        return endCall;
    }

    TorqueControlStatus status() const { return {static_cast<u16>(torqueStatusField.of(fb.status_word))}; }

    DriveFb bit() const { return {axis, ZknType::bit, fb.bit_slot}; }

    std::array<InstanceGroup, 1> network() const
    {
        static constexpr PackedWord word{
            {{ParId::torqueControlStatus, torqueStatusField}, {ParId::eventStartStatus, eventArmedField}}};
        return {{{bit(), ParId::bitMode, word.entries()}}};
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_TorqueControl(MC_QV_TorqueControl_typ* instance)
{
    mc::callBlock<mc::QvTorqueControl>(*instance, FbId::qvTorqueControl);
}
