/*
 * Works out limits and status from the parameters at each request and stores no result. The
 * constructor points each link at the standard limit of its input, so linked mode starts with the
 * same limits as standard mode. The status picks the one input that fits the torque's sign and the
 * direction of movement and asks limit() for its bound, so at most one bit is set.
 */
#include "host/drive/units/torque_limiter.h"

#include <cmath>

namespace vrd7::host {

namespace {

enum class Mode : u16 { off = 0, standard = 1, linkedInputs = 2 };

struct InputParameters {
    ParId link;
    ParId standard;
};

// By TorqueLimiter::Input.
constexpr InputParameters inputs[] = {{ParId::accelTorqueLimitPosSource, ParId::maxAccelTorquePos},
                                      {ParId::accelTorqueLimitNegSource, ParId::maxAccelTorqueNeg},
                                      {ParId::decelTorqueLimitPosSource, ParId::maxDecelTorquePos},
                                      {ParId::decelTorqueLimitNegSource, ParId::maxDecelTorqueNeg}};

} // namespace

TorqueLimiter::TorqueLimiter(Channel& channel) : parameters_{channel.parameters}, axis_{channel.realAxis}
{
    // The links of a drive that has just started.
    for (const InputParameters& input : inputs)
        parameters_.set(input.link, Value::of(input.standard));
    parameters_.onRead(ParId::torqueLimiterStatus, [this] { return Value::of(status()); });
}

std::optional<f64> TorqueLimiter::limit(Input input) const
{
    // The Input's number is the index, so the table must keep the order of the enum.
    const InputParameters& parameters = inputs[raw(input)];
    switch (parameters_.get<Mode>(ParId::torqueLimiterMode)) {
    case Mode::standard: return parameters_.number(parameters.standard);
    case Mode::linkedInputs: {
        const auto source = parameters_.get<ParId>(parameters.link);
        // A link that names nothing limits the torque to 0; it does not lift the limit.
        return source != ParId::none ? parameters_.number(source) : 0.0;
    }
    case Mode::off: break;
    }
    return std::nullopt;
}

// A torque in the direction of the movement accelerates, one against it decelerates.
u16 TorqueLimiter::status() const
{
    const f64 torque = parameters_.number(ParId::actualTorque);
    if (torque == 0)
        return 0;
    const bool positive = torque > 0;
    // At standstill a torque counts as accelerating. Torque 3 at speed -10 brakes with a positive
    // sign, which is decelPos, number 2; the status is then 4 if the bound is 3 or less.
    const bool braking = axis_.speed() != 0 && (axis_.speed() > 0) != positive;
    const Input input =
        braking ? (positive ? Input::decelPos : Input::decelNeg) : (positive ? Input::accelPos : Input::accelNeg);
    const std::optional<f64> bound = limit(input);
    return bound && std::abs(torque) >= *bound ? static_cast<u16>(1U << raw(input)) : u16{0};
}

void addTorqueLimiter(Channel& channel)
{
    channel.add<TorqueLimiter>(channel);
}

} // namespace vrd7::host
