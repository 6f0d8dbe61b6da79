// The scaling of the real axis' encoder and its position data block.
#include "host/drive/channel.h"

namespace vrd7::host {

namespace {

constexpr u8 inverseDirection = 255;

struct PositionDataBlock {
    u32 increment;
    u32 revolution;
    i32 axisPosition;
    u32 revolutionRange;
    u32 scalingRevolutions;
    u32 scalingUnits;
    u32 incrementsPerRevolution;
    u32 countDirection;
};

u8 countDirectionOf(const EncoderScaling& scaling)
{
    return scaling.inverse ? inverseDirection : 0;
}

Buffer positionDataBlock(const Encoder& encoder, i32 axisPosition)
{
    const PositionDataBlock block{.increment = encoder.increment(),
                                  .revolution = encoder.revolution(),
                                  .axisPosition = axisPosition,
                                  .revolutionRange = encoder.revolutionRange,
                                  .scalingRevolutions = encoder.scaling().revolutions,
                                  .scalingUnits = encoder.scaling().units,
                                  .incrementsPerRevolution = encoder.incrementsPerRevolution,
                                  .countDirection = countDirectionOf(encoder.scaling())};
    return {bytesOf(block).begin(), bytesOf(block).end()};
}

// A ratio with a 0 in it is stored like any value, but the encoder keeps the one it has.
void serveRatio(Channel& channel, ParId id, u32 EncoderScaling::*term)
{
    Encoder& encoder = channel.hardware.encoder;
    channel.parameters.set(id, encoder.scaling().*term);
    channel.parameters.onWrite(id, [&encoder, term](const Value& value) {
        EncoderScaling scaling = encoder.scaling();
        scaling.*term = value.as<u32>();
        if (scaling.*term != 0)
            encoder.setScaling(scaling);
        return accepted;
    });
}

} // namespace

void addEncoderInterface(Channel& channel)
{
    Encoder& encoder = channel.hardware.encoder;
    serveRatio(channel, ParId::unitsPerLoadRev, &EncoderScaling::units);
    serveRatio(channel, ParId::encoderRevsPerLoadRev, &EncoderScaling::revolutions);
    channel.parameters.set(ParId::countDirection, countDirectionOf(encoder.scaling()));
    channel.parameters.onWrite(ParId::countDirection, [&encoder](const Value& direction) {
        EncoderScaling scaling = encoder.scaling();
        scaling.inverse = direction.as<u8>() == inverseDirection;
        encoder.setScaling(scaling);
        return accepted;
    });
    channel.blocks.onRead(ParId::encoderDataBlock, [&channel, &encoder]() -> std::optional<Buffer> {
        if (channel.parameters.get<u16>(ParId::encoderDataBlockIndex) != 0)
            return std::nullopt;
        return positionDataBlock(encoder, channel.realAxis.position());
    });
}

} // namespace vrd7::host
