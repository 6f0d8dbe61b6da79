// From the inputs of a move block to the entries of its parameter list.
#include "mc_library/core/motion/basis_move.h"
#include "mc_library/core/motion/dynamics.h"

namespace vrd7::mc {
namespace {

// The byte behind the value of a start.
enum class AfterTrigger : u8 { ignore = 0, stopByTarget = 1, stopBeyondTarget = 2 };

// Has to name the same blocks as MoveMembers::triggered. A block named here alone would have its
// trigger checked on members that were never copied in.
constexpr bool stopsAfterTrigger(FbId id)
{
    return isAnyOf(id, FbId::qvMoveAbsoluteTriggStop, FbId::qvMoveAdditiveTriggStop, FbId::qvMoveVelocityTriggStop);
}

constexpr bool isUnwrapped(MoveDirection direction)
{
    return direction >= MoveDirection::unwrappedPositive;
}

// The subtraction relies on the unwrapped directions being numbered in the same order as the plain
// ones, which start at 0.
constexpr MoveDirection plainDirection(MoveDirection direction)
{
    return isUnwrapped(direction) ? static_cast<MoveDirection>(raw(direction) - raw(MoveDirection::unwrappedPositive))
                                  : direction;
}

// A position that cannot be converted leaves 0 behind, together with the error.
Error latchPosition(i32& latched, AxisView axis, f32 position)
{
    const std::optional<i32> converted = axis->modulo.toDrive(position);
    latched = converted.value_or(0);
    return converted ? Error::none : Error::invalidInput;
}

Error latchTrigger(MoveRec& move, AxisView axis)
{
    const StopTrigger trigger = move.TriggerInput;
    if (axis.isVirtual())
        return Error::wrongAxisType;
    if (!isAnyOf(trigger.trig_source, TriggerSource::trigger1, TriggerSource::trigger2) ||
        trigger.trig_edge > TriggerEdge::falling)
        return Error::invalidTriggerInput;
    move.trig_cfg = trigger;
    // Any Mode other than 0 counts as 1. The velocity block has no Mode, so it latches 0 here.
    move.mode_latched = move.Mode != 0 ? 1 : 0;
    return latchPosition(move.trig_dist_drv, axis, move.TriggerDistance);
}

Error latchTarget(MoveRec& move, AxisView axis)
{
    move.dir_latched = move.Direction;
    move.tgt_offset = 0;
    if (const Error error = latchPosition(move.target_drv, axis, move.Position); error != Error::none)
        return error;
    const MoveDirection direction = plainDirection(move.Direction);
    // Without a period, a plain direction has no effect, so an unknown one is let through there.
    // An unwrapped one is checked on either kind of axis.
    if (direction > MoveDirection::beyondPeriod && (axis->modulo.isPeriodic() || isUnwrapped(move.Direction)))
        return Error::invalidInput;
    if (axis->modulo.isPeriodic() && direction != MoveDirection::beyondPeriod) {
        if (direction > MoveDirection::shortest)
            return Error::invalidInput;
        // The cast covers both ends in one comparison: with a period of 3600, a target of -1
        // becomes 4294967295 and is refused, as 3600 is. Only beyondPeriod may name a target
        // outside the period.
        if (static_cast<u32>(move.target_drv) >= axis->modulo.period)
            return Error::targetOutsidePeriod;
    }
    return isUnwrapped(move.Direction) && axis.isVirtual() ? Error::wrongAxisType : Error::none;
}

Error latchDirection(MoveRec& move)
{
    move.dir_latched = move.Direction;
    // A NaN velocity fails the comparison and is refused too.
    return move.Direction <= MoveDirection::current && move.Velocity >= 0.0F ? Error::none : Error::invalidInput;
}

// The start of the period in which an unwrapped move ends.
i32 choosePeriod(AxisView axis, i32 target, MoveDirection direction)
{
    const ModuloRec& modulo = axis->modulo;
    // Held in 64 bits so that neither the difference of two positions nor the doubling below can
    // overflow.
    const i64 period = modulo.period;
    const i64 ahead = i64{target} - modulo.pos_in_period;
    const f32 window = modulo.rateToDrive(axis->plcopen.shortest_way_window + modulo.half_inv_units);
    // A target this close is approached directly, whatever direction was asked for. With period
    // 3600, window 5, position 100 and target 98, a positive move goes back by 2 instead of
    // forward by 3598.
    if (static_cast<f32>(ahead < 0 ? -ahead : ahead) <= window)
        direction = MoveDirection::shortest;
    if (direction == MoveDirection::shortest) {
        const i64 forward = ahead < 0 ? ahead + period : ahead;
        // From 3500 to 100 with period 3600, ahead is -3400 and forward 200, so the move goes
        // positive and ends in the next period. Exactly half a period also goes positive.
        direction = 2 * forward <= period ? MoveDirection::positive : MoveDirection::negative;
    }
    // With ahead at 0 neither case applies: the target stays in the present period and the axis
    // has no way to go. beyondPeriod ends up there too, as its target already holds the extra
    // turns.
    if (direction == MoveDirection::positive && ahead < 0)
        return wrappingAdd(modulo.period_offset, static_cast<i32>(period));
    if (direction == MoveDirection::negative && ahead > 0)
        return wrappingSub(modulo.period_offset, static_cast<i32>(period));
    return modulo.period_offset;
}

// Each kind adds its dynamics first, then the trigger stop, then the start, so that the drive has
// the values before it moves. The methods are const, yet they write to the record and to the axis
// through what they refer to.
struct MoveEntries {
    ListBuilder& list;
    MoveRec& move;
    AxisView axis;
    bool withTrigger;

