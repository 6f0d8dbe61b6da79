/*
 * Writes a mask of up to ten chosen tests to the drive's motor test mode parameter while the axis
 * is disabled. accept() latches the ten inputs, awaitInit holds the run back until the axis is
 * ready, and send() packs the latched inputs into the mask and sends it. awaitList() then ends the
 * run by the list's outcome.
 */
#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/list_transaction.h"

#include <vrd7/brake.h>

#include <algorithm>

namespace vrd7::mc {
namespace {

enum class PowerStageStep : u8 { idle, awaitInit, send, awaitList, done = 200, error = errorStep };

struct ConfigPowerStageCheck : Block<MC_QV_ConfigPowerStageCheck_typ, PowerStageStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return idle();
        case Step::awaitInit: return awaitInit() ? Step::send : endCall;
        case Step::send: return send();
        case Step::awaitList: return awaitList();
        case Step::done: return holdResult();
        case Step::error: return newEdge() ? Step::idle : holdError();
        }
        return endCall;
    }

    void afterSteps() { fb.int_busy = fb.Busy; }

private:
    Next idle()
    {
        fb.int_done = fb.int_busy = false;
        fb.mask = 0;
        return fb.Execute && start() ? accept() : endCall;
    }

    // The tests come before the wait for the axis' initialisation.
    Next accept()
    {
        if (axis.user().header.if_kind == InterfaceKind::zwi || axis.isVirtual())
            return fail(Error::wrongAxisType);
        if (!axis.isIn(AxisState::disabled))
            return fail(Error::wrongState);
        // The place in this array decides the bit in the mask, so the order must stay that of the
        // test numbers.
        const bool tests[] = {fb.Test0, fb.Test1, fb.Test2, fb.Test3, fb.Test4,
                              fb.Test5, fb.Test6, fb.Test7, fb.Test8, fb.Test9};
        // The copy below does not check the size of its target, so an eleventh input without a
        // larger member has to fail here.
        static_assert(std::size(tests) == std::extent_v<decltype(fb.tests_latched)>);
        std::ranges::copy(tests, fb.tests_latched);
        fb.Busy = true;
        return Step::awaitInit;
    }

    // Bit n is test n.
    u32 maskOfTests() const
    {
        u32 mask = 0;
        // Tests 0, 3 and 9 give 0x1 + 0x8 + 0x200 = 0x209. With no test chosen the mask is 0, and
        // that is sent too.
        for (std::size_t test = 0; test < std::size(fb.tests_latched); ++test)
            mask |= fb.tests_latched[test] ? 1U << test : 0U;
        return mask;
    }

    Next send()
    {
        fb.Busy = true;
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        // Built from the latched inputs in each attempt, so a repeated send carries the same mask.
        fb.mask = maskOfTests();
        list.add(ParId::motorTestMode, fb.mask);
        return list.send(id, {.reserved = true, .heldBack = 1}) ? nextCall(Step::awaitList) : endCall;
    }

    Next awaitList()
    {
        fb.Busy = true;
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::done: return finish(Step::done);
        case ListOutcome::failed:
        case ListOutcome::refused: break;
        }
        return fail(Error::listTransferFailed);
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_ConfigPowerStageCheck(MC_QV_ConfigPowerStageCheck_typ* instance)
{
    mc::callBlock<mc::ConfigPowerStageCheck>(*instance, FbId::qvConfigPowerStageCheck);
}
