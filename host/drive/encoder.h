// An absolute multi-turn encoder. It keeps its place when the drive restarts.
#pragma once

#include "host/powerlink/station.h"

namespace vrd7::host {

// How encoder revolutions become drive units.
struct EncoderScaling {
    static constexpr u8 inverseDirection = 255;

    u32 units = 1000;
    u32 revolutions = 1;
    bool inverse = false;

    u8 countDirection() const { return inverse ? inverseDirection : 0; }
};

class Encoder {
public:
    u32 incrementsPerRevolution = 1U << 24;
    u32 revolutionRange = 4096; // the revolution count wraps here

    const EncoderScaling& scaling() const { return scaling_; }
    void setScaling(const EncoderScaling& scaling);

    // Turns the shaft, in drive units.
    void turn(i64 units);
    // All turns so far.
    i64 travel() const { return travel_; }
    void setShaft(u32 revolution, u32 increment = 0);

    u32 revolution() const;
    u32 increment() const;
    // What the two come to in drive units.
    i32 position() const;
    // All of this as the drive sends it, with the position that the drive has made of it.
    Buffer dataBlock(i32 homedPosition) const;

private:
    // Within the range.
    u64 increments() const;

    EncoderScaling scaling_;
    // Turns are summed up in drive units and converted as a whole, so that no rounding builds up.
    u64 baseIncrements_ = 0;
    i64 unitsTurned_ = 0;
    i64 travel_ = 0;
};

} // namespace vrd7::host
