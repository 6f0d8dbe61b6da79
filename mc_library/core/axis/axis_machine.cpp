/*
 * Takes an axis through its initialisation and then keeps it running, one step for a call of
 * runAxisMachine. A step returns the next init_state, or the present one to be tried again: first
 * the drive is awaited and a restart acknowledged, then comes the global init, and after it the
 * parameter writes that the axis needs. Once the state is unreferenced or referenced, updateAxis
 * does the work. Failures are kept in init_state too, until a reset or a new boot starts the
 * sequence over.
 */
#include "mc_library/core/axis/axis_machine.h"

#include "mc_library/core/runtime/nc_action.h"
#include "shared/hand_over.h"

namespace vrd7::mc {
namespace {

constexpr u32 automatMessageMode = 2;
constexpr f32 noSpeedLimit = 4294967296.0F;

// The axis stays in ErrorStop until it is reset, and is then initialised anew.
InitState fail(AxisView axis, InitState error)
{
    axis->state_word = AxisState::errorStop;
    // Says that the initialisation has ended, not that it went well. awaitReset clears it for the
    // next attempt.
    axis->init_done = true;
    return error;
}

// No block of the axis is past its wait for the initialisation, so whoever holds a lock has been cut off.
void breakLocks(AxisView axis)
{
    axis->lockMcObj.release();
    axis->lockMcObjParArray.breakOpen();
    axis.channel().lockMcModZkn.release();
    axis.channel().lockCyclData.breakOpen();
    axis.config().stop = {};
    // Each shift is cleared around its lock, which stays as breakOpen left it.
    for (ShiftState* shift : {&axis->phase_shift, &axis->offset_shift}) {
        shift->lock.breakOpen();
        *shift = {.lock = shift->lock};
    }
}

void renewShadows(AxisView axis)
{
    axis->aut_shadow = aut_default;
    for (AutStateShadow& state : axis->aut_shadow.states)
        state = defaultAutState(axis.dynamicLimits());
    axis->shadows = {};
    axis->coupling.aut_data_owner = FbId::none;
    axis->coupling.aut_shadow_invalid = false;
}

InitState awaitDrive(AxisView axis)
{
    const VRD7AXIS_typ& user = axis.user();
    axis->init_done = false;
    axis->init_error_held = false;
    axis->restart_seen = user.network.restart != 0;
    if (!axis.isOnNetwork() || user.message.error_count != 0 || axis.channel().cyc_state != ChannelState::running)
        return InitState::awaitDrive;

    const nc_mod_head& drive = *axis->mc_node->nc_mod;
    axis->drive_cycle_us = drive.cycle_us;
    // A cycle of 400 µs with a prescale of 2 gives 800 µs.
    axis->cyc_data_us = drive.cycle_us * drive.prescale;
    breakLocks(axis);
    // Stays set until adoptDriveSettings has run, so an attempt that fails in between does not
    // lose the restart.
    axis->renewal_due = axis->renewal_due || axis->restart_seen;
    if (axis->renewal_due)
        renewShadows(axis);
    ModuloInit(axis->modulo, user.monitor.position);
    axis->par_list.header.sent_cnt = 1; // the list is free from now on
    return InitState::acknowledgeRestart;
}

InitState acknowledgeRestart(AxisView axis)
{
    if (axis.user().network.restart == 0)
        return InitState::startGlobalInit;
    // A busy answer keeps the state, so the action is issued again at the next call.
    switch (McNcaction(axis, ncSYSTEM_RESTART, ncACKNOWLEDGE, FbId::initFunction)) {
    case Status::ok: return InitState::awaitAcknowledgement;
    case Status::busy: return InitState::acknowledgeRestart;
    default: return InitState::restartRefused;
    }
}

// The drive now has the values of the axis record.
InitState adoptDriveSettings(AxisView axis)
{
    const VRD7AXIS_typ& user = axis.user();
    const AxisDynamics& limits = user.limits.dynamics;
    setPLCopenParameters(*axis, user);
    axis->speed_limit_pos = axis.isReal() ? limits.speed_pos : noSpeedLimit;
    axis->speed_limit_neg = axis.isReal() ? limits.speed_neg : noSpeedLimit;
    axis->basis_move_par = user.basis_move.dynamics;
    // The coupling outlives a mere repeat of the init. It is cleared only when a renewal is due,
    // which has to be asked before the flag is reset below.
    if (axis->renewal_due)
        axis->coupling = {};
    axis->renewal_due = false;
    axis->plcopen.max_jerk = jerkOf(*axis, user);
    ModuloInit(axis->modulo, user.monitor.position);
    return InitState::writeMessageMode;
}

InitState startGlobalInit(AxisView axis)
{
    const VRD7AXIS_typ& user = axis.user();
    axis->home_mode_init = user.homing.mode;
    axis->home_option_init = user.homing.option;
    axis->vel_factor = static_cast<f32>(user.basis_move.vel_override) / AxisBasisMove::fullOverride;
    axis->acc_factor = static_cast<f32>(user.basis_move.acc_override) / AxisBasisMove::fullOverride;
    if (user.simulation.mode != 0)
        axis->mc_node->profile = &zwiFrames;

    // The global init has been done already and is not repeated. The settings are taken over again
    // only if a renewal is due.
    if (user.global.init != 0)
        return axis->renewal_due ? adoptDriveSettings(axis) : InitState::writeMessageMode;
    const bool accepted = McNcaction(axis, ncGLOBAL, ncINIT, FbId::initFunction) == Status::ok;
    return accepted ? InitState::awaitGlobalInit : InitState::startGlobalInit;
}

InitState awaitGlobalInit(AxisView axis)
{
    // Asked before the errors, so a finished init counts even with a message still pending.
    if (axis.user().global.init != 0)
        return adoptDriveSettings(axis);
    return axis.user().message.error_count != 0 ? fail(axis, InitState::failed) : InitState::awaitGlobalInit;
}

InitState write(AxisView axis, ParId parId, u32 value, InitState next)
{
    // The request gets the address of the value, so the value is kept in the axis: a local
    // variable would be gone before the answer comes.
    axis->par_value = value;
    // If the request is not accepted, the present state is returned and the write is tried again
    // at the next call.
    if (!requestParameter(axis, ncSET_PAR, parId, &axis->par_value, FbId::initFunction))
        return axis->init_state;
    axis->init_req_busy = true;
    return next;
}

InitState awaitWrite(AxisView axis, InitState next, InitState error)
{
    const Answer answer = parameterAnswer(axis);
    if (answer == Answer::pending)
        return axis->init_state;
    axis->init_req_busy = false;
    return answer == Answer::done ? next : fail(axis, error);
}

InitState writePeriod(AxisView axis)
{
    if (!axis->modulo.isPeriodic())
        return InitState::writeIgnoreSwEnds;
    return write(axis, axis.parIds().period, axis->modulo.period, InitState::awaitPeriod);
}

// Only a real axis without a period has ends.
InitState writeIgnoreSwEnds(AxisView axis)
{
    if (axis.isReal() && !axis->modulo.isPeriodic())
        return InitState::unreferenced;
    return write(axis, axis.parIds().ignoreSwEnds, 1, InitState::awaitIgnoreSwEnds);
}

InitState awaitIgnoreSwEnds(AxisView axis)
{
    const InitState next = awaitWrite(axis, InitState::unreferenced, InitState::swLimitsFailed);
    // Set only once the write has been confirmed, so this record does not run ahead of the drive.
    if (next == InitState::unreferenced)
        axis->plcopen.ignore_sw_ends = 1;
    return next;
}

InitState initialise(AxisView axis)
{
    switch (axis->init_state) {
    case InitState::fresh: axis->state_word = AxisState::notInitialised; [[fallthrough]];
    case InitState::awaitDrive: return awaitDrive(axis);
    case InitState::acknowledgeRestart: return acknowledgeRestart(axis);
    case InitState::awaitAcknowledgement:
        return axis.user().network.restart == 0 ? InitState::startGlobalInit : InitState::awaitAcknowledgement;
    case InitState::startGlobalInit: return startGlobalInit(axis);
    case InitState::awaitGlobalInit: return awaitGlobalInit(axis);
    case InitState::writeMessageMode:
        return write(axis, axis.parIds().autMessageMode, automatMessageMode, InitState::awaitMessageMode);
    case InitState::awaitMessageMode: return awaitWrite(axis, InitState::writePeriod, InitState::failed);
    case InitState::writePeriod: return writePeriod(axis);
    case InitState::awaitPeriod: return awaitWrite(axis, InitState::writeIgnoreSwEnds, InitState::failed);
    case InitState::writeIgnoreSwEnds: return writeIgnoreSwEnds(axis);
    case InitState::awaitIgnoreSwEnds: return awaitIgnoreSwEnds(axis);
    default: return axis->init_state;
    }
}

void leaveService(AxisView axis)
{
    axis->init_done = false;
    axis->init_state = InitState::awaitDrive;
    axis->init_req_busy = false;
    axis->power_on = false;
    axis->home_done = false;
    // An axis that has not got past notInitialised keeps that state instead of going to ErrorStop.
    if (!axis.isIn(AxisState::notInitialised))
        enterErrorStop(axis);
}

// The drive has not said that it has the channel. If its boot has ended without that, it never will.
void awaitChannel(AxisView axis)
{
    if (axis.user().network.phase != 0) {
        axis->init_state = InitState::awaitDrive;
        axis->init_done = false;
        axis->net_phase_seen = true;
    } else if (axis->net_phase_seen) {
        // Phase 0 counts as the end of a boot only if another phase was seen before. Forgetting
        // that here makes the failure happen once, and later calls leave the state as it is until
        // the next boot.
        axis->net_phase_seen = false;
        axis->init_state = fail(axis, InitState::failed);
    }
}

// An axis whose init has failed starts it again once it is back in its off state. One whose controller is on is held
// in ErrorStop until MC_Reset ends that, which leaves it standing with the controller on: that too restarts the init,
// or the axis would go back to ErrorStop for as long as its controller stays on.
void awaitReset(AxisView axis)
{
    const bool isReset = axis->init_error_held && !axis.isIn(AxisState::errorStop);
    if (axis.isIn(axis.offState()) || isReset) {
        axis->init_done = false;
        axis->init_error_held = false;
        axis->init_state = InitState::awaitDrive;
        // awaitDrive goes on only with a running channel, so one in another state is sent back to
        // wait for the network.
        if (axis.channel().cyc_state != ChannelState::running)
            axis.channel().cyc_state = ChannelState::awaitNetwork;
    } else if (axis->init_state != InitState::structureInvalid) {
        axis->state_word = AxisState::errorStop;
        // Lets the next calls take a state other than ErrorStop for the result of a reset.
        axis->init_error_held = true;
    }
}

void runPresentAxis(AxisView axis)
{
    axis->net_phase_seen = false;
    // Failures come first, so a failed axis waits for its reset here even if it is off the
    // network.
    if (errorOf(axis->init_state) != Error::none) {
        awaitReset(axis);
    } else if (axis->init_state > InitState::awaitDrive && !axis.isOnNetwork()) {
        // The comparison relies on the order of the enumerators: a step that needs the drive has
        // to be declared after awaitDrive.
        leaveService(axis);
    } else if (isAnyOf(axis->init_state, InitState::unreferenced, InitState::referenced)) {
        updateAxis(axis);
        // Comes after updateAxis, so that a ready axis has been updated once before others see
        // init_done.
        publish(axis->init_done, true);
    } else {
        axis->init_state = initialise(axis);
    }
}

} // namespace

void runAxisMachine(McObj& obj)
{
    const AxisView axis{obj};
    // The user's structure has to point back to this very object before more of it is read. On a
    // mismatch init_state is all that changes here.
    if (axis.user().header.nc_obj != obj.nc_obj) {
        obj.init_state = InitState::structureInvalid;
    } else if (!obj.deployed) {
        obj.init_state = InitState::failed;
        obj.init_done = true;
    } else if (obj.nc_obj->cyc_active == 0) {
        awaitChannel(axis);
    } else {
        runPresentAxis(axis);
    }
}

} // namespace vrd7::mc
