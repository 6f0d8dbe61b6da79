// The encoders of a channel besides that of its axis: their homing, positions and offsets. Only tests turn them.
#include "host/drive/channel.h"
#include "shared/convert.h"

#include <utility>

namespace vrd7::host {

namespace {

struct EncoderIds {
    ParId startHoming;
    ParId homed;
    ParId position;
    ParId homingOffset;
};

constexpr EncoderIds encoderIds[furtherEncoderCount] = {
    {ParId::netEncoderStartHoming, ParId::netEncoderHomed, ParId::none, ParId::none},
    {ParId::encoder1StartHoming, ParId::encoder1Homed, ParId::encoder1Position, ParId::encoder1HomingOffset},
    {ParId::encoder2StartHoming, ParId::encoder2Homed, ParId::encoder2Position, ParId::encoder2HomingOffset},
    {ParId::encoder3StartHoming, ParId::encoder3Homed, ParId::encoder3Position, ParId::encoder3HomingOffset},
};

constexpr u8 directMode = 0;
constexpr u8 offsetMode = 5;

class FurtherEncoder final : public Unit {
public:
    FurtherEncoder(Channel& channel, const u16& index)
        : channel_{channel}, encoder_{channel.hardware.furtherEncoders.at(index)}, ids_{encoderIds[index]}
    {
        define(encoder_.position());
        channel.parameters.onWrite(ids_.startHoming, [this](const Value& command) { return startHoming(command); });
        if (ids_.position == ParId::none)
            return;
        channel.parameters.onRead(ids_.position, [this] { return Value::of(position()); });
        channel.parameters.onRead(ids_.homingOffset,
                                  [this] { return Value::of(wrappingSub(position(), encoder_.position())); });
        channel.blocks.onRead(ParId::encoderDataBlock, index, [this] { return encoder_.dataBlock(position()); });
    }

private:
    // It goes on counting where the encoder wraps.
    i32 position() const { return static_cast<i32>(origin_ + encoder_.travel()); }
    void define(i32 position) { origin_ = position - encoder_.travel(); }

    // The command is {i32 value, mode, options}.
    Refusal startHoming(const Value& command)
    {
        const auto mode = command.as<u8>(sizeof(i32));
        if (mode != directMode && mode != offsetMode)
            return refusal(driveError::invalidValue, mode);
        if (!std::exchange(isTimed_, true))
            channel_.onTime([this](f64) { endHomingWhenDue(); });
        channel_.parameters.set(ids_.homed, 0);
        homing_ = {command.as<i32>(), mode == offsetMode, channel_.device.now + channel_.device.options.homingTime};
        return accepted;
    }

    void endHomingWhenDue()
    {
        if (!homing_ || channel_.device.now < homing_->end)
            return;
        define(wrappingAdd(homing_->value, homing_->addsEncoderPosition ? encoder_.position() : 0));
        channel_.parameters.set(ids_.homed, 1);
        homing_.reset();
    }

    struct Homing {
        i32 value;
        bool addsEncoderPosition;
        Duration end;
    };

    Channel& channel_;
    Encoder& encoder_;
    EncoderIds ids_;
    i64 origin_ = 0;
    std::optional<Homing> homing_;
    bool isTimed_ = false;
};

} // namespace

void addFurtherEncoders(Channel& channel)
{
    for (u16 index = 0; index < furtherEncoderCount; ++index)
        channel.add<FurtherEncoder>(channel, index);
}

} // namespace vrd7::host
