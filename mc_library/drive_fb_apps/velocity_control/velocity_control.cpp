// MC_QV_VelocityControl runs a real axis in the drive's speed control. The set speed, the additive speed and the torque
// limit go to three variables of a VAR instance through cyclic write slots; the drive's movement with cyclic set speed
// follows the first. The instance record is the record of what the block holds and has changed:
//
//   velocity_ticket  the channel's one velocity control, from enabling to the end of the way out
//   values_saved     the read list of the drive's own settings is done: from then on every end goes by the way out,
//                    which stops the axis and writes them back, and a lost drive leaves them to the channel's set-up
//   slots_held       the three write slots are this block's
//   next_step        the step after the list under way, or after the way out
#include "mc_library/core/cyclic/channel.h"
#include "mc_library/core/cyclic/setup.h"
#include "mc_library/core/motion/dynamics.h"
#include "mc_library/core/resources/drive_fb.h"
#include "mc_library/core/torque/torque_mode.h"
#include "mc_library/drive_fb_apps/way_out.h"

#include <vrd7/drive_control.h>

#include <cmath>

namespace vrd7::mc {
namespace {

enum class VelocityStep : u8 {
    idle,
    read,
    instances,
    setUpWrites,
    configure,
    startMove,
    active,
    writeController,
    awaitList,
    ended,
    aborted,
    leave = firstWayOutStep,
    error = errorStep
};

constexpr u8 modeTorqueLimit = 32;
constexpr u8 modeTorqueLimitAtStart = 40;
constexpr f32 smallestRamp = 0.1F;
constexpr u16 filterOff = 0;
constexpr u16 filterByTorqueLimit = 8;
constexpr u16 cyclicSpeedCommand = 260;
constexpr u16 arithFree = 0;
constexpr u16 arithProduct = 4;

enum Slot : u8 { setSpeedSlot, additiveSlot, torqueLimitSlot };

// The instance and configuration lists change what the axis' movement runs on, so they go as movements: a stop or
// another movement that comes first refuses them, and the block then ends as aborted.
constexpr ListOptions setUpOptions{.movement = true, .reserved = true};

struct VelocityControl : Block<MC_QV_VelocityControl_typ, VelocityStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::beforeSteps;

    // A lost drive cannot take the restore: the channel's next set-up writes the saved settings back.
    void beforeSteps()
    {
        if (fb.int_ErrorID == Error::communicationLost && isNetworkLost() && fb.values_saved) {
            TelegramRequests& telegram = axis.channel().telegram;
            if (!telegram.vc_request)
                telegram = savedSettings();
            fb.values_saved = fb.slots_held = false;
        }
    }

    Next run(Step step)
    {
        fb.Busy = step != Step::idle && step != Step::error && step != Step::aborted;
        if (isLeaving(step))
            return runWayOut(*this, step);
        // Not while a list is under way: the block may leave only once it has seen the list's end.
        if (!isAnyOf(step, Step::idle, Step::error, Step::aborted, Step::ended, Step::awaitList)) {
            const Check flags =
                step == Step::read ? Check::sameAxis | Check::initialised | Check::homed : Check::sameAxis;
            const CheckResult result = check(flags);
            if (result.error != Error::none)
                return leaveOrFail(result.error);
            if (!result.passed())
                return endCall;
        }
        switch (step) {
        case Step::idle: return fb.Enable ? begin() : endCall;
        case Step::read: return fb.Enable ? duringSetup(&VelocityControl::sendRead) : withdraw();
        case Step::instances: return fb.Enable ? duringSetup(&VelocityControl::sendInstances) : withdraw();
        case Step::setUpWrites: return setUpWrites();
        case Step::configure: return duringSetup(&VelocityControl::sendConfiguration);
        case Step::startMove: return fb.Enable ? duringSetup(&VelocityControl::sendStart) : end();
        case Step::active: return watch();
        case Step::writeController: return fb.Enable ? duringSetup(&VelocityControl::sendController) : end();
        case Step::awaitList: return awaitList();
        case Step::ended: return released();
        case Step::aborted: return holdAborted();
        case Step::error: return holdError();
        default: return endCall;
        }
    }

