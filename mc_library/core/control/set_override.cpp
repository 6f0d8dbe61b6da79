/*
 * Applies a velocity and an acceleration factor to an axis at each call while Enable is set, so
 * changed inputs take effect without a new edge. When Enable falls, the block sends nothing more
 * and does not set the factors back.
 */
#include "mc_library/core/motion/dynamics.h"
#include "mc_library/core/runtime/block.h"

#include <vrd7/axis_control.h>

namespace vrd7::mc {
namespace {

constexpr f64 largestFactor = 2.0;
constexpr f64 smallestAccFactor = 0.00005; // any less would round to an override of 0

enum class OverrideStep : u8 { idle, apply = 2, error = errorStep };

struct Override : Block<MC_SetOverride_typ, OverrideStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::beforeSteps;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Enable && start() && awaitInit() ? accept(Step::apply) : endCall;
        case Step::apply: return fb.Enable ? apply() : Step::idle;
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    Next apply()
    {
        if (!require(Check::sameAxis))
            return endCall;
        // A velocity factor of 0 is allowed, an acceleration factor of 0 is not. NaN fails the
        // comparisons and is refused too.
        const bool inRange = fb.VelFactor >= 0.0 && fb.VelFactor <= largestFactor && //
                             fb.AccFactor >= smallestAccFactor && fb.AccFactor <= largestFactor;
        if (!inRange)
            return fail(Error::invalidInput);
        // Cyclic set values must be followed as they come.
        const bool suspended = axis.isIn(AxisState::cyclicSetValues);
        fb.vel_applied = suspended ? 1.0F : fb.VelFactor;
        fb.acc_applied = suspended ? 1.0F : fb.AccFactor;
        SetOverride(axis, fb.vel_applied, fb.acc_applied);
        // The axis records the factors as requested, even while 1.0 is applied. Once it leaves the
        // cyclic state, the next call applies them again.
        axis->vel_factor = fb.VelFactor;
        axis->acc_factor = fb.AccFactor;
        fb.Enabled = fb.Busy = true;
        return endCall;
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_SetOverride(MC_SetOverride_typ* instance)
{
    mc::callBlock<mc::Override>(*instance, FbId::setOverride);
}
