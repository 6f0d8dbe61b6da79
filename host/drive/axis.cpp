/*
 * Moves one axis cycle by cycle: the movement that has the axis computes a new state, which is cut
 * to the speed limits, passed on to the encoder in whole units, and checked for a fault or the end
 * of the movement. Starts, stops and faults change the movement through replaceMovement(), which
 * keeps the moving bit in step and tells the old movement how it ended. The exact position is in
 * `state_`, its rounded value in `wholePosition_`, and the two have to change together. Whatever
 * must wait for rest is noted in `offAtRest_` and `faultShownUntil_` and carried out by settle().
 */
#include "host/drive/axis.h"

#include "host/drive/channel.h"
#include "shared/convert.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace vrd7::host {

namespace {

class StopRamp final : public Movement {
public:
    explicit StopRamp(f64 decel) : decel_{decel} {}

    bool advance(Kinematics& state, f64 seconds) override
    {
        rampTo(state, 0, decel_, seconds);
        // The exact comparison needs rampTo() to land on 0 itself, not merely near it.
        return state.speed != 0;
    }

private:
    f64 decel_;
};

bool isRamp(f64 decel)
{
    // NaN fails the first comparison and infinity the second, so neither gets into a ramp.
    return decel > 0 && std::isfinite(decel);
}

// A limit that is not above 0 is none at all.
bool isBeyond(f64 deviation, f32 limit)
{
    return limit > 0 && std::abs(deviation) > limit;
}

} // namespace

DriveAxis::DriveAxis(Channel& channel, bool isVirtual) : channel_{channel}, isVirtual_{isVirtual} {}

bool DriveAxis::isInPosition() const
{
    return channel_.status.has(ids().inPosition);
}

bool DriveAxis::isControllerOn() const
{
    return isVirtual_ || channel_.status.has(StatusBit::controllerOn);
}

Refusal DriveAxis::refusalToStart(bool needsController) const
{
    // With the controller off during a stop after a fault, the answer is controllerOff, as this
    // check comes first.
    if (needsController && !isControllerOn())
        return refusal(driveError::controllerOff);
    return faultShownUntil_ ? refusal(driveError::stoppingAfterFault) : accepted;
}

void DriveAxis::replaceMovement(std::unique_ptr<Movement> movement, bool completed)
{
    // The successor is in place and the moving bit is set before ended() runs, so a callback sees
    // the new state of the axis. `previous` keeps the old movement alive until the callback
    // returns.
    const std::unique_ptr<Movement> previous = std::exchange(movement_, std::move(movement));
    channel_.status.set(ids().moving, isMoving());
    if (previous)
        previous->ended(completed);
}

void DriveAxis::start(std::unique_ptr<Movement> movement)
{
    // Drops a switch-off that is still waiting for rest, or the controller would go off after the
    // new movement.
    offAtRest_ = false;
    ++starts_;
    ++interventions_;
    channel_.status.clear(ids().inPosition);
    replaceMovement(std::move(movement), false);
}

void DriveAxis::standStill()
{
    ++interventions_;
    // Comes before the movement is let go, so that its ended() finds an axis without speed.
    state_.speed = 0;
    replaceMovement(nullptr, false);
    settle();
}

void DriveAxis::stop(f64 decel)
{
    // The limit is that of the present direction: at speed -500 it is the negative deceleration.
    // If that is no ramp either, the axis stands still at once.
    if (!isRamp(decel))
        decel = channel_.parameters.get<f32>(ids().limits.toward(state_.speed).decel);
    ++interventions_;
    if (state_.speed == 0 || !isRamp(decel))
        standStill();
    else
        replaceMovement(std::make_unique<StopRamp>(decel), false);
}

void DriveAxis::switchOffAtRest()
{
    offAtRest_ = !isVirtual_;
    // An axis at rest switches off right here. It may be inactive, and then Channel::advance()
    // would not call it again.
    settle();
}

void DriveAxis::definePosition(i32 position)
{
    // Both positions are set together. With `state_` alone, the next followKinematics() would turn
    // the encoder by the jump.
    state_.position = position;
    wholePosition_ = position;
    periodOrigin_ = 0;
}

void DriveAxis::setPeriodOrigin(i32 origin)
{
    // Carries an origin given in 32 bits over to the position without its wrap. At whole position
    // 4294967306, position() is 10; origin 4 lies 6 behind it, so the period begins at 4294967300.
    periodOrigin_ = wholePosition_ - wrappingSub(position(), origin);
}