    void afterSteps()
    {
        const bool failed = fb.step == errorStep;
        fb.int_busy = fb.Busy && !failed;
        fb.int_active = fb.int_active && fb.Busy && !failed;
        fb.Active = fb.int_active;
        fb.int_error = failed;
        fb.SpeedControllerWritten = fb.controller_written && !failed;
    }

    // Every way out ends here: the pending state is this block's while it holds the velocity control.
    void releaseOwnLocks()
    {
        if (fb.velocity_ticket == Ticket::none || !axis)
            return;
        if (axis->pending_state == AxisState::velocityControl)
            axis->pending_state = AxisState::notInitialised;
        axis.channel().velocity_control.release(fb.velocity_ticket);
    }

    // The way out: the stop by the stop configuration, then the restore list.
    WayOutState<u16> wayOut() { return {fb.deferred_error, fb.next_step}; }

    // Only the block's own movement is stopped: an axis that MC_Power, a stop or another movement has taken, or one
    // whose movement has not yet started, keeps what it does. Whether a movement that another block has claimed takes
    // the axis shows when its list has ended. A stop, a switch-off or a fault that has the axis is let finish before
    // anything is decided or restored: the position controller keeps the source it had until the axis stands. Another
    // block's movement may never end, and is not waited for.
    bool maySettleStop() const
    {
        if (axis.isChangingHands())
            return false;
        return !axis.isMoving() || !axis.isIn(AxisState::disabled, AxisState::errorStop, AxisState::stopping);
    }

    std::optional<f32> stopDeceleration()
    {
        if (!mayHaveStarted() || axis.isIn(AxisState::errorStop))
            return std::nullopt;
        f32 deceleration = fb.deceleration;
        CopyDecelLimit(axis, deceleration);
        return deceleration;
    }

    // The block's movement, or its start list that may have reached the drive although the list failed, as long as no
    // other block or command has claimed the axis since.
    bool mayHaveStarted() const
    {
        return axis.isOwnedBy(id, fb.move_no) || (fb.move_no != 0 && axis.isClaimedBy(id, fb.move_no));
    }

    // Enable has come back before the axis stood, and nothing else has taken it: the block starts again.
    std::optional<Step> resumeAfterStop()
    {
        fb.stopping = true;
        if (!fb.Enable || fb.deferred_error != Error::none || !axis.isIn(AxisState::velocityControl))
            return std::nullopt;
        if (!convertInputs() || !haveRamps())
            return std::nullopt;
        fb.stopping = false;
        fb.enable_latch = true;
        return Step::configure;
    }

    // The controllers have their own settings, their own position source among them, before the monitor data go back
    // to the standard sources.
    void addWayOut(ListBuilder& list)
    {
        sendToSlot(setSpeedSlot, 0.0F);
        addControllerRestore(list, savedSettings());
        addMonitorRestore(list);
    }

    void leftDrive()
    {
        sendToSlot(torqueLimitSlot, 0.0F);
        fb.int_active = fb.controller_written = fb.stopping = false;
        if (axis.isControllerOn())
            axis.replace(AxisState::velocityControl, AxisState::standstill);
        fb.values_saved = false;
        releaseOwnLocks();
    }

private:
    Next begin()
    {
        fb.move_no = 0;
        fb.int_aborted = fb.controller_written = fb.stopping = fb.values_saved = fb.slots_held = false;
        fb.enable_latch = false;
        fb.deferred_error = Error::none;
        fb.saved_position_source = ParId::none;
        fb.Busy = true;
        if (!start())
            return endCall;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        if (!axis.channel().velocity_control.take(fb.velocity_ticket))
            return fail(Error::instanceAlreadyActive);
        if (Error error = admission(); error != Error::none) {
            releaseOwnLocks();
            return fail(error);
        }
        fb.mode_copy = fb.Mode;
        fb.controller_request = fb.WriteSpeedController;
        fb.gain = fb.SpeedControllerGain;
        fb.integral_time = fb.SpeedControllerIntegralTime;
        fb.enable_latch = true;
        axis->pending_state = AxisState::velocityControl;
        return Step::read;
    }

