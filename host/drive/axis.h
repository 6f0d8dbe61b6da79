// An ideal axis of a drive channel: where it is, the one movement that has it, its stops, faults and messages.
#pragma once

#include "host/drive/axis_ids.h"
#include "host/drive/kinematics.h"
#include "host/drive/request.h"

#include <deque>
#include <memory>

namespace vrd7::host {

class Channel;

// Whatever moves an axis: a basis move, a stop ramp, a homing, a coupling.
class Movement {
public:
    virtual ~Movement() = default;

    // One cycle. Returns whether the movement goes on.
    virtual bool advance(Kinematics& state, f64 seconds) = 0;
    // The axis has let go of it: `completed` by its own will, else through a start, a stop, a fault or controller off.
    virtual void ended(bool /*completed*/) {}
};

class DriveAxis {
public:
    DriveAxis(Channel& channel, bool isVirtual);

    Channel& channel() const { return channel_; }
    bool isVirtual() const { return isVirtual_; }
    const AxisIds& ids() const { return isVirtual_ ? virtualAxisIds : realAxisIds; }
    // This axis' one of a pair of ParIDs.
    ParId pick(ParId real, ParId ofVirtual) const { return isVirtual_ ? ofVirtual : real; }

    // In drive units. The position wraps at 32 bits and is not reduced by the period.
    i32 position() const { return static_cast<i32>(wholePosition_); }
    f32 speed() const { return static_cast<f32>(state_.speed); }
    const Kinematics& kinematics() const { return state_; }
    // The position without its wrap, as movements see it.
    i64 wholePosition() const { return wholePosition_; }

    bool isMoving() const { return movement_ != nullptr; }
    bool isInPosition() const;
    // A virtual axis has no controller and counts as switched on.
    bool isControllerOn() const;
    Movement* movement() const { return movement_.get(); }
    // Counts the movements that start() has given the axis; stops are none.
    u32 starts() const { return starts_; }
    // Counts the starts and the stops, which take the axis from what had it.
    u32 interventions() const { return interventions_; }

    // Why no movement can start now, if so.
    Refusal refusalToStart(bool needsController = true) const;
    // Takes the axis over from whatever has it, at its present speed.
    void start(std::unique_ptr<Movement> movement);
    // Ends the movement without a ramp.
    void standStill();
    // A deceleration that is not above 0 stands for the limit.
    void stop(f64 decel = 0);
    // Switches the controller off once the axis is at rest, unless a movement starts before.
    void switchOffAtRest();

    // Gives the place where the axis is another position. Its encoder stays, and periods begin at 0 again.
    void definePosition(i32 position);
    // Where a period begins, without its wrap.
    i64 periodOrigin() const { return periodOrigin_; }
    void setPeriodOrigin(i32 origin);
    // Moves it from outside, as a hand would. Its encoder follows.
    void displace(i32 distance);

    // A number with bit 15 is a warning.
    void queueMessage(Error number, u32 info = 0);
    // Number 0 when there is none.
    DriveMessage takeMessage();
    const std::deque<DriveMessage>& messages() const { return messages_; }

    // Queues the error, stops with the limits and switches the controller off.
    void raiseFault(Error number = driveError::fault, u32 info = 0);

    // Whether `advance` has anything to do.
    bool isActive() const { return movement_ != nullptr || faultShownUntil_.has_value(); }
    void advance(f64 seconds);

private:
    void replaceMovement(std::unique_ptr<Movement> movement, bool completed);
    // Holds the axis within its speed limits, from where it was before the cycle. Returns the fault this calls for.
    std::optional<Error> keepToLimits(const Kinematics& before, f64 seconds);
    void followKinematics();
    void settle();
    void showMessages();

    Channel& channel_;
    bool isVirtual_;
    Kinematics state_;
    i64 wholePosition_ = 0;
    i64 periodOrigin_ = 0;
    std::unique_ptr<Movement> movement_;
    u32 starts_ = 0;
    u32 interventions_ = 0;
    bool offAtRest_ = false;
    std::optional<Duration> faultShownUntil_;
    std::deque<DriveMessage> messages_;
};

} // namespace vrd7::host
