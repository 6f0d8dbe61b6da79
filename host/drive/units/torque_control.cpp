/*
 * Runs the real axis under torque control as a Movement that is handed over to the axis. The start
 * code creates a Run, which ramps ParId::actualTorque and moves the position on by the speed each
 * time it is advanced. The end code only asks the axis to stop; the active flag and the torque are
 * cleared when the Run is told that it has ended.
 */
#include "host/drive/units/torque_control.h"

#include <algorithm>

namespace vrd7::host {

namespace {

constexpr u16 startCode = 258;
constexpr u16 endCode = 259;

constexpr u16 activeBit = 0x1;
constexpr u16 reachedBit = 0x2;
constexpr u16 speedLimitedBit = 0x4;

} // namespace

class TorqueControl::Run final : public Movement {
public:
    explicit Run(TorqueControl& control) : control_{control} {}

    bool advance(Kinematics& state, f64 seconds) override
    {
        control_.rampTorque(seconds);
        state.speed = control_.speed.value_or(state.speed);
        state.position += state.speed * seconds;
        return true;
    }

    void ended(bool /*completed*/) override
    {
        control_.active_ = false;
        control_.parameters_.set(ParId::actualTorque, 0);
    }

private:
    TorqueControl& control_;
};

TorqueControl::TorqueControl(Channel& channel) : axis_{channel.realAxis}, parameters_{channel.parameters}
{
    parameters_.onWrite(ParId::torqueControlCommand, [this](const Value& code) { return command(code.as<u16>()); });
    parameters_.onRead(ParId::torqueControlStatus, [this] { return Value::of(status()); });
}

Refusal TorqueControl::command(u16 code)
{
    if (code == endCode) {
        if (active_)
            axis_.stop(parameters_.get<f32>(axis_.speed() < 0 ? ParId::enableDecelNeg : ParId::enableDecelPos));
        return accepted;
    }
    if (code != startCode)
        return refusal(driveError::invalidValue, code);
    // A start while torque control is active returns the empty refusal, so it is accepted without
    // a second Run.
    if (const Refusal refused = axis_.refusalToStart(); refused || active_)
        return refused;
    axis_.start(std::make_unique<Run>(*this));
    active_ = true;
    return accepted;
}

u16 TorqueControl::status() const
{
    if (!active_)
        return 0;
    // Exact equality works here: once the set value is within one step, the clamp in rampTorque
    // yields that value itself.
    const bool reached = parameters_.get<f32>(ParId::actualTorque) == setTorque();
    return static_cast<u16>(activeBit | (reached ? reachedBit : 0) | (speedLimited ? speedLimitedBit : 0));
}

f32 TorqueControl::setTorque() const
{
    return static_cast<f32>(parameters_.number(parameters_.get<ParId>(ParId::torqueControlSource)));
}

void TorqueControl::rampTorque(f64 seconds)
{
    const f64 torque = parameters_.number(ParId::actualTorque);
    // A negative ramp counts as 0, which holds the torque and keeps the clamp's lower bound from
    // passing its upper one. With a ramp of 100 and 0.004 s the step is 0.4, so 2.0 goes to 2.4 on
    // its way to 5.
    const f64 step = std::max(parameters_.number(ParId::torqueControlRamp), 0.0) * seconds;
    parameters_.set(ParId::actualTorque, std::clamp<f64>(setTorque(), torque - step, torque + step));
}

void addTorqueControl(Channel& channel)
{
    channel.add<TorqueControl>(channel);
}

} // namespace vrd7::host
