/*
 * Acknowledges the messages of an axis until none is left and then leads it out of ErrorStop. It
 * stays in one step for this, sending at most one acknowledgement per call.
 */
#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/nc_action.h"

#include <vrd7/axis_control.h>

namespace vrd7::mc {
namespace {

enum class ResetStep : u8 { idle, acknowledge, done, error = errorStep };

struct Reset : Block<MC_Reset_typ, ResetStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute && start() ? Step::acknowledge : endCall;
        case Step::acknowledge: return acknowledge();
        case Step::done: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    Next acknowledge()
    {
        if (!require(Check::sameAxis))
            return endCall;
        fb.Busy = true;
        // The drive is still braking after its fault. One that is lost would never say that it has stopped.
        if (axis.user().move.detail == AxisMove::driveStop && !axis.isLost())
            return endCall;
        if (axis.messageCount() == 0)
            return leaveErrorStop();
        // The result is not needed: as long as the count is above 0, the next call sends again.
        McNcaction(axis, ncMESSAGES, ncACKNOWLEDGE, id);
        return endCall;
    }

    Next leaveErrorStop()
    {
        // Outside ErrorStop the axis keeps its owner, so a reset does not take a running movement
        // from its block.
        if (axis.isIn(AxisState::errorStop))
            axis.disown();
        if (axis.isLost()) {
            axis->state_word = AxisState::errorStop;
            return fail(Error::communicationLost);
        }
        if (axis.isIn(AxisState::errorStop))
            axis->state_word = stateAfterReset();
        report(TraceEvent::blockDone);
        return finish(Step::done);
    }

    // A real axis without its controller becomes Disabled. Otherwise a pending Stopping, which
    // MC_Stop sets while it holds the axis, wins over Standstill.
    AxisState stateAfterReset() const
    {
        if (axis.isReal() && !axis.isControllerOn())
            return AxisState::disabled;
        return axis->pending_state == AxisState::stopping ? AxisState::stopping : AxisState::standstill;
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_Reset(MC_Reset_typ* instance)
{
    mc::callBlock<mc::Reset>(*instance, FbId::reset);
}
