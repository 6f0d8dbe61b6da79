// The scaling of the real axis' encoder and its position data block.
#include "host/drive/channel.h"

namespace vrd7::host {

namespace {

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
    channel.parameters.set(ParId::countDirection, encoder.scaling().countDirection());
    channel.parameters.onWrite(ParId::countDirection, [&encoder](const Value& direction) {
        EncoderScaling scaling = encoder.scaling();
        scaling.inverse = direction.as<u8>() == EncoderScaling::inverseDirection;
        encoder.setScaling(scaling);
        return accepted;
    });
    channel.blocks.indexBy(ParId::encoderDataBlock, ParId::encoderDataBlockIndex);
    channel.blocks.onRead(ParId::encoderDataBlock,
                          [&channel, &encoder] { return encoder.dataBlock(channel.realAxis.position()); });
}

} // namespace vrd7::host
