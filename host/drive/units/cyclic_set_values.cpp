// The movements that follow a set value which some parameter of the drive holds anew in every cycle: a set speed, or a
// set position. The source is any ParID, such as a variable of a function block or a receive data point; the start
// command's value only starts the movement.
#include "host/drive/channel.h"

#include <cmath>

namespace vrd7::host {

namespace {

struct CyclicIds {
    ParId startSpeed;
    ParId speedSource;
    ParId startPosition;
    ParId positionSource;
};

constexpr CyclicIds realCyclicIds{ParId::startCyclicSpeed, ParId::cyclicSpeedSource, ParId::startCyclicPosition,
                                  ParId::cyclicPositionSource};
constexpr CyclicIds virtualCyclicIds{ParId::startCyclicSpeedVirtual, ParId::cyclicSpeedSourceVirtual,
                                     ParId::startCyclicPositionVirtual, ParId::cyclicPositionSourceVirtual};

// Reaches the set speed of each cycle with the basis movements' acceleration, and their deceleration toward rest.
class CyclicSpeed final : public Movement {
public:
    CyclicSpeed(const DriveAxis& axis, ParId source) : axis_{axis}, source_{source} {}

    bool advance(Kinematics& state, f64 seconds) override
    {
        const Parameters& parameters = axis_.channel().parameters;
        const f64 target = parameters.number(source_);
        if (!std::isfinite(target)) {
            state.position += state.speed * seconds;
            return true;
        }
        const DynamicsIds& ids = axis_.ids().dynamics.toward(target != 0 ? target : -state.speed);
        const bool speedsUp = std::abs(target) > std::abs(state.speed) && target * state.speed >= 0;
        const f64 rate = parameters.get<f32>(speedsUp ? ids.accel : ids.decel);
        if (rate <= 0) {
            state.position += state.speed * seconds;
            return true;
        }
        seconds = rampTo(state, target, rate, seconds);
        state.position += state.speed * seconds;
        return true;
    }

private:
    const DriveAxis& axis_;
    ParId source_;
};

// Takes the set position of each cycle: whole increments, which wrap at 32 bits as the axis' own position does not,
// and the part of one that a source may carry besides.
class CyclicPosition final : public Movement {
public:
    CyclicPosition(const DriveAxis& axis, ParId source) : axis_{axis}, source_{source} {}

    bool advance(Kinematics& state, f64 seconds) override
    {
        const f64 target = axis_.channel().parameters.number(source_);
        constexpr f64 farthest = 0x1p62;
        if (!std::isfinite(target) || std::abs(target) > farthest || seconds <= 0)
            return true;
        const f64 whole = std::floor(target);
        const auto step =
            static_cast<i32>(static_cast<u32>(static_cast<i64>(whole)) - static_cast<u32>(axis_.position()));
        const f64 reached = static_cast<f64>(axis_.wholePosition()) + step + (target - whole);
        state.speed = (reached - state.position) / seconds;
        state.position = reached;
        return true;
    }

private:
    const DriveAxis& axis_;
    ParId source_;
};

class CyclicSetValues final : public Unit {
public:
    CyclicSetValues(DriveAxis& axis, const CyclicIds& ids) : axis_{axis}
    {
        Parameters& parameters = axis.channel().parameters;
        parameters.onWrite(ids.startSpeed, [this, &parameters, ids](const Value& /*command*/) {
            return start<CyclicSpeed>(parameters.get<ParId>(ids.speedSource));
        });
        parameters.onWrite(ids.startPosition, [this, &parameters, ids](const Value& /*command*/) {
            return start<CyclicPosition>(parameters.get<ParId>(ids.positionSource));
        });
    }

private:
    template <typename Move>
    Refusal start(ParId source)
    {
        if (source == ParId::none)
            return refusal(driveError::invalidValue);
        if (const Refusal refused = axis_.refusalToStart(); refused)
            return refused;
        axis_.start(std::make_unique<Move>(axis_, source));
        return accepted;
    }

    DriveAxis& axis_;
};

} // namespace

void addCyclicSetValues(Channel& channel)
{
    for (DriveAxis* axis : channel.axes())
        channel.add<CyclicSetValues>(*axis, axis->isVirtual() ? virtualCyclicIds : realCyclicIds);
}

} // namespace vrd7::host
