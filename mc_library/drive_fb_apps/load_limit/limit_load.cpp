// MC_QV_LimitLoad feeds each of the torque limiter's four inputs from a variable of the axis' VAR instance, which it
// shares with MC_LimitLoad, or from a ParID of the program's choice.
#include "mc_library/core/cyclic/slots.h"
#include "mc_library/drive_fb_apps/load_limit/load_limiter.h"

#include <cmath>

namespace vrd7::mc {
namespace {

constexpr u8 limitCount = 4;

// The four limits in the order of the instance record: T1 and T2 positive, then negative.
constexpr ParId variableOf[limitCount] = {ParId::var0F32, ParId::var1F32, ParId::var2F32, ParId::var3F32};

constexpr u8 valueBit(u8 limit)
{
    return static_cast<u8>(1U << limit);
}

constexpr u8 linkBit(u8 limit)
{
    return static_cast<u8>(0x10U << limit);
}

constexpr u8 allLinks = 0xF0;

// The limiter's inputs, as limiterInputs() lists them, take the limits in this order; with the inverse count direction
// the positive and the negative limits change sides.
constexpr u8 limitFor(u8 input, bool inverted)
{
    return inverted ? static_cast<u8>(input ^ 2U) : input;
}

struct QvLimitLoad : LoadLimiter<QvLimitLoad, MC_QV_LimitLoad_typ> {
    static constexpr bool switchesOffAfterInputError = false;

    void forgetShadows()
    {
        std::fill(std::begin(fb.LimitShadow), std::end(fb.LimitShadow), 0.0F);
        std::fill(std::begin(fb.ParIdShadow), std::end(fb.ParIdShadow), ParId::none);
    }

    // Every link, and every value that no ParID stands for.
    void prepareFirstSwitchOn()
    {
        fb.changes = allLinks;
        for (u8 limit = 0; limit < limitCount; ++limit) {
            if (parIdOf(limit) == ParId::none)
                fb.changes |= valueBit(limit);
            fb.ParIdShadow[limit] = parIdOf(limit);
        }
    }

    // A limit that is not a number would pass for one that is not negative.
    Error inputError() const
    {
        for (u8 limit = 0; limit < limitCount; ++limit)
            if (!(limitOf(limit) >= 0.0F))
                return Error::invalidInput;
        return Error::none;
    }

    std::array<ZknClaim, 1> claims() { return {{{ZknType::var, 1, limiterVariables, &fb.VarSlot}}}; }

    std::array<InstanceGroup, 1> network() const { return {{{variables(), ParId::var0F32}}}; }

    // True when a list has to go out.
    bool takeUpdate()
    {
        fb.changes = 0;
        for (u8 limit = 0; limit < limitCount; ++limit) {
            const bool returnsToValue = fb.ParIdShadow[limit] != ParId::none;
            if (parIdOf(limit) == ParId::none && (limitOf(limit) != fb.LimitShadow[limit] || returnsToValue))
                fb.changes |= valueBit(limit);
            if (parIdOf(limit) != fb.ParIdShadow[limit])
                fb.changes |= linkBit(limit);
        }
        return fb.changes != 0;
    }

    void addSwitchOn(ListBuilder& list)
    {
        if (isFirstSwitchOn() && fb.LatchedMode == 1)
            addFeedForward(list);
        for (u8 limit = 0; limit < limitCount; ++limit)
            if ((fb.changes & valueBit(limit)) != 0)
                list.add(variable(limit), limitOf(limit));
        const bool inverted = countsInversely(axis);
        for (u8 input = 0; input < limitCount; ++input) {
            const u8 limit = limitFor(input, inverted);
            if ((fb.changes & linkBit(limit)) != 0)
                limiterInputs()[input].pointAt(list, sourceOf(limit));
        }
        if (isFirstSwitchOn())
            list.add(ParId::torqueLimiterMode, LimiterMode::byInputs);
    }

    // The shadows follow what went out: an input that changed after the edge of Update is taken by the next one.
    void accepted()
    {
        for (u8 limit = 0; limit < limitCount; ++limit) {
            if ((fb.changes & valueBit(limit)) != 0) {
                fb.LimitShadow[limit] = limitOf(limit);
                sendThroughWriteSlot(limit);
            }
            if ((fb.changes & linkBit(limit)) != 0)
                fb.ParIdShadow[limit] = parIdOf(limit);
        }
    }

    void addSwitchOff(ListBuilder& list) const
    {
        if (fb.LatchedMode == 1)
            removeFeedForward(list);
        for (const FbLink& input : limiterInputs())
            input.restore(list);
        list.add(ParId::torqueLimiterMode, LimiterMode::standard);
    }

private:
    f32 limitOf(u8 limit) const
    {
        const f32 limits[limitCount] = {fb.LimitT1Pos, fb.LimitT2Pos, fb.LimitT1Neg, fb.LimitT2Neg};
        return limits[limit];
    }

    ParId parIdOf(u8 limit) const
    {
        const ParId parIds[limitCount] = {fb.LimitT1PosParID, fb.LimitT2PosParID, fb.LimitT1NegParID,
                                          fb.LimitT2NegParID};
        return parIds[limit];
    }

    // MC_LimitLoad may have left a write slot on the variable, which would overwrite the value in the next frame.
    void sendThroughWriteSlot(u8 limit) const
    {
        CyclicData& cyclic = axis.channel().cyclic;
        if (const CyclWriteSlot* const slot = findWriteSlot(axis, variable(limit)); slot != nullptr)
            cyclic.send(static_cast<u8>(slot - cyclic.write_slots), limitOf(limit));
    }

    DriveFb variables() const { return {axis, ZknType::var, fb.VarSlot}; }
    ParId variable(u8 limit) const { return variables()[variableOf[limit]]; }
    ParId sourceOf(u8 limit) const { return parIdOf(limit) != ParId::none ? parIdOf(limit) : variable(limit); }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_LimitLoad(MC_QV_LimitLoad_typ* instance)
{
    mc::callBlock<mc::QvLimitLoad>(*instance, FbId::qvLimitLoad);
}
