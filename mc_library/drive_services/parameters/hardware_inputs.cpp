#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/list_transaction.h"
#include "mc_library/core/runtime/nc_action.h"

#include <vrd7/par_id.h>

namespace vrd7::mc {
namespace {

enum class HardwareInputsStep : u8 { idle, watch, send, awaitAnswer, error = errorStep };

struct HardwareInputs : Block<MC_QV_SetHardwareInputs_typ, HardwareInputsStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::beforeSteps;

    void beforeSteps() { fb.Updated = false; }

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Enable && start() ? begin() : endCall;
        case Step::watch: return fb.Enable ? watch() : Step::idle;
        case Step::send: return send();
        case Step::awaitAnswer: return awaitAnswer();
        case Step::error: return holdError();
        }
        return endCall;
    }

    void afterSteps()
    {
        if (fb.step != idleStep)
            fb.Active = fb.Busy = true;
    }

private:
    static constexpr u8 nothingSent = 0xFF;

    Next begin()
    {
        if (axis.isVirtual())
            return fail(Error::wrongAxisType);
        fb.Busy = true;
        if (!require(Check::initialised))
            return endCall;
        fb.force_mask = nothingSent;
        return Step::watch;
    }

    Next watch()
    {
        const u8 levels[] = {fb.RefSwitch, fb.PosHwLimit, fb.NegHwLimit, fb.Trigger1, fb.Trigger2};
        if (fb.force_mask != nothingSent && std::memcmp(levels, fb.levels_sent, sizeof levels) == 0)
            return endCall;
        std::memcpy(fb.levels_sent, levels, sizeof levels);
        fb.force_mask = 0;
        for (unsigned bit = 0; bit < sizeof levels; ++bit)
            fb.force_mask |= static_cast<u8>(levels[bit] << bit);
        return Step::send;
    }

    Next send()
    {
        if (takeParList(axis, fb.list_ticket) &&
            requestParameter(axis, ncSET_PAR, ParId::inputForce, &fb.force_mask, id))
            return Step::awaitAnswer;
        releaseParList(axis, fb.list_ticket);
        return endCall;
    }

    Next awaitAnswer()
    {
        const Answer answer = parameterAnswer(axis);
        if (answer != Answer::done)
            return answer == Answer::pending ? endCall : fail(Error::driveError);
        releaseParList(axis, fb.list_ticket);
        fb.Updated = true;
        return nextCall(Step::watch);
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_SetHardwareInputs(MC_QV_SetHardwareInputs_typ* instance)
{
    mc::callBlock<mc::HardwareInputs>(*instance, FbId::qvSetHardwareInputs);
}
