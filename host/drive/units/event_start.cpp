// The event start of each axis: once armed by its mode, a change of its event value starts its command, a basis move
// to the value of its target source, an endless move at the speed of its speed source, or torque control. Mode 1 starts
// once; mode 2 again after each move that it has started has ended; mode 3 at every event, also during its move. Any
// other start or stop of the axis ends it, and so does mode 0. Its status is 1 while it waits for an event.
#include "host/drive/channel.h"

#include <algorithm>
#include <cmath>

namespace vrd7::host {

namespace {

enum class StartMode : u16 { off = 0, once = 1, afterEachMove = 2, atEveryEvent = 3 };

constexpr u16 torqueControlStart = 258;

struct EventStartIds {
    ParId mode;
    ParId source;
    ParId target;
    ParId speed;
    ParId command;
    ParId status;
};

class EventStart final : public Unit {
public:
    explicit EventStart(DriveAxis& axis)
        : axis_{axis},
          parameters_{axis.channel().parameters},
          ids_{axis.pick(ParId::eventStartMode, ParId::eventStartModeVirtual),
               axis.pick(ParId::eventStartSource, ParId::eventStartSourceVirtual),
               axis.pick(ParId::eventStartTargetSource, ParId::eventStartTargetSourceVirtual),
               axis.pick(ParId::eventStartSpeedSource, ParId::eventStartSpeedSourceVirtual),
               axis.pick(ParId::eventStartCommand, ParId::eventStartCommandVirtual),
               axis.pick(ParId::eventStartStatus, ParId::eventStartStatusVirtual)}
    {
        parameters_.onWrite(ids_.mode, [this](const Value& mode) { return arm(mode.as<u16>()); });
        parameters_.onRead(ids_.status, [this] { return Value::of(u8{armed_ ? u8{1} : u8{0}}); });
    }

private:
    Refusal arm(u16 mode)
    {
        if (mode > static_cast<u16>(StartMode::atEveryEvent))
            return refusal(driveError::invalidValue, mode);
        mode_ = static_cast<StartMode>(mode);
        armed_ = mode_ != StartMode::off;
        awaitsEndOfMove_ = false;
        if (!armed_)
            return accepted;
        event_ = eventValue();
        interventions_ = axis_.interventions();
        if (!hooked_) {
            hooked_ = true;
            axis_.channel().onTime([this](f64 /*seconds*/) { cycle(); });
        }
        return accepted;
    }

    f64 eventValue() const
    {
        const auto source = parameters_.get<ParId>(ids_.source);
        return source != ParId::none ? parameters_.number(source) : 0;
    }

    void cycle()
    {
        if (!armed_ && !awaitsEndOfMove_)
            return;
        if (axis_.interventions() != interventions_) {
            armed_ = awaitsEndOfMove_ = false;
            return;
        }
        if (awaitsEndOfMove_) {
            if (axis_.isMoving())
                return;
            awaitsEndOfMove_ = false;
            armed_ = true;
            event_ = eventValue();
            return;
        }
        const f64 value = eventValue();
        if (value == event_)
            return;
        event_ = value;
        const bool started = !startCommand();
        interventions_ = axis_.interventions();
        if (mode_ == StartMode::once) {
            armed_ = false;
        } else if (mode_ == StartMode::afterEachMove && started) {
            armed_ = false;
            awaitsEndOfMove_ = true;
        }
    }

    // The command as though it had been written from outside.
    Refusal startCommand()
    {
        const auto command = parameters_.get<ParId>(ids_.command);
        if (command == ParId::torqueControlCommand)
            return parameters_.write(command, Value::of(torqueControlStart));
        if (command == axis_.pick(ParId::startPositive, ParId::startPositiveVirtual) ||
            command == axis_.pick(ParId::startNegative, ParId::startNegativeVirtual)) {
            const auto speed = static_cast<f32>(sourced(ids_.speed));
            const bool positive = command == axis_.pick(ParId::startPositive, ParId::startPositiveVirtual);
            const DynamicsIds& dynamics = positive ? axis_.ids().dynamics.positive : axis_.ids().dynamics.negative;
            parameters_.set(dynamics.speed, Value::of(speed));
            return parameters_.write(command, Value::of(speed));
        }
        const f64 target = std::clamp<f64>(std::round(sourced(ids_.target)), INT32_MIN, INT32_MAX);
        return parameters_.write(command, Value::of(static_cast<i32>(target)));
    }

    f64 sourced(ParId sourceId) const
    {
        const auto source = parameters_.get<ParId>(sourceId);
        return source != ParId::none ? parameters_.number(source) : 0;
    }

    DriveAxis& axis_;
    Parameters& parameters_;
    EventStartIds ids_;
    StartMode mode_ = StartMode::off;
    bool armed_ = false;
    bool awaitsEndOfMove_ = false;
    bool hooked_ = false;
    f64 event_ = 0;
    u32 interventions_ = 0;
};

} // namespace

void addEventStarts(Channel& channel)
{
    for (DriveAxis* axis : channel.axes())
        channel.add<EventStart>(*axis);
}

} // namespace vrd7::host