    void absolute(const AxisDynamics& dynamics) const
    {
        positioning(dynamics);
        if (isUnwrapped(move.dir_latched)) {
            if (axis->modulo.isPeriodic())
                move.tgt_offset = choosePeriod(axis, move.target_drv, plainDirection(move.dir_latched));
            // Without a period the offset is still the 0 from latchTarget, and the target goes out
            // as given.
            start(axis.parIds().startAbsoluteUnwrapped, wrappingAdd(move.tgt_offset, move.target_drv));
        } else if (axis->modulo.isPeriodic()) {
            // The direction is a parameter of its own and must be in the list before the start
            // that depends on it. The branch above has taken the unwrapped values, so the raw
            // value is a plain one.
            list.addChanged(axis.parIds().periodDirection, raw(move.dir_latched), axis->shadows.period_direction);
            start(axis.parIds().startInPeriod, move.target_drv);
        } else {
            start(axis.parIds().startAbsolute, move.target_drv);
        }
    }

    void additive(const AxisDynamics& dynamics) const
    {
        positioning(dynamics);
        const ModuloRec& modulo = axis->modulo;
        // During a discrete move the distance counts from the commanded target, so additive
        // commands given in a row add up in full. In other states it counts from the present
        // position.
        const bool fromTarget = axis.isIn(AxisState::discreteMotion, AxisState::discreteEventMove);
        const i32 base = fromTarget ? modulo.cmd_pos : modulo.pos_in_period;
        const i32 target =
            wrappingAdd(fromTarget ? modulo.cmd_offset : modulo.period_offset, wrappingAdd(base, move.dist_drv));
        // A negative sum lies in the period before: its place is counted from 0 up, the offset takes the rest.
        move.tgt_in_period = modulo.isPeriodic() ? withinPeriod(i64{base} + move.dist_drv, modulo.period)
                                                 : wrappingAdd(base, move.dist_drv);
        // With period 3600, offset 3600, base 100 and distance -300, the target is 3400, its place
        // in the period 3400 and the offset 0.
        move.tgt_offset = wrappingSub(target, move.tgt_in_period);
        start(axis.parIds().startAbsolute, target);
    }

    void velocity(const AxisDynamics& dynamics) const
    {
        // Both the last commanded and the measured speed must be negative to go backward, so an
        // axis at rest goes positive. The choice replaces the latched direction.
        if (move.dir_latched == MoveDirection::current) {
            const bool backward = axis->last_speed < 0.0F && axis.user().monitor.speed < 0.0F;
            move.dir_latched = backward ? MoveDirection::negative : MoveDirection::positive;
        }
        const bool negative = move.dir_latched == MoveDirection::negative;
        const McParIdTab& parIds = axis.parIds();
        const f32 limit = negative ? axis->speed_limit_neg : axis->speed_limit_pos;
        list.addChanged(negative ? parIds.moveSpeedNeg : parIds.moveSpeedPos,
                        limit < move.vel_drv ? limit : move.vel_drv,
                        negative ? axis->basis_move_par.speed_neg : axis->basis_move_par.speed_pos);
        addRamps(list, axis, dynamics);
        triggerStop();
        start(negative ? parIds.startNegative : parIds.startPositive, move.vel_drv);
    }