    Error admission()
    {
        if (!axis.isIn(AxisState::standstill))
            return Error::wrongState;
        if (axis.isOnCan())
            return Error::notAvailableOnCan;
        if (!hasTorqueControl(axis))
            return Error::wrongAxisType;
        if (!haveRamps())
            return Error::invalidInput;
        if (fb.Mode != modeTorqueLimit && fb.Mode != modeTorqueLimitAtStart)
            return Error::invalidInput;
        if (axis.user().encoder.units == 0 || axis.user().encoder.revolutions == 0)
            return Error::invalidInput;
        if (fb.WriteSpeedController && !hasFiniteController())
            return Error::invalidInput;
        return convertInputs() ? Error::none : Error::invalidInput;
    }

    // The inputs in drive units. False when one is not finite.
    bool convertInputs()
    {
        const f32 units = unitsFactor();
        const bool inverse = countsInversely(axis);
        fb.set_speed = fb.Velocity * units;
        fb.additive_speed = fb.AdditiveVelocity * units * (inverse ? -1.0F : 1.0F);
        fb.additive_motor = MotorUnits{axis}.fromDrive(fb.additive_speed);
        fb.torque_limit = inverse && (fb.Mode & modeTorqueLimit) != 0 ? -fb.TorqueLimit : fb.TorqueLimit;
        const bool rampsFinite = convertRamps();
        for (const f32 value : {fb.set_speed, fb.additive_motor, fb.torque_limit})
            if (!std::isfinite(value))
                return false;
        return rampsFinite;
    }

    // The ramps alone, in drive units, as the stop at the end takes them; 0 for one of 0.1 or less in axis units,
    // which the axis' limits then stand in for. False when one is not finite; the ramps are then those converted last.
    bool convertRamps()
    {
        const f32 units = unitsFactor();
        const f32 acceleration = fb.Acceleration * units;
        const f32 deceleration = fb.Deceleration * units;
        if (!std::isfinite(acceleration) || !std::isfinite(deceleration))
            return false;
        fb.acceleration = fb.Acceleration > smallestRamp ? acceleration : 0.0F;
        fb.deceleration = fb.Deceleration > smallestRamp ? deceleration : 0.0F;
        return true;
    }

    f32 unitsFactor() const { return static_cast<f32>(axis->modulo.units); }

    // Ramps that are not given take the limits that the axis' limit source names, for the start: there must be one.
    bool haveRamps() const
    {
        const bool hasLimitSource = axis->plcopen.dyn_option != DynOption::byAxisKind;
        return hasLimitSource || (fb.Acceleration > smallestRamp && fb.Deceleration > smallestRamp);
    }

    // The way out, to its end step. The speed controller keeps its additive set value from the VAR instance, which the
    // restore leaves as it is: the additive speed is 0 from the start of the stop on.
    Next leave(Error error = Error::none)
    {
        sendToSlot(additiveSlot, 0.0F);
        return leaveBy(*this, Step::ended, error);
    }

    // An error: once the drive's settings are saved, by the way out; before, at once.
    Next leaveOrFail(Error error)
    {
        if (fb.values_saved)
            return leave(error);
        return fail(error);
    }

    Next end()
    {
        fb.enable_latch = fb.Enable;
        return fb.values_saved ? leave() : Next{Step::idle};
    }

    Next withdraw() { return end(); }

    Next duringSetup(Next (VelocityControl::*send)())
    {
        if (axis.isIn(AxisState::errorStop))
            return leaveOrFail(Error::continuousMoveNotPossible);
        if (axis.isIn(AxisState::stopping, AxisState::disabled, AxisState::homing))
            return fb.values_saved ? leave() : abort(Step::aborted);
        return (this->*send)();
    }

    Next sendRead()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        list.addRead(ParId::actualPositionSource, &fb.saved_position_source);
        list.addRead(ParId::speedGain, &fb.saved_gain);
        list.addRead(ParId::speedIntegralTime, &fb.saved_integral_time);
        list.addRead(ParId::predictionTime, &fb.saved_prediction_time);
        return sent(list, {.reserved = true}, Step::instances);
    }

