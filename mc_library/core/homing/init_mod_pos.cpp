/*
 * Gives an axis its modulo period and unit factor, first in the drive and then in the axis record.
 * The inputs are checked and latched at the start, sent as one parameter list, and adopted into
 * axis->modulo only when that list is done, so a failed transfer leaves the modulo record as it
 * was. The steps share the latched values and the list ticket.
 */
#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/list_transaction.h"

#include <vrd7/homing.h>

namespace vrd7::mc {
namespace {

enum class InitModPosStep : u8 { idle, send, awaitList, adopt, done, error = errorStep };

struct InitModPos : Block<MC_QV_InitModPos_typ, InitModPosStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute && start() ? latchInputs() : endCall;
        // A new edge may still restart with fresh inputs here. Once the list is under way,
        // awaitList() and adopt() finish with the latched ones.
        case Step::send: return newEdge() ? Step::idle : send();
        case Step::awaitList: return awaitList();
        case Step::adopt: return adopt();
        case Step::done: return holdResult();
        case Step::error: return newEdge() ? Step::idle : holdError();
        }
        return endCall;
    }

private:
    Next latchInputs()
    {
        if (axis->state_word > AxisState::standstill)
            return fail(Error::wrongState);
        if (!ModuloRec::admitsPeriod(fb.Period))
            return fail(Error::invalidInput);
        fb.period_latched = fb.Period;
        fb.factor_latched = fb.Factor;
        return Step::send;
    }

    Next send()
    {
        fb.Busy = true;
        if (!require(Check::initialised) || !require(Check::sameAxis))
            return endCall;
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        if (isPeriodic())
            list.add(axis.parIds().period, fb.period_latched);
        // A real axis with period 3600 gets the period and a 1 here; with period 0 it gets only a
        // 0.
        if (isPeriodic() || axis.isReal())
            list.add(axis.parIds().ignoreSwEnds, ignoreSwEnds());
        return list.send(id) ? Step::awaitList : endCall;
    }

    Next awaitList()
    {
        fb.Busy = true;
        if (!require(Check::sameAxis))
            return endCall;
        const ListOutcome outcome = pollList(axis, fb.list_ticket);
        if (outcome == ListOutcome::pending)
            return endCall;
        return outcome == ListOutcome::done ? Step::adopt : fail(Error::listTransferFailed);
    }

    Next adopt()
    {
        fb.Busy = true;
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        ModuloRec& modulo = axis->modulo;
        // Executing again with the same period skips ModuloInit(), so the position within the
        // period is not set up anew. The factor below is applied in either case.
        if (modulo.period != fb.period_latched) {
            modulo.period = fb.period_latched;
            ModuloInit(modulo, axis.user().monitor.position);
        }
        modulo.setUnits(fb.factor_latched);
        rescalePLCopenParameters(*axis, axis.user());
        axis->plcopen.ignore_sw_ends = ignoreSwEnds();
        return finish(Step::done);
    }

    bool isPeriodic() const { return fb.period_latched != 0; }
    u8 ignoreSwEnds() const { return isPeriodic() || axis.isVirtual() ? 1 : 0; }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_InitModPos(MC_QV_InitModPos_typ* instance)
{
    mc::callBlock<mc::InitModPos>(*instance, FbId::qvInitModPos);
}
