#include "host/drive/encoder.h"

namespace vrd7::host {

namespace {

__extension__ using Wide = __int128;

struct PositionDataBlock {
    u32 increment;
    u32 revolution;
    i32 homedPosition;
    u32 revolutionRange;
    u32 scalingRevolutions;
    u32 scalingUnits;
    u32 incrementsPerRevolution;
    u32 countDirection;
};

Wide dividedRoundingUp(Wide dividend, Wide divisor)
{
    return dividend / divisor + (dividend % divisor > 0 ? 1 : 0);
}

} // namespace

void Encoder::setScaling(const EncoderScaling& scaling)
{
    baseIncrements_ = increments();
    unitsTurned_ = 0;
    scaling_ = scaling;
}

void Encoder::turn(i64 units)
{
    unitsTurned_ += units;
    travel_ += units;
}

void Encoder::setShaft(u32 revolution, u32 increment)
{
    baseIncrements_ = u64{revolution} * incrementsPerRevolution + increment;
    unitsTurned_ = 0;
}

// Rounded up, because the way back to drive units rounds down.
u64 Encoder::increments() const
{
    const Wide units = scaling_.inverse ? -unitsTurned_ : unitsTurned_;
    const Wide turned = dividedRoundingUp(units * scaling_.revolutions * incrementsPerRevolution, scaling_.units);
    const Wide range = Wide{revolutionRange} * incrementsPerRevolution;
    return static_cast<u64>(((baseIncrements_ + turned) % range + range) % range);
}

u32 Encoder::revolution() const
{
    return static_cast<u32>(increments() / incrementsPerRevolution);
}

u32 Encoder::increment() const
{
    return static_cast<u32>(increments() % incrementsPerRevolution);
}

i32 Encoder::position() const
{
    const u64 withinRevolution = u64{increment()} * scaling_.units / incrementsPerRevolution / scaling_.revolutions;
    const u64 units = withinRevolution + u64{revolution()} * scaling_.units / scaling_.revolutions;
    return static_cast<i32>(scaling_.inverse ? 0 - units : units);
}

Buffer Encoder::dataBlock(i32 homedPosition) const
{
    const PositionDataBlock block{.increment = increment(),
                                  .revolution = revolution(),
                                  .homedPosition = homedPosition,
                                  .revolutionRange = revolutionRange,
                                  .scalingRevolutions = scaling_.revolutions,
                                  .scalingUnits = scaling_.units,
                                  .incrementsPerRevolution = incrementsPerRevolution,
                                  .countDirection = scaling_.countDirection()};
    return {bytesOf(block).begin(), bytesOf(block).end()};
}

} // namespace vrd7::host