    Next sendInstances()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const ZknClaim claims[] = {{ZknType::var, 1, {id}, &fb.var_slot}, {ZknType::arith, 1, {id}, &fb.arith_slot}};
        const ClaimResult claim = claimInstances(axis, claims);
        if (claim.outcome == ClaimOutcome::busy)
            return endCall;
        if (claim.outcome == ClaimOutcome::refused)
            return leaveOrFail(claim.error);
        addNetwork(list, network());
        const f32 factor = 1.0F / MotorUnits{axis}.fromDrive(1.0F);
        list.add(arith()[ParId::arithFactor1], countsInversely(axis) ? -factor : factor);
        list.add(ParId::monitorSlot, u8{0});
        list.add(ParId::monitorParId, fb.saved_position_source);
        list.add(ParId::monitorSlot, u8{1});
        list.add(ParId::monitorParId, arith()[ParId::arithResultF32]);
        return sent(list, setUpOptions, Step::setUpWrites);
    }

    Next setUpWrites()
    {
        const SetupResult setup =
            CyclicWriteInit(*this, {{variables()[ParId::var0F32], sizeof(f32), &fb.write_slot[0]},
                                    {variables()[ParId::var1F32], sizeof(f32), &fb.write_slot[1]},
                                    {variables()[ParId::var2F32], sizeof(f32), &fb.write_slot[2]}});
        switch (setup.outcome) {
        case SetupOutcome::pending: return endCall;
        case SetupOutcome::done: break;
        case SetupOutcome::failed: return leaveOrFail(setup.error);
        default: return fb.values_saved ? leave() : abort(Step::aborted);
        }
        fb.slots_held = true;
        writeSetValues();
        return Step::configure;
    }

    Next sendConfiguration()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const bool active = fb.int_active;
        if (!active) {
            list.add(ParId::cyclicSpeedSource, variables()[ParId::var0F32]);
            list.add(ParId::additiveSpeedSource, variables()[ParId::var1F32]);
            list.add(ParId::currentFilter3A0, 0.0F);
            list.add(ParId::currentFilter3A1, 0.0F);
        }
        list.add(ParId::currentFilter3Type, filterOff);
        const ParId torqueLimit = variables()[ParId::var2F32];
        if (fb.mode_copy == modeTorqueLimit) {
            list.add(ParId::currentFilter3C1Source, ParId::motorPeakTorque);
            list.add(ParId::currentFilter3C0Source, torqueLimit);
        } else {
            list.add(ParId::currentFilter3C0Source, ParId::none);
            list.add(ParId::currentFilter3C1Source, torqueLimit);
        }
        if (!active) {
            list.add(ParId::predictionTime, axis->mc_node->rate_factor);
            list.add(ParId::actualPositionSource, ParId::setPosition);
        }
        if (fb.controller_request)
            addController(list);
        return sent(list, setUpOptions, Step::startMove);
    }

    Next sendStart()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        addDynamics(list, axis, startDynamics());
        list.add(variables()[ParId::var0F32], fb.set_speed);
        if (fb.mode_copy == modeTorqueLimitAtStart)
            list.add(variables()[ParId::var2F32], fb.torque_limit);
        list.add(ParId::currentFilter3Type, filterByTorqueLimit);
        list.add(axis.parIds().startCyclicSpeed, cyclicSpeedCommand);
        const Next next = sent(list, {.movement = true, .reserved = true}, Step::active);
        // A movement claims the axis once its list is accepted, under the record that the list holds.
        if (next.changesStep)
            fb.move_no = axis.claim(id, AxisState::velocityControl);
        return next;
    }

    // The axis' speed limits, and the block's ramps or, for one of 0.1 or less in axis units, the limits that the
    // axis' limit source names.
    AxisDynamics startDynamics() const
    {
        AxisDynamics dynamics = dynamicsFor(axis, 0.0F, fb.acceleration, fb.deceleration);
        const AxisDynamics& limits = axis.dynamicLimits();
        dynamics.speed_pos = limits.speed_pos;
        dynamics.speed_neg = limits.speed_neg;
        return dynamics;
    }

    Next sendController()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        addController(list);
        return sent(list, {}, Step::active);
    }

    bool hasFiniteController() const
    {
        return std::isfinite(fb.SpeedControllerGain) && std::isfinite(fb.SpeedControllerIntegralTime);
    }

    void addController(ListBuilder& list) const
    {
        list.add(ParId::speedGain, fb.gain);
        list.add(ParId::speedIntegralTime, fb.integral_time);
    }

    Next sent(ListTransaction& list, ListOptions options, Step next)
    {
        if (!list.send(id, options))
            return endCall;
        fb.waiting_from = fb.step;
        fb.next_step = raw(next);
        return nextCall(Step::awaitList);
    }

    Next awaitList()
    {
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        const auto from = static_cast<Step>(fb.waiting_from);
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::failed:
            if (from == Step::read)
                return fail(Error::invalidInput);
            return leave(Error::invalidInput);
        case ListOutcome::refused: return leave();
        case ListOutcome::done: break;
        }
        switch (from) {
        case Step::read: fb.values_saved = true; break;
        case Step::instances: markCreated(network()); break;
        case Step::configure: fb.controller_written = fb.controller_request; break;
        case Step::startMove:
            // A movement or a stop that has come after the list has the axis: the block ends without stopping it.
            if (!axis.confirm(id, fb.move_no, AxisState::velocityControl))
                return leave();
            axis->pending_state = AxisState::notInitialised;
            fb.int_active = true;
            break;
        case Step::writeController: fb.controller_written = true; break;
        default: break;
        }
        return static_cast<Step>(fb.next_step);
    }

    Next watch()
    {
        // The stop takes the deceleration that the program gives with Enable falling.
        if (!fb.Enable) {
            if (!convertRamps()) {
                fb.enable_latch = false;
                return leave(Error::invalidInput);
            }
            return end();
        }
        if (!convertInputs())
            return leave(Error::invalidInput);
        writeSetValues();
        fb.controller_request = fb.WriteSpeedController;
        if (axis.isIn(AxisState::errorStop))
            return leave(Error::continuousMoveNotPossible);
        if (!axis.isIn(AxisState::velocityControl))
            return leave();
        if (fb.Mode != fb.mode_copy)
            return leave(Error::inputChangedWhileEnabled);
        fb.int_active = true;
        if (!fb.WriteSpeedController) {
            fb.controller_request = fb.controller_written = false;
            return endCall;
        }
        if (fb.controller_written)
            return endCall;
        if (!hasFiniteController())
            return leave(Error::invalidInput);
        fb.gain = fb.SpeedControllerGain;
        fb.integral_time = fb.SpeedControllerIntegralTime;
        return Step::writeController;
    }

    // After the way out without an error: a block whose Enable has stayed was ended by something else.
    Next released()
    {
        if (fb.Enable && fb.enable_latch)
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

    void writeSetValues()
    {
        sendToSlot(setSpeedSlot, fb.set_speed);
        sendToSlot(additiveSlot, fb.additive_motor);
        sendToSlot(torqueLimitSlot, fb.torque_limit);
    }

    // Only into slots that the set-up has given this block.
    void sendToSlot(Slot slot, f32 value)
    {
        if (fb.slots_held)
            axis.channel().cyclic.send(fb.write_slot[slot], value);
    }

    TelegramRequests savedSettings() const
    {
        return {.vc_request = true,
                .integral_time = fb.saved_integral_time,
                .gain = fb.saved_gain,
                .prediction_time = fb.saved_prediction_time,
                .position_source = fb.saved_position_source};
    }

    DriveFb variables() const { return {axis, ZknType::var, fb.var_slot}; }
    DriveFb arith() const { return {axis, ZknType::arith, fb.arith_slot}; }

    std::array<InstanceGroup, 2> network() const
    {
        static constexpr FbEntry speedInAxisUnits[] = {{ParId::arithMode, arithFree},
                                                       {ParId::arithInput1, ParId::actualSpeed},
                                                       {ParId::arithInput2, ParId::constantZero},
                                                       {ParId::arithMode, arithProduct}};
        return {{{variables(), ParId::var0F32}, {arith(), ParId::arithMode, speedInAxisUnits}}};
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_VelocityControl(MC_QV_VelocityControl_typ* instance)
{
    mc::callBlock<mc::VelocityControl>(*instance, FbId::qvVelocityControl);
}
