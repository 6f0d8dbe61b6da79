// MC_QV_LimitLoadCam has two CURVE instances evaluate limit cams over the actual position, and points the torque
// limiter's acceleration inputs at their results. The deceleration inputs stay the drive's.
#include "mc_library/drive_fb_apps/load_limit/load_limiter.h"

namespace vrd7::mc {
namespace {

constexpr u16 highestCamIndex = 20;

// Bits of `changes`. The high ones say which acceleration input the lists link, as the axis' inputs go; the low ones
// that a cam's instance has had its index and both factors since the switch-on, so that the factor shadows hold what
// the instance has.
constexpr u8 positiveLink = 0x30;
constexpr u8 negativeLink = 0xC0;
constexpr u8 programmed[2] = {0x01, 0x02};

enum class CurveMode : u16 { off = 0, linear = 1, periodic = 2 };

// One direction's cam: its inputs and their shadows in the instance record.
struct LimitCam {
    u16 index;
    i32 inputFactor;
    i32 outputFactor;
    u16& indexShadow;
    i32& inputShadow;
    i32& outputShadow;

    bool isRemoved() const { return index == 0 && indexShadow != 0; }
    bool isInUse() const { return index != 0 || indexShadow != 0; }
};

struct QvLimitLoadCam : LoadLimiter<QvLimitLoadCam, MC_QV_LimitLoadCam_typ> {
    static constexpr bool switchesOffAfterInputError = true;

    void forgetShadows()
    {
        std::fill(std::begin(fb.CamIndexShadow), std::end(fb.CamIndexShadow), u16{0});
        fb.InputFactorShadowPos = fb.OutputFactorShadowPos = fb.InputFactorShadowNeg = fb.OutputFactorShadowNeg = 0;
    }

    void prepareFirstSwitchOn() {}

    // Every pass that sends sets the links anew. The switch-off list goes by them too.
    Error inputError()
    {
        const bool inverted = countsInversely(axis);
        fb.changes &= static_cast<u8>(programmed[0] | programmed[1]);
        if (cam(0).isInUse())
            fb.changes |= inverted ? negativeLink : positiveLink;
        if (cam(1).isInUse())
            fb.changes |= inverted ? positiveLink : negativeLink;
        if (fb.CamIndexPos > highestCamIndex || fb.CamIndexNeg > highestCamIndex)
            return Error::invalidDataObjectIndex;
        if (fb.InputFactorPos < 0 || fb.InputFactorNeg < 0)
            return Error::invalidInput;
        return Error::none;
    }

    std::array<ZknClaim, 1> claims() { return {{{ZknType::curve, 2, {id}, &fb.CurveSlot}}}; }

    std::array<InstanceGroup, 2> network() const
    {
        return {{{curve(0), ParId::curveMode}, {curve(1), ParId::curveMode}}};
    }

    bool takeUpdate() { return true; }

    void addSwitchOn(ListBuilder& list)
    {
        if (isFirstSwitchOn() && fb.LatchedMode == 1)
            addFeedForward(list);
        programme(list, 0);
        programme(list, 1);
        const bool inverted = countsInversely(axis);
        // Each acceleration input takes the result of the cam of its side, or its standard when that cam is gone.
        const u8 positiveSide = inverted ? 1 : 0;
        if ((fb.changes & positiveLink) != 0)
            addLink(list, positiveLimiter.acceleration, positiveSide);
        if ((fb.changes & negativeLink) != 0)
            addLink(list, negativeLimiter.acceleration, static_cast<u8>(1 - positiveSide));
        if (isFirstSwitchOn())
            list.add(ParId::torqueLimiterMode, LimiterMode::byInputs);
    }

    // A factor's shadow follows only the entry that went out, so that it holds what the instance has.
    void accepted()
    {
        for (u8 side = 0; side < 2; ++side) {
            const LimitCam limitCam = cam(side);
            const Programming sent = programmingOf(side);
            if (sent.inputFactor)
                limitCam.inputShadow = limitCam.inputFactor;
            if (sent.outputFactor)
                limitCam.outputShadow = limitCam.outputFactor;
            if (sent.any)
                fb.changes |= programmed[side];
            limitCam.indexShadow = limitCam.index;
        }
    }

    void addSwitchOff(ListBuilder& list) const
    {
        if (fb.LatchedMode == 1)
            removeFeedForward(list);
        if ((fb.changes & positiveLink) != 0)
            positiveLimiter.acceleration.restore(list);
        if ((fb.changes & negativeLink) != 0)
            negativeLimiter.acceleration.restore(list);
        list.add(ParId::torqueLimiterMode, LimiterMode::standard);
    }

private:
    // Side 0 is the positive cam, side 1 the negative one.
    LimitCam cam(u8 side)
    {
        if (side == 0)
            return {fb.CamIndexPos,       fb.InputFactorPos,       fb.OutputFactorPos,
                    fb.CamIndexShadow[0], fb.InputFactorShadowPos, fb.OutputFactorShadowPos};
        return {fb.CamIndexNeg,       fb.InputFactorNeg,       fb.OutputFactorNeg,
                fb.CamIndexShadow[1], fb.InputFactorShadowNeg, fb.OutputFactorShadowNeg};
    }

    DriveFb curve(u8 side) const { return {axis, ZknType::curve, static_cast<unsigned>(fb.CurveSlot + side)}; }

    struct Programming {
        bool any = false;
        bool index = false;
        bool inputFactor = false;
        bool outputFactor = false;
    };

    // A cam that is removed keeps its instance as it is. Its first programming since the switch-on has all.
    Programming programmingOf(u8 side)
    {
        const LimitCam limitCam = cam(side);
        const bool known = (fb.changes & programmed[side]) != 0;
        Programming programming{.index = !known || limitCam.index != limitCam.indexShadow,
                                .inputFactor = !known || limitCam.inputFactor != limitCam.inputShadow,
                                .outputFactor = !known || limitCam.outputFactor != limitCam.outputShadow};
        programming.any =
            limitCam.index != 0 && (programming.index || programming.inputFactor || programming.outputFactor);
        return programming.any ? programming : Programming{};
    }

    // The instance is off while it changes.
    void programme(ListBuilder& list, u8 side)
    {
        const Programming programming = programmingOf(side);
        if (!programming.any)
            return;
        const LimitCam limitCam = cam(side);
        const DriveFb instance = curve(side);
        list.add(instance[ParId::curveMode], CurveMode::off);
        list.add(instance[ParId::curveInput], ParId::actualPosition);
        if (programming.index)
            list.add(instance[ParId::curveCamIndex], limitCam.index);
        if (programming.inputFactor)
            list.add(instance[ParId::curveInputFactor], limitCam.inputFactor);
        if (programming.outputFactor)
            list.add(instance[ParId::curveOutputFactor], limitCam.outputFactor);
        list.add(instance[ParId::curveMode], axis->modulo.isPeriodic() ? CurveMode::periodic : CurveMode::linear);
    }

    void addLink(ListBuilder& list, const FbLink& input, u8 side)
    {
        if (cam(side).isRemoved())
            input.restore(list);
        else
            input.pointAt(list, curve(side)[ParId::curveResultInInterval]);
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_LimitLoadCam(MC_QV_LimitLoadCam_typ* instance)
{
    mc::callBlock<mc::QvLimitLoadCam>(*instance, FbId::qvLimitLoadCam);
}
