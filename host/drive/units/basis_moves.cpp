// The basis movements: to a target or endless, with overrides and the stop after a trigger.
#include "host/drive/channel.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vrd7::host {

namespace {

// An override of 10000 stands for the factor 1, so 5000 halves a value.
constexpr u16 fullOverride = 10000;

// The fifth byte of a start.
enum class TriggerStop : u8 { none = 0, withinTarget = 1, beyondTarget = 2 };

enum class PeriodDirection : u8 { forward = 0, backward = 1, current = 2, shortest = 3, exceedPeriod = 8 };

ParId overridesId(const DriveAxis& axis)
{
    return axis.pick(ParId::overrides, ParId::overridesVirtual);
}

ParId targetId(const DriveAxis& axis)
{
    return axis.pick(ParId::targetPosition, ParId::targetPositionVirtual);
}

Dynamics dynamicsIn(const Parameters& parameters, const DynamicsIds& ids)
{
    return {parameters.get<f32>(ids.speed), parameters.get<f32>(ids.accel), parameters.get<f32>(ids.decel)};
}

// Watches a trigger input for its edge.
class Trigger {
public:
    // The setting is {i32 distance, event}.
    Trigger(const Channel& channel, const Value& setting)
        : channel_{channel}, distance_{setting.as<i32>()}, event_{setting.as<u8>(sizeof(i32))}, wasThere_{isThere()}
    {
    }

    i32 distance() const { return distance_; }
    // The exchange stores the new level and hands back the old one, so this is true only in the
    // call that first sees the level. As the constructor stores the level too, an input that is
    // already there at the start must leave and return before it fires.
    bool fires() { return !std::exchange(wasThere_, isThere()) && wasThere_; }

private:
    static constexpr u8 trigger2Event = 22;
    static constexpr u8 fallingEdge = 1;

    // Whether the input has the level that the edge leads to.
    bool isThere() const
    {
        // Events from 22 on watch the second input, lower ones the first. The lowest bit picks the
        // edge: 22 is the rising edge of trigger 2, and 23 its falling one, for which a low input
        // counts as being there.
        const StatusBit input = event_ >= trigger2Event ? StatusBit::trigger2 : StatusBit::trigger1;
        return channel_.statusWord().has(input) != ((event_ & fallingEdge) != 0);
    }

    const Channel& channel_;
    i32 distance_;
    u8 event_;
    bool wasThere_;
};

struct MovePlan {
    f64 direction = 1;
    std::optional<i64> target; // without its wrap; none for an endless move
    DirectedDynamics dynamics;
    TriggerStop triggerStop = TriggerStop::none;
};

// Carries out a plan cycle by cycle. The plan's dynamics stay as they were at the start, but the
// overrides are read anew in each cycle and so act on a running move.
class BasisMove final : public Movement {
public:
    BasisMove(DriveAxis& axis, const MovePlan& plan) : axis_{axis}, plan_{plan}
    {
        // The setting is copied here, so a later write to the parameter does not change a move
        // that is under way.
        if (plan.triggerStop != TriggerStop::none)
            trigger_.emplace(axis.channel(), axis.channel().parameters.read(ParId::triggerStop));
        if (plan.target)
            setTarget(*plan.target);
    }

    // The trigger is checked first, so that a new target counts in the same cycle. The result is
    // true as long as the move goes on. An endless move gains a target when its trigger fires, and
    // from then on it can end.
    bool advance(Kinematics& state, f64 seconds) override
    {
        if (trigger_ && trigger_->fires())
            aimBehindTrigger();
        const DirectedDynamics dynamics{overridden(plan_.dynamics.positive), overridden(plan_.dynamics.negative)};
        if (plan_.target)
            return !approach(state, static_cast<f64>(*plan_.target), dynamics, seconds);
        runToward(state, plan_.direction, dynamics, seconds);
        return true;
    }

    void ended(bool completed) override
    {
        if (completed)
            axis_.channel().status.set(axis_.ids().inPosition);
    }

private:
    // The plan keeps all 64 bits, while the parameter shows the target with its 32-bit wrap:
    // 2147483648 is shown as -2147483648.
    void setTarget(i64 target)
    {
        plan_.target = target;
        axis_.channel().parameters.set(targetId(axis_), Value::of(static_cast<i32>(target)));
    }

    // Moving forward at 1000 with a distance of 500 gives 1500. If the old target was 1200,
    // withinTarget keeps 1200 and beyondTarget takes 1500. Multiplying by the way makes the same
    // test hold for backward moves, and an endless move takes the new target in either mode.
    void aimBehindTrigger()
    {
        const i64 way = plan_.direction < 0 ? -1 : 1;
        const i64 target = axis_.wholePosition() + way * trigger_->distance();
        const bool pastOldTarget = plan_.target && (target - *plan_.target) * way > 0;
        if (!pastOldTarget || plan_.triggerStop == TriggerStop::beyondTarget)
            setTarget(target);
        // One edge is enough: without its trigger the move ignores the input from here on.
        trigger_.reset();
    }

