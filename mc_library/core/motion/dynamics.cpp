/*
 * Turns a block's speeds, ramps and overrides into values for the drive. Values that are missing
 * or too high are first settled from the axis record, then compared with shadows of what the drive
 * has, so that unchanged ones need no entry. The shadows belong to the axis, not to the block, so
 * blocks that take turns on one axis share them. The order of entries counts: the event start is
 * switched off first, then torque control, and the start of the new movement comes last.
 */
#include "mc_library/core/motion/dynamics.h"

#include "shared/actions.h"

namespace vrd7::mc {
namespace {

f32 decelerationOf(const AxisDynamics& dynamics, bool negative)
{
    return negative ? dynamics.decel_neg : dynamics.decel_pos;
}

u16 overrideWord(f32 factor)
{
    // Adding 0.5 before the cut rounds to the nearest step. A product that has no u16 value
    // becomes full override, not standstill.
    return truncated<u16>(f64{factor} * AxisBasisMove::fullOverride + 0.5).value_or(AxisBasisMove::fullOverride);
}

} // namespace

void CopyDecelLimit(AxisView axis, f32& deceleration)
{
    const DynOption option = axis->plcopen.dyn_option;
    // Under byAxisKind the positive side is taken, whichever way the axis moves.
    const bool negative = option != DynOption::byAxisKind && axis->last_speed < 0.0F;
    const f32 limit = decelerationOf(axis.user().limits.dynamics, negative);
    const bool limited = option == DynOption::limits || axis.isReal();
    const bool fromLimits = limited && option != DynOption::basisMove;

    // Written this way round so that NaN fails the test and is replaced, as a negative value is.
    const bool given = deceleration > negligibleRamp;
    if (!given)
        deceleration = fromLimits ? limit : decelerationOf(axis.user().basis_move.dynamics, negative);
    else if (limited && deceleration > limit)
        deceleration = limit;
}

AxisDynamics dynamicsFor(AxisView axis, f32 velocity, f32 acceleration, f32 deceleration)
{
    const DynOption option = axis->plcopen.dyn_option;
    const AxisDynamics& standIn =
        option == DynOption::limits ? axis.user().limits.dynamics : axis.user().basis_move.dynamics;
    const auto pick = [&](f32 value, f64 negligible, f32 replacement) {
        return option != DynOption::byAxisKind && value <= negligible ? replacement : value;
    };
    return {
        .speed_pos = pick(velocity, negligibleSpeed, standIn.speed_pos),
        .speed_neg = pick(velocity, negligibleSpeed, standIn.speed_neg),
        .accel_pos = pick(acceleration, negligibleRamp, standIn.accel_pos),
        .decel_pos = pick(deceleration, negligibleRamp, standIn.decel_pos),
        .accel_neg = pick(acceleration, negligibleRamp, standIn.accel_neg),
        .decel_neg = pick(deceleration, negligibleRamp, standIn.decel_neg),
    };
}

void addDynamics(ListBuilder& list, AxisView axis, const AxisDynamics& dynamics)
{
    // A limit of 0 bars a direction, and the drive would refuse any speed for it.
    const f32 positive = axis->speed_limit_pos == 0.0F ? 0.0F : dynamics.speed_pos;
    const f32 negative = axis->speed_limit_neg == 0.0F ? 0.0F : dynamics.speed_neg;
    list.addChanged(axis.parIds().moveSpeedPos, positive, axis->basis_move_par.speed_pos);
    list.addChanged(axis.parIds().moveSpeedNeg, negative, axis->basis_move_par.speed_neg);
    addRamps(list, axis, dynamics);
}

void addRamps(ListBuilder& list, AxisView axis, const AxisDynamics& dynamics)
{
    AxisDynamics& sent = axis->basis_move_par;
    list.addChanged(axis.parIds().moveAccelPos, dynamics.accel_pos, sent.accel_pos);
    list.addChanged(axis.parIds().moveDecelPos, dynamics.decel_pos, sent.decel_pos);
    list.addChanged(axis.parIds().moveAccelNeg, dynamics.accel_neg, sent.accel_neg);
    list.addChanged(axis.parIds().moveDecelNeg, dynamics.decel_neg, sent.decel_neg);
}

void addTorqueControlStop(ListBuilder& list, AxisView axis, f32& deceleration)
{
    const AxisDynamics& limits = axis.user().limits.dynamics;
    DriveShadows& sent = axis->shadows;
    CopyDecelLimit(axis, deceleration);
    // This deceleration holds for the switch-off alone: the forced entries behind it put the axis
    // limits back within the same list. The caller's variable is changed too, so a halt that
    // follows sends the settled value.
    list.addChanged(ParId::enableDecelPos, deceleration, sent.enable_decel_pos);
    list.addChanged(ParId::enableDecelNeg, deceleration, sent.enable_decel_neg);
    list.add(ParId::torqueControlCommand, ncSWITCH_OFF);
    list.addForced(ParId::enableDecelPos, limits.decel_pos, sent.enable_decel_pos);
    list.addForced(ParId::enableDecelNeg, limits.decel_neg, sent.enable_decel_neg);
}

void addEventStartOff(ListBuilder& list, AxisView axis)
{
    if (axis.isIn(AxisState::discreteEventMove, AxisState::continuousEventMove))
        list.add(axis.parIds().eventStartMode, eventStartOff);
}

void leaveTorqueControlToCycle(AxisView axis)
{
    if (axis.isIn(AxisState::torqueControl))
        axis->state_fix_pending = true;
}

void SetOverride(AxisView axis, f32 velocityFactor, f32 accelerationFactor)
{
    axis.user().basis_move.vel_override = overrideWord(velocityFactor);
    axis.user().basis_move.acc_override = overrideWord(accelerationFactor);
    // Kept as the unrounded product, unlike the two words above.
    axis->plcopen.vel_override = velocityFactor * AxisBasisMove::fullOverride;
}

} // namespace vrd7::mc
