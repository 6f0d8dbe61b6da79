/*
 * Gathers, for one axis or for all, whether there are library messages, axis errors, warnings or
 * an ErrorStop, and shows them as four flags. The flags are cleared before the steps of each call
 * and raised anew from the message records, so they show the present and not a history. The object
 * given at the start decides between one axis and all.
 */
#include "mc_library/core/runtime/block.h"
#include "shared/hand_over.h"

#include <vrd7/axis_errors.h>

namespace vrd7::mc {
namespace {

enum class AxisErrorCollectorStep : u8 { idle, watchAxis = 10, watchAll = 20, error = errorStep };

struct AxisErrorCollector : Block<MC_QV_AxisErrorCollector_typ, AxisErrorCollectorStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock; // a lost drive shows in its records

    void beforeSteps() { clearFlags(); }

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return begin();
        case Step::watchAxis: return whileEnabled(&AxisErrorCollector::watchAxis);
        case Step::watchAll: return whileEnabled(&AxisErrorCollector::watchAll);
        case Step::error: return holdError();
        }
        return endCall;
    }

    // A call that stands in error shows no flags beside its error.
    void afterSteps()
    {
        if (fb.int_ErrorID != Error::none)
            clearFlags();
    }

private:
    Next begin()
    {
        if (!fb.Enable || !start())
            return endCall;
        return accept(object.isManager() ? Step::watchAll : Step::watchAxis);
    }

    Next whileEnabled(Next (AxisErrorCollector::*step)())
    {
        // Valid and Busy are set only behind both checks, so a call that fails here or finds
        // Enable low reads no records.
        if (!require(Check::sameAxis))
            return endCall;
        if (!fb.Enable)
            return Step::idle;
        fb.Valid = fb.Busy = true;
        return (this->*step)();
    }

    Next watchAxis()
    {
        raiseFrom(axis);
        return endCall;
    }

    // All axes that the library serves and that are deployed; the manager object has no state, so no ErrorStop.
    Next watchAll()
    {
        for (McObj& obj : library.p_mc_list->objs) {
            // The pointers are tested before they are followed, as the list may hold objects
            // without an axis or a module.
            if (obj.nc_obj != nullptr && obj.mc_mod != nullptr && obj.nc_obj->deployed == 1 && !obj.mc_mod->mc_disabled)
                raiseFrom(AxisView{obj});
        }
        // The manager's own messages belong to no axis, so they are added after the loop.
        raiseFrom(object.message());
        return endCall;
    }

    // Flags are only raised here, never lowered, so the axes add up: with an error_count of 2 on
    // the first axis and 0 on the second, AxisError stays true.
    void raiseFrom(AxisView of)
    {
        raiseFrom(of.user().message);
        fb.AxisErrorStop = fb.AxisErrorStop || of.isIn(AxisState::errorStop);
    }

    // The counters are read without a lock, so they may be of two neighbouring moments.
    void raiseFrom(const msg_text_req& message)
    {
        fb.LibraryMessage = fb.LibraryMessage || observe(message.library_count) != 0;
        fb.AxisError = fb.AxisError || observe(message.error_count) != 0;
        fb.AxisWarning = fb.AxisWarning || observe(message.warning_count) != 0;
    }

    void clearFlags() { fb.LibraryMessage = fb.AxisError = fb.AxisWarning = fb.AxisErrorStop = false; }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_AxisErrorCollector(MC_QV_AxisErrorCollector_typ* instance)
{
    mc::callBlock<mc::AxisErrorCollector>(*instance, FbId::qvAxisErrorCollector);
}