    // The overrides are {u16 speed, u16 acceleration}. Ramps cannot be flat, so the latter has a floor.
    Dynamics overridden(const Dynamics& dynamics) const
    {
        const Value overrides = axis_.channel().parameters.read(overridesId(axis_));
        const f64 speedFactor = overrides.as<u16>() / f64{fullOverride};
        // An acceleration override of 0 counts as 1, which leaves a ten-thousandth of the ramps.
        // The speed has no such floor, so its override of 0 gives a speed of 0.
        const f64 rampFactor = std::max<u16>(overrides.as<u16>(sizeof(u16)), 1) / f64{fullOverride};
        return {dynamics.speed * speedFactor, dynamics.accel * rampFactor, dynamics.decel * rampFactor};
    }

    DriveAxis& axis_;
    MovePlan plan_;
    std::optional<Trigger> trigger_;
};

// Keeps the speed it finds and never reports an end, so it lasts until something else ends it.
class Coasting final : public Movement {
public:
    bool advance(Kinematics& state, f64 seconds) override
    {
        state.position += state.speed * seconds;
        return true;
    }
};

// NaN fails the comparisons. The finite check matters where the limit is the value itself, as on
// the virtual axis, since infinity would pass there.
bool isWithin(f64 value, f64 limit)
{
    return value > 0 && value <= limit && std::isfinite(value);
}

// Starts the moves of one axis. Each command is a 4-byte value and, on the real axis, a TriggerStop.
class BasisMoves final : public Unit {
public:
    // The handlers keep this object and the axis by reference or pointer, so both must stay in
    // place as long as the parameters can call them.
    explicit BasisMoves(DriveAxis& axis) : axis_{axis}, parameters_{axis.channel().parameters}
    {
        parameters_.set(overridesId(axis), Value::of(fullOverride, fullOverride));
        const ParId origin = axis.pick(ParId::periodOffset, ParId::periodOffsetVirtual);
        parameters_.onRead(origin, [&axis] { return Value::of(static_cast<i32>(axis.periodOrigin())); });
        parameters_.onWrite(origin, [&axis](const Value& position) {
            axis.setPeriodOrigin(position.as<i32>());
            return accepted;
        });
        onStart(axis.pick(ParId::startAbsolute, ParId::startAbsoluteVirtual), &BasisMoves::startAbsolute);
        onStart(axis.pick(ParId::startRelative, ParId::startRelativeVirtual), &BasisMoves::startRelative);
        onStart(axis.pick(ParId::startInPeriod, ParId::startInPeriodVirtual), &BasisMoves::startInPeriod);
        onStart(axis.pick(ParId::startPositive, ParId::startPositiveVirtual), &BasisMoves::startPositive);
        onStart(axis.pick(ParId::startNegative, ParId::startNegativeVirtual), &BasisMoves::startNegative);
        onStart(axis.pick(ParId::startAtCurrentSpeed, ParId::startAtCurrentSpeedVirtual), &BasisMoves::startCoasting);
        if (!axis.isVirtual())
            onStart(ParId::startAbsoluteUnwrapped, &BasisMoves::startAbsolute);
    }

private:
    // Every start command passes here, so the axis can refuse before a command's own value is
    // looked at.
    void onStart(ParId id, Refusal (BasisMoves::*begin)(const Value&))
    {
        parameters_.onWrite(id, [this, begin](const Value& command) {
            const Refusal refused = axis_.refusalToStart();
            return refused ? refused : (this->*begin)(command);
        });
    }

    // The target is widened before the subtraction, as the way from -2000000000 to 2000000000 is
    // 4000000000 and does not fit in 32 bits.
    Refusal startAbsolute(const Value& command) { return startBy(i64{command.as<i32>()} - axis_.position(), command); }
    Refusal startRelative(const Value& command) { return startBy(command.as<i32>(), command); }
    Refusal startPositive(const Value& command) { return startEndless(1, command); }
    Refusal startNegative(const Value& command) { return startEndless(-1, command); }

    Refusal startCoasting(const Value& /*command*/)
    {
        axis_.start(std::make_unique<Coasting>());
        return accepted;
    }

