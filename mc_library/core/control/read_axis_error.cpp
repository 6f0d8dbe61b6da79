/*
 * Shows the number of the current axis message and the count of messages while Enable is set, and
 * acknowledges a message on a rising edge of Acknowledge. Given a buffer, it also has the message
 * text written there. Each message passes from watch to show, through awaitText when text is
 * wanted, and back to watch, where the next one is picked up. An edge of Acknowledge is kept in
 * ack_req until show can serve it.
 */
#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/message_text.h"
#include "mc_library/core/runtime/nc_action.h"
#include "shared/hand_over.h"
#include "shared/message_text.h"
#include "shared/text.h"

#include <vrd7/axis_status.h>

namespace vrd7::mc {
namespace {

constexpr u16 defaultLines = 4;

enum class ReadAxisErrorStep : u8 { idle, watch = 10, awaitText = 20, show = 30, clearText = 40, error = errorStep };

struct ReadAxisError : Block<MC_ReadAxisError_typ, ReadAxisErrorStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock; // the errors of a lost drive are wanted most

    // ack_mem holds the input of the previous call, so only a rising edge sets the request. It
    // outlasts the steps in between, such as the wait for the text.
    void beforeSteps() { fb.ack_req = fb.ack_req || (fb.Acknowledge && !fb.ack_mem); }

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Enable ? begin() : endCall;
        case Step::watch: return fb.Enable ? watch() : Step::idle;
        case Step::awaitText: return fb.Enable ? awaitText() : Step::idle;
        case Step::show: return fb.Enable ? show() : Step::idle;
        // Does not look at Enable, so the text is wiped even if Enable falls just then. watch()
        // then leads to idle.
        case Step::clearText: return clearText();
        case Step::error: return holdError();
        }
        return endCall;
    }

    void afterSteps()
    {
        fb.ack_mem = fb.Acknowledge;
        if (isAnyOf(fb.step, idleStep, errorStep)) {
            fb.AxisErrorID = Error::none;
            fb.AxisErrorCount = 0;
        }
    }

private:
    Next begin()
    {
        if (!start())
            return endCall;
        // The address alone decides on text mode, and the choice holds until the next start.
        fb.text_mode = fb.DataAddress != nullptr;
        std::string_view name = textOf(fb.DataObjectName);
        if (name.empty() && fb.text_mode && fb.DataLength != 0)
            name = textOf(axis->text_module);
        // The name is kept as it was at the start. Its length is bounded by the field of the
        // request that it is later copied into.
        copyText({fb.text_name, sizeof(msg_text_req::text_module)}, name);

        // With no address, length or name, only numbers are shown. A name without an address gives
        // invalidDataAddress, and an address without a length, or the reverse, gives invalidInput.
        // Both without a name, when the axis has none to lend either, give noDataObjectName.
        if (!fb.text_mode && !name.empty())
            return fail(Error::invalidDataAddress);
        if (fb.text_mode != (fb.DataLength != 0))
            return fail(Error::invalidInput);
        if (fb.text_mode && name.empty())
            return fail(Error::noDataObjectName);
        return accept(Step::watch);
    }

    Next watch()
    {
        if (!require(Check::sameAxis))
            return endCall;
        fb.Busy = true;
        fb.AxisErrorCount = axis.messageCount();
        fb.AxisErrorID = axis.user().message.shown.number;
        // While no message is being shown, a request lives only as long as Acknowledge is held. A
        // short pulse with nothing to acknowledge thus does not remove a message that comes later.
        fb.ack_req = fb.ack_req && fb.Acknowledge;
        if (fb.AxisErrorCount == 0) {
            fb.Valid = true;
            return endCall;
        }
        if (!fb.text_mode)
            return Step::show;
        return requestText() ? nextCall(Step::awaitText) : endCall;
    }

    // Address and length go to the manager together, as the program may have changed both since the start.
    bool requestText() const
    {
        msg_text_req& request = axis.user().message;
        copyText(request.text_module, textOf(fb.text_name));
        request.buffer = fb.DataAddress;
        request.buffer_length = fb.DataLength;
        // A line width that is set and fits the buffer is kept along with its format. Otherwise
        // the buffer is split into four lines: a DataLength of 200 gives 50 columns.
        if (request.columns == 0 || request.columns > fb.DataLength) {
            request.columns = fb.DataLength / defaultLines;
            request.format = messageText::terminatedLines | messageText::wrapAtBlanks;
        }
        return McNcaction(axis, ncMESSAGES, ncREAD_TEXT, id) == Status::ok;
    }

    Next awaitText()
    {
        if (!require(Check::sameAxis))
            return endCall;
        fb.Busy = true;
        const TextOutcome text = textOutcome(axis.user().message);
        if (text.error != Error::none)
            return fail(text.error);
        return text.ready ? Step::show : endCall;
    }

    // AxisErrorID stays as watch() read it, so it matches the text in the buffer. If the messages
    // vanish without an acknowledgement here, the count of 0 leads out the same way.
    Next show()
    {
        if (!require(Check::sameAxis))
            return endCall;
        fb.Busy = true;
        fb.AxisErrorCount = axis.messageCount();
        const Step forget = fb.text_mode ? Step::clearText : Step::watch;
        if (fb.ack_req) {
            // One edge makes one attempt and removes no second message.
            fb.ack_req = false;
            if (McNcaction(axis, ncMESSAGES, ncACKNOWLEDGE, id) == Status::ok)
                return nextCall(forget);
        } else {
            fb.Valid = fb.AxisErrorCount != 0;
        }
        return fb.AxisErrorCount == 0 ? forget : endCall;
    }

    Next clearText()
    {
        // The program may have taken the address away since the start.
        if (fb.DataAddress != nullptr)
            std::memset(fb.DataAddress, 0, fb.DataLength);
        fb.AxisErrorID = Error::none;
        return Step::watch;
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_ReadAxisError(MC_ReadAxisError_typ* instance)
{
    mc::callBlock<mc::ReadAxisError>(*instance, FbId::readAxisError);
}
