// The drive's torque limiter, as all blocks that limit a load share it. Each of its four inputs takes its limit from
// the ParID that it is pointed at; McObj::load_limit_mask says which of them blocks hold.
#pragma once

#include "mc_library/core/resources/drive_fb.h"

namespace vrd7::mc {

// The bits of `load_limit_mask`, which changes under lockMcObj. The directions are those of the axis.
namespace limiterBit {
inline constexpr u8 positive = 0x03;
inline constexpr u8 negative = 0x0C;
inline constexpr u8 inputs = positive | negative;
inline constexpr u8 variable0 = 0x10; // of the instance that `limiterVariables` claims
inline constexpr u8 variable1 = 0x20;
} // namespace limiterBit

// An axis has one instance of variables for its limits, whichever block asks for it.
inline constexpr ZknOwner limiterVariables{FbId::limitLoad};

enum class LimiterMode : u16 { standard = 1, byInputs = 2 };

// Takes the ParID of the limit; its standard is the drive's own limit.
using LimiterInput = FbLink;

// The limiter's half for one sense of rotation of the motor.
struct LimiterSide {
    LimiterInput acceleration;
    LimiterInput deceleration;
    u16 statusBits; // of ParId::torqueLimiterStatus: one of the two limits now
};

inline constexpr LimiterSide positiveLimiter{{ParId::accelTorqueLimitPosSource, ParId::maxAccelTorquePos},
                                             {ParId::decelTorqueLimitPosSource, ParId::maxDecelTorquePos},
                                             0b0101};
inline constexpr LimiterSide negativeLimiter{{ParId::accelTorqueLimitNegSource, ParId::maxAccelTorqueNeg},
                                             {ParId::decelTorqueLimitNegSource, ParId::maxDecelTorqueNeg},
                                             0b1010};

// Visits the side of each direction that the bits name, the axis' positive one first. See countsInversely().
template <typename Visit>
void forEachLimiterSide(u8 bits, bool inverted, Visit visit)
{
    if ((bits & limiterBit::positive) != 0)
        visit(inverted ? negativeLimiter : positiveLimiter);
    if ((bits & limiterBit::negative) != 0)
        visit(inverted ? positiveLimiter : negativeLimiter);
}

// For a block that cannot give the limiter back: the channel's next set-up restores all of it and clears the mask.
inline void leaveLimiterToChannel(AxisView axis)
{
    axis.channel().telegram.lim_request = true;
}

// The entries of that restoration.
inline void addLimiterRestore(ListBuilder& list)
{
    list.add(ParId::torqueLimiterFeedForwardSource, ParId::feedForwardCurrent);
    list.add(ParId::torqueLimiterAdditiveSource, ParId::none);
    positiveLimiter.acceleration.restore(list);
    negativeLimiter.acceleration.restore(list);
    positiveLimiter.deceleration.restore(list);
    negativeLimiter.deceleration.restore(list);
    list.add(ParId::torqueLimiterMode, LimiterMode::standard);
}

} // namespace vrd7::mc