    // With a period of 360, an origin of 0 and the axis at 730, the axis is at 10 within its
    // period. A command of 350 then gives a distance of 340: forward goes 340 ahead, backward and
    // shortest go 20 back.
    Refusal startInPeriod(const Value& command)
    {
        const i64 period = parameters_.get<i32>(axis_.pick(ParId::period, ParId::periodVirtual));
        // This must come before the remainders below, which would divide by zero.
        if (period <= 0)
            return refusal(driveError::noPeriod);
        // The remainder keeps the sign of the position, so the period is added and the remainder
        // taken again: -10 becomes 350 for a period of 360.
        const auto withinPeriod = [period](i64 position) { return (position % period + period) % period; };
        const i64 distance = command.as<i32>() - withinPeriod(axis_.wholePosition() - axis_.periodOrigin());
        const i64 ahead = withinPeriod(distance);

        switch (parameters_.get<PeriodDirection>(axis_.pick(ParId::periodDirection, ParId::periodDirectionVirtual))) {
        case PeriodDirection::forward: return startBy(ahead, command);
        case PeriodDirection::backward: return startBy(-withinPeriod(-distance), command);
        // Exactly half a period goes forward.
        case PeriodDirection::shortest: return startBy(2 * ahead <= period ? ahead : ahead - period, command);
        // The distance is not reduced to one period here: a command of 730 from 10 goes 720 ahead,
        // which is two periods of 360.
        case PeriodDirection::current:
        case PeriodDirection::exceedPeriod: return startBy(distance, command);
        }
        return refusal(driveError::invalidValue);
    }

    // The target builds on the whole position, so it can lie beyond the 32-bit wrap. A distance of
    // 0 counts as forward.
    Refusal startBy(i64 distance, const Value& command)
    {
        MovePlan plan = planToward(distance < 0 ? -1 : 1, command);
        plan.target = axis_.wholePosition() + distance;
        if (!isWithinSoftwareEnds(static_cast<i32>(*plan.target)))
            return refusal(driveError::targetBeyondSoftwareEnd);
        return start(plan);
    }

    // The command holds the speed as a float and replaces only that of the direction of travel.
    // The ramps come from the parameters.
    Refusal startEndless(f64 direction, const Value& command)
    {
        MovePlan plan = planToward(direction, command);
        (direction < 0 ? plan.dynamics.negative : plan.dynamics.positive).speed = command.as<f32>();
        return start(plan);
    }

    MovePlan planToward(f64 direction, const Value& command) const
    {
        const DirectedIds& ids = axis_.ids().dynamics;
        return {.direction = direction,
                .dynamics = {dynamicsIn(parameters_, ids.positive), dynamicsIn(parameters_, ids.negative)},
                .triggerStop = command.as<TriggerStop>(sizeof(i32))};
    }

    Refusal start(MovePlan plan)
    {
        const Dynamics ahead = plan.dynamics.toward(plan.direction);
        // Only an endless move may have a speed of 0, as one with a target would never get there.
        if (!isAllowed(ahead, plan.direction, !plan.target))
            return refusal(driveError::invalidDynamics);
        // The other direction serves only to turn round and to come back from an overshoot.
        if (!isAllowed(plan.dynamics.toward(-plan.direction), -plan.direction, false))
            plan.dynamics = {ahead, ahead};
        axis_.start(std::make_unique<BasisMove>(axis_, plan));
        return accepted;
    }

    // The virtual axis has no limits, so its values are compared with themselves. What remains is
    // that they must be positive and finite.
    bool isAllowed(const Dynamics& dynamics, f64 direction, bool speedMayBeZero) const
    {
        const Dynamics limits =
            axis_.isVirtual() ? dynamics : dynamicsIn(parameters_, axis_.ids().limits.toward(direction));
        return (isWithin(dynamics.speed, limits.speed) || (speedMayBeZero && dynamics.speed == 0)) &&
               isWithin(dynamics.accel, limits.accel) && isWithin(dynamics.decel, limits.decel);
    }

    // The ends themselves are still valid targets.
    bool isWithinSoftwareEnds(i32 target) const
    {
        return axis_.isVirtual() || parameters_.get<u8>(ParId::ignoreSwEnds) != 0 ||
               (target >= parameters_.get<i32>(ParId::swEndNeg) && target <= parameters_.get<i32>(ParId::swEndPos));
    }

    DriveAxis& axis_;
    Parameters& parameters_;
};

} // namespace

void addBasisMoves(Channel& channel)
{
    for (DriveAxis* axis : channel.axes())
        channel.add<BasisMoves>(*axis);

    // The speed override alone is the first half of both.
    Parameters& parameters = channel.parameters;
    parameters.onRead(ParId::speedOverride, [&parameters] { return Value::of(parameters.get<u16>(ParId::overrides)); });
    parameters.onWrite(ParId::speedOverride, [&parameters](const Value& speed) {
        // Writing the overrides replaces both halves, so the acceleration is fetched first and put
        // back unchanged.
        const auto acceleration = parameters.read(ParId::overrides).as<u16>(sizeof(u16));
        parameters.set(ParId::overrides, Value::of(speed.as<u16>(), acceleration));
        return accepted;
    });
}

} // namespace vrd7::host
