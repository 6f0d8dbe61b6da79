/*
 * Turns an error record into text in a buffer of the program. The inputs are checked and copied
 * into the instance, then the one request record that the library shares is locked, filled and
 * handed to the text export. The lock is held until the text or an error has come. The text stays
 * in the buffer while Execute is high and is wiped when it falls.
 */
#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/message_text.h"
#include "shared/text.h"

#include <vrd7/axis_errors.h>

#include <cstring>

namespace vrd7::mc {
namespace {

// One less than the field, which leaves room for the terminating zero.
constexpr std::size_t maxModuleName = sizeof(msg_text_req::text_module) - 1;

McObjMsgRecord& sharedRequest()
{
    return library.p_mc_list->msg_record;
}

enum class GetErrorTextStep : u8 { idle, request = 10, awaitText = 20, done = 30, error = errorStep };

struct GetErrorText : Block<MC_QV_GetErrorText_typ, GetErrorTextStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock; // it has no drive

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute ? begin() : endCall;
        // A new edge restarts the run only before the request is out. In awaitText the export
        // already has the buffer's address, so there the run goes to its end.
        case Step::request: return newEdge() ? Next{Step::idle} : request();
        case Step::awaitText: return awaitText();
        case Step::done: return hold();
        case Step::error: return hold();
        }
        return endCall;
    }

    // The ticket says whether this instance has the lock. Without one nothing is released, so a
    // second call does no harm.
    void releaseOwnLocks()
    {
        if (fb.text_ticket != Ticket::none)
            sharedRequest().lockMcObjMsgRecord.release(fb.text_ticket);
        fb.text_ticket = Ticket::none;
    }

private:
    // A buffer of an earlier run may by now be used for something else.
    Next begin()
    {
        fb.address_latched = nullptr;
        fb.length_latched = 0;
        start();
        if (!IsGlobalPointerAvailable(GlobalPointer::messageText))
            return fail(Error::libraryInitFailed);
        if (fb.DataAddress == nullptr)
            return fail(Error::invalidDataAddress);
        if (fb.DataLength == 0)
            return fail(Error::dataLengthTooSmall);
        // A longer name is cut to what the request's field can hold, not refused.
        const std::string_view name = textOf(fb.DataObjectName).substr(0, maxModuleName);
        if (name.empty())
            return fail(Error::noDataObjectName);
        copyText(fb.name_latched, name);
        // A copy, because the request points at the record until the text is in, and the input may
        // change meanwhile.
        fb.record_latched = fb.ErrorRecord;
        fb.format_latched = fb.Format;
        fb.columns_latched = fb.LineLength;
        fb.length_latched = fb.DataLength;
        // Latched last, after the checks have passed: a run that fails in begin() leaves this
        // null, and hold() then wipes nothing.
        fb.address_latched = fb.DataAddress;
        fb.Busy = true;
        return Step::request;
    }

    // The one shared request is this block's from here until the text is in.
    Next request()
    {
        fb.Busy = true;
        McObjMsgRecord& shared = sharedRequest();
        // While another block has the lock, the step stays and tries again in the next call.
        if (!shared.lockMcObjMsgRecord.take(fb.text_ticket))
            return endCall;
        msg_text_req& request = shared.request;
        request.format = fb.format_latched;
        request.columns = fb.columns_latched;
        request.buffer = fb.address_latched;
        request.buffer_length = fb.length_latched;
        copyText(request.text_module, textOf(fb.name_latched));
        request.record = &fb.record_latched.record;
        shared.message_text_export(library.p_nc_list, &request, messageText::inIdleTask);
        return nextCall(Step::awaitText);
    }

    Next awaitText()
    {
        fb.Busy = true;
        // The outcome must be read before the lock goes back, since the next holder overwrites the
        // request.
        const TextOutcome text = textOutcome(sharedRequest().request);
        if (text.error != Error::none) {
            releaseOwnLocks();
            return fail(text.error);
        }
        if (!text.ready)
            return endCall;
        releaseOwnLocks();
        report(TraceEvent::blockDone);
        return finish(Step::done);
    }

    // The text goes when Execute falls, and so does the manager's reason for having none.
    Next hold()
    {
        if (fb.Execute) {
            fb.Done = fb.step == raw(Step::done);
            return endCall;
        }
        // Wipes the latched buffer over its latched length, whatever address the input has now. A
        // null input leaves the text where it is.
        if (fb.DataAddress != nullptr && fb.address_latched != nullptr)
            std::memset(fb.address_latched, 0, fb.length_latched);
        return Step::idle;
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_GetErrorText(MC_QV_GetErrorText_typ* instance)
{
    mc::callBlock<mc::GetErrorText>(*instance, FbId::qvGetErrorText);
}