void DriveAxis::displace(i32 distance)
{
    state_.position += distance;
    followKinematics();
}

void DriveAxis::queueMessage(Error number, u32 info)
{
    messages_.push_back({number, info});
    showMessages();
}

DriveMessage DriveAxis::takeMessage()
{
    if (messages_.empty())
        return {};
    const DriveMessage oldest = messages_.front();
    messages_.pop_front();
    showMessages();
    return oldest;
}

void DriveAxis::showMessages()
{
    const auto isAWarning = [](const DriveMessage& message) { return isWarning(message.number); };
    channel_.status.set(ids().warningQueued, std::any_of(messages_.begin(), messages_.end(), isAWarning));
    // For an empty queue all_of() is true, so the error bit goes off with the last message.
    channel_.status.set(ids().errorQueued, !std::all_of(messages_.begin(), messages_.end(), isAWarning));
}

void DriveAxis::raiseFault(Error number, u32 info)
{
    queueMessage(number, info);
    // Counted from the next cycle, the first that can show it.
    faultShownUntil_ = channel_.device.now + channel_.device.cycle + channel_.shortestSignal();
    // The time and this bit are set before stop(), so refusalToStart() already refuses when the
    // old movement's ended() is called.
    channel_.status.set(ids().stoppingAfterFault);
    stop();
    switchOffAtRest();
}

void DriveAxis::advance(f64 seconds)
{
    if (movement_) {
        const Kinematics before = state_;
        const bool goesOn = movement_->advance(state_, seconds);
        // Runs before followKinematics(), so that the encoder turns only by what the limits let
        // through.
        const std::optional<Error> fault = keepToLimits(before, seconds);
        followKinematics();
        // A fault goes before a regular end: a movement that finishes in the same cycle is still
        // told that it did not complete.
        if (fault) {
            raiseFault(*fault);
        } else if (!goesOn) {
            state_.speed = 0;
            replaceMovement(nullptr, true);
        }
    }
    settle();
}

// The movement gives the set position and speed; the set speed of the position controller keeps within the limits of
// the axis, which falls behind a set position that runs away faster. The virtual axis has no limits.
std::optional<Error> DriveAxis::keepToLimits(const Kinematics& before, f64 seconds)
{
    if (isVirtual_)
        return std::nullopt;
    const Parameters& parameters = channel_.parameters;
    // A limit below 0 or NaN becomes 0. This keeps `lowest` at or below `highest`, which
    // std::clamp requires.
    const auto limit = [&parameters](ParId id) {
        const f64 value = parameters.get<f32>(id);
        return value > 0 ? value : 0;
    };
    const f64 highest = limit(ids().limits.positive.speed);
    const f64 lowest = -limit(ids().limits.negative.speed);
    const Kinematics set = state_;
    state_.speed = std::clamp(set.speed, lowest, highest);
    // From 1000, with limits of 200 and -100 and a cycle of 0.01 s, the axis may reach 999 to
    // 1002. A set position of 1005 gives 1002 and a deviation of 3.
    state_.position = std::clamp(set.position, before.position + lowest * seconds, before.position + highest * seconds);

    if (isBeyond(set.position - state_.position, parameters.get<f32>(ParId::lagErrorStop)))
        return driveError::lagErrorStop;
    if (isBeyond(set.speed - state_.speed, parameters.get<f32>(ParId::speedErrorStop)))
        return driveError::speedErrorStop;
    return std::nullopt;
}

void DriveAxis::followKinematics()
{
    // Rounds the sum, not the step, so fractions are not lost: 0.4, 0.8 and 1.2 turn the encoder
    // by 0, 1 and 0.
    const i64 reached = std::llround(state_.position);
    if (!isVirtual_)
        channel_.hardware.encoder.turn(reached - wholePosition_);
    wholePosition_ = reached;
}

// What waits for the axis to be at rest.
void DriveAxis::settle()
{
    if (isMoving())
        return;
    // Taking the flag back makes this happen once; a controller switched on later stays on.
    if (std::exchange(offAtRest_, false))
        channel_.status.clear(StatusBit::controllerOn);
    // The comparison is strict: with a cycle of 1 and a shortest signal of 5, a fault raised at 10
    // shows through 16, and longer if the axis still moves.
    if (faultShownUntil_ && channel_.device.now > *faultShownUntil_) {
        faultShownUntil_.reset();
        channel_.status.clear(ids().stoppingAfterFault);
    }
}

} // namespace vrd7::host
