// Homing. No switch is searched: the axis stands for a while and then has its new position.
#include "host/drive/channel.h"
#include "shared/convert.h"

#include <algorithm>

namespace vrd7::host {

namespace {

// One way of homing: whether the commanded value counts from the encoder's position instead of
// from zero, and whether the start is refused unless the controller is on.
struct HomingMode {
    u8 number;
    bool addsEncoderPosition;
    bool needsController;
};

// A number that is not in this table is refused.
constexpr HomingMode homingModes[] = {
    // Direct.
    {0, false, false},
    // The searches for a switch or a block.
    {1, false, true},
    {2, false, true},
    {4, false, true},
    {9, false, true},
    {10, false, true},
    // The offsets for an absolute encoder.
    {5, true, false},
    {7, true, false},
    {133, true, false},
    {135, true, false}};

// The axis runs this as a movement: advance() keeps it at rest until the end time, and ended()
// then sets the position.
class Homing final : public Movement {
public:
    // The end is a point in device time. Even with a homing time of 0 the movement lasts for the
    // channel's shortest signal.
    Homing(Channel& channel, const HomingMode& mode, i32 value)
        : channel_{channel},
          mode_{mode},
          value_{value},
          end_{channel.device.now + std::max(channel.device.options.homingTime, channel.shortestSignal())}
    {
    }

    bool advance(Kinematics& state, f64 /*seconds*/) override
    {
        state.speed = 0;
        return channel_.device.now < end_;
    }

    void ended(bool completed) override
    {
        // A homing that is broken off leaves the position as it was and the homed bit cleared, as
        // startHoming() left it.
        if (!completed)
            return;
        // With a value of 100 and the encoder at 5000, mode 133 gives position 5100 and mode 0
        // gives 100. The sum wraps in 32 bits.
        channel_.realAxis.definePosition(
            wrappingAdd(value_, mode_.addsEncoderPosition ? channel_.hardware.encoder.position() : 0));
        channel_.status.set(StatusBit::homed);
    }

private:
    Channel& channel_;
    HomingMode mode_;
    i32 value_;
    Duration end_;
};

// The command is {i32 value, mode, options}.
Refusal startHoming(Channel& channel, const Value& command)
{
    // The mode's byte comes behind the four bytes of the value.
    const auto number = command.as<u8>(sizeof(i32));
    const auto* mode = std::find_if(std::begin(homingModes), std::end(homingModes),
                                    [number](const HomingMode& known) { return known.number == number; });
    if (mode == std::end(homingModes))
        return refusal(driveError::invalidValue, number);
    if (const Refusal refused = channel.realAxis.refusalToStart(mode->needsController))
        return refused;
    // Cleared only after both refusals, so a refused command does not cost the axis its homed
    // state.
    channel.status.clear(StatusBit::homed);
    channel.realAxis.start(std::make_unique<Homing>(channel, *mode, command.as<i32>()));
    return accepted;
}

} // namespace

void addHoming(Channel& channel)
{
    Parameters& parameters = channel.parameters;
    parameters.onWrite(ParId::startHoming, [&channel](const Value& command) { return startHoming(channel, command); });
    // The virtual axis takes its position at once, without a movement or the homed bit.
    parameters.onWrite(ParId::startHomingVirtual, [&axis = channel.virtualAxis](const Value& position) {
        axis.standStill();
        axis.definePosition(position.as<i32>());
        return accepted;
    });
    // Computed at each read. Right after a homing that adds the encoder's position it is the
    // commanded value.
    parameters.onRead(ParId::homingOffset, [&channel] {
        return Value::of(wrappingSub(channel.realAxis.position(), channel.hardware.encoder.position()));
    });
}

} // namespace vrd7::host
