/*
 * Translates the state word of an axis into one output for each PLCopen state while Enable is set.
 * Every call first clears these outputs, and only the read step sets one again, so nothing stale
 * is left when Enable falls or a check fails.
 */
#include "mc_library/core/runtime/block.h"

#include <vrd7/axis_status.h>

namespace vrd7::mc {
namespace {

enum class ReadStatusStep : u8 { idle, read, error = errorStep };

struct ReadStatus : Block<MC_ReadStatus_typ, ReadStatusStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock; // a lost drive shows as ErrorStop

    // NotInitialised matches none of the comparisons in show(), so all eight outputs become false.
    void beforeSteps() { show(AxisState::notInitialised); }

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Enable && start() ? accept(Step::read) : endCall;
        case Step::read: return fb.Enable ? read() : Step::idle;
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    Next read()
    {
        if (!require(Check::sameAxis))
            return endCall;
        // Read once, so that the outputs and the error below rest on the same state even if it
        // changes during the call.
        const AxisState state = plcopenState(axis->state_word);
        show(state);
        // Also set for a state beyond synchronizedMotion, which is then reported through the error
        // number.
        fb.Valid = fb.Busy = true;
        // This error does not leave the step, so it ends with its cause.
        fb.int_ErrorID = state <= AxisState::synchronizedMotion ? Error::none : Error::unknownAxisState;
        return endCall;
    }

    void show(AxisState state)
    {
        fb.Disabled = state == AxisState::disabled;
        fb.StandStill = state == AxisState::standstill;
        fb.Homing = state == AxisState::homing;
        fb.ErrorStop = state == AxisState::errorStop;
        fb.Stopping = state == AxisState::stopping;
        fb.DiscreteMotion = state == AxisState::discreteMotion;
        fb.ContinuousMotion = state == AxisState::continuousMotion;
        fb.SynchronizedMotion = state == AxisState::synchronizedMotion;
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_ReadStatus(MC_ReadStatus_typ* instance)
{
    mc::callBlock<mc::ReadStatus>(*instance, FbId::readStatus);
}