    // The slave goes on at its present speed, with values that are at most the axis' own.
    void uncouple() const
    {
        if (axis.isReal()) {
            const bool fromLimits = axis->plcopen.dyn_option == DynOption::limits;
            const AxisDynamics& bounds = fromLimits ? axis.user().limits.dynamics : axis.user().basis_move.dynamics;
            const McParIdTab& parIds = axis.parIds();
            AxisDynamics& sent = axis->basis_move_par;
            lower(parIds.moveSpeedPos, bounds.speed_pos, sent.speed_pos);
            lower(parIds.moveSpeedNeg, bounds.speed_neg, sent.speed_neg);
            lower(parIds.moveAccelPos, bounds.accel_pos, sent.accel_pos);
            lower(parIds.moveDecelPos, bounds.decel_pos, sent.decel_pos);
            lower(parIds.moveAccelNeg, bounds.accel_neg, sent.accel_neg);
            lower(parIds.moveDecelNeg, bounds.decel_neg, sent.decel_neg);
        }
        list.add(axis.parIds().startAtCurrentSpeed, u16{0});
    }

    // Never raises a value: with a bound of 500, a sent 800 is lowered to 500, and a sent 300
    // stays without an entry.
    void lower(ParId parId, f32 bound, f32& sent) const
    {
        if (!(bound >= sent)) // also if the shadow has been forgotten, and is no number
            list.addChanged(parId, bound, sent);
    }

    void positioning(const AxisDynamics& dynamics) const
    {
        move.vel_drv = dynamics.speed_pos;
        addDynamics(list, axis, dynamics);
        triggerStop();
    }

    void triggerStop() const
    {
        // Source and edge share one number, so the raw values of the sources must lie far enough
        // apart for each pair to differ.
        const auto event = static_cast<u8>(raw(move.trig_cfg.trig_source) + raw(move.trig_cfg.trig_edge));
        if (withTrigger)
            list.addChanged(ParId::triggerStop, {move.trig_dist_drv, event}, axis->shadows.trigger_stop);
    }

    template <typename T>
    void start(ParId parId, T value) const
    {
        const AfterTrigger mode = move.mode_latched != 0 ? AfterTrigger::stopBeyondTarget : AfterTrigger::stopByTarget;
        // Blocks without a trigger send ignore, so a trigger stop left in the drive by an earlier
        // block does not act on their move.
        list.add(parId, WithByte<T>{value, raw(withTrigger ? mode : AfterTrigger::ignore)});
    }
};

} // namespace

Error latchMoveInputs(MoveRec& move, AxisView axis, FbId id)
{
    // The trigger comes first, so its error wins over one in the target. Halt and uncoupling have
    // nothing to refuse.
    if (const Error error = stopsAfterTrigger(id) ? latchTrigger(move, axis) : Error::none; error != Error::none)
        return error;
    switch (moveKindOf(id)) {
    case MoveKind::absolute: return latchTarget(move, axis);
    case MoveKind::additive: return latchPosition(move.dist_drv, axis, move.Distance);
    case MoveKind::velocity: return latchDirection(move);
    default: return Error::none;
    }
}

void addMoveEntries(ListBuilder& list, MoveRec& move, AxisView axis, FbId id)
{
    const MoveKind kind = moveKindOf(id);
    move.vel_drv = axis->modulo.rateToDrive(move.Velocity);
    move.acc_drv = axis->modulo.rateToDrive(move.Acceleration);
    move.dec_drv = axis->modulo.rateToDrive(move.Deceleration);
    if (kind == MoveKind::halt)
        CopyDecelLimit(axis, move.dec_drv);
    const AxisDynamics dynamics = dynamicsFor(axis, move.vel_drv, move.acc_drv, move.dec_drv);
    addEventStartOff(list, axis);
    // The dynamics are already worked out, so what this does to dec_drv no longer reaches the
    // ramps of the move.
    if (axis.isIn(AxisState::torqueControl))
        addTorqueControlStop(list, axis, move.dec_drv);

    const MoveEntries entries{list, move, axis, stopsAfterTrigger(id)};
    switch (kind) {
    case MoveKind::absolute: entries.absolute(dynamics); break;
    case MoveKind::additive: entries.additive(dynamics); break;
    case MoveKind::velocity: entries.velocity(dynamics); break;
    case MoveKind::halt: list.add(axis.parIds().halt, move.dec_drv); break;
    case MoveKind::uncouple: entries.uncouple(); break;
    }
}

} // namespace vrd7::mc
