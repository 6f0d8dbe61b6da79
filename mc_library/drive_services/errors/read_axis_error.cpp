/*
 * Shows the counters and the current error record of an axis or of the manager object, fetches the
 * error's text if the mode asks for it, and acknowledges on an edge. The path is a cycle: watch
 * waits for a counter above 0, awaitText for the text, show for the acknowledge, and forget wipes
 * the text buffer before watch goes on. The steps write internal copies, from which afterSteps()
 * sets most outputs. The latched buffer belongs to one run and is emptied at its start.
 */
#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/message_text.h"
#include "mc_library/core/runtime/nc_action.h"
#include "shared/text.h"

#include <vrd7/axis_errors.h>

#include <cstring>

namespace vrd7::mc {
namespace {

// Both format bits together, so a greater number has a bit that is not supported.
constexpr u16 highestFormat = messageText::terminatedLines | messageText::wrapAtBlanks;

bool isTextMode(ReadErrorMode mode)
{
    return (raw(mode) & raw(ReadErrorMode::text)) != 0;
}

bool acknowledgesAll(ReadErrorMode mode)
{
    return (raw(mode) & raw(ReadErrorMode::acknowledgeAll)) != 0;
}

enum class ReadAxisErrorStep : u8 { idle, watch = 10, awaitText = 20, show = 30, forget = 50, error = errorStep };

struct ReadAxisError : Block<MC_QV_ReadAxisError_typ, ReadAxisErrorStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock; // the errors of a lost drive are wanted most

    // Runs in each call, whatever the step, so that a fall of Acknowledge is noticed even while a
    // text is awaited. The next rise then counts as a new edge.
    void beforeSteps() { fb.ack_mem = fb.ack_mem && fb.Acknowledge; }

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return begin();
        case Step::watch: return whileEnabled(&ReadAxisError::watch);
        case Step::awaitText: return whileEnabled(&ReadAxisError::awaitText);
        case Step::show: return whileEnabled(&ReadAxisError::show);
        case Step::forget: return forget();
        // The error stays until Enable falls; going through forget() then wipes a text buffer that
        // the run had latched.
        case Step::error: return fb.Enable ? endCall : forget();
        }
        return endCall;
    }

    // The outputs come from the internal copies; an error clears them all.
    void afterSteps()
    {
        const bool failed = fb.int_ErrorID != Error::none;
        if (failed || fb.step == idleStep)
            clearShown();
        // A failed step leaves the internal copies as they were, so the error masks them here;
        // begin() resets them.
        fb.Valid = fb.int_valid && !failed;
        fb.Busy = fb.int_busy && !failed;
        fb.ErrorAvailable = fb.int_error_available && !failed;
        fb.ErrorRecord = fb.int_error_record;
    }

private:
    // A run that ended, well or not, leaves nothing behind: no acknowledge of all, no buffer of its own.
    Next begin()
    {
        clearShown();
        fb.int_valid = fb.int_busy = false;
        fb.acknowledging_all = false;
        fb.config_latched = {};
        if (!fb.Enable || !start())
            return endCall;
        // The later steps read through this pointer, so they depend on begin() having run.
        fb.message = &object.message();
        if (const Error error = latchConfig(); error != Error::none)
            return fail(error);
        fb.mode_latched = fb.Mode;
        fb.int_busy = true;
        return accept(Step::watch);
    }

    Error latchConfig()
    {
        const TextConfig& config = fb.TextConfig;
        if (raw(fb.Mode) > raw(ReadErrorMode::textAcknowledgeAll))
            return Error::invalidInput;
        // Without text the configuration is not looked at, and config_latched stays empty.
        if (!isTextMode(fb.Mode))
            return Error::none;
        if (config.DataAddress == nullptr)
            return Error::invalidDataAddress;
        if (config.DataLength == 0)
            return Error::dataLengthTooSmall;
        if (config.LineLength == 0 || config.Format > highestFormat)
            return Error::invalidInput;
        // Latched only when all checks have passed. After a refused configuration the latched
        // address is still null, so forget() does not write to the buffer.
        fb.config_latched = config;
        copyText(fb.config_latched.DataObjectName, textOf(config.DataObjectName).substr(0, maxModuleName));
        return Error::none;
    }

    // Enable comes before the axis check, so that switching off wipes the buffer even when that
    // check would fail.
    Next whileEnabled(Next (ReadAxisError::*step)())
    {
        if (!fb.Enable)
            return Step::forget;
        if (!require(Check::sameAxis))
            return endCall;
        return (this->*step)();
    }

    Next watch()
    {
        fb.int_valid = true;
        // With nothing left to report, an acknowledge of all has reached its end; the next error
        // needs a new edge.
        if (readCounters() == 0) {
            fb.acknowledging_all = false;
            return endCall;
        }
        if (!isTextMode(fb.mode_latched)) {
            fb.int_error_available = true;
            return Step::show;
        }
        followBuffer();
        requestText();
        switch (McNcaction(object, ncMESSAGES, ncREAD_TEXT, id)) {
        // Valid falls while the text is fetched, because the buffer does not yet match the
        // counters; awaitText() raises it again.
        case Status::ok: fb.int_valid = false; return Step::awaitText;
        case Status::busy: return endCall;
        default: return fail(Error::invalidInput);
        }
    }

    // The program may give another buffer, and then with its length: a length of 0 keeps the old pair.
    void followBuffer()
    {
        const TextConfig& given = fb.TextConfig;
        TextConfig& latched = fb.config_latched;
        // A new length alone changes nothing: with the same address and 200 given instead of 100,
        // the latched length stays 100.
        if (given.DataAddress != nullptr && given.DataAddress != latched.DataAddress && given.DataLength != 0) {
            latched.DataAddress = given.DataAddress;
            latched.DataLength = given.DataLength;
        }
    }

    // Other blocks of the object use its message record too, so the request says all each time.
    void requestText() const
    {
        msg_text_req& request = *fb.message;
        const TextConfig& config = fb.config_latched;
        request.format = config.Format;
        request.columns = config.LineLength;
        copyText(request.text_module, textOf(config.DataObjectName));
        request.buffer_length = config.DataLength;
        request.buffer = config.DataAddress;
    }

    Next awaitText()
    {
        const TextOutcome text = textOutcome(*fb.message);
        if (text.error != Error::none)
            return fail(text.error);
        if (!text.ready)
            return endCall;
        fb.int_valid = fb.int_error_available = true;
        return Step::show;
    }

    Next show()
    {
        // The errors may also vanish without an acknowledge from this block. A text is then out of
        // date and must be wiped; without text, watching simply goes on.
        if (readCounters() == 0) {
            fb.int_error_available = false;
            return isTextMode(fb.mode_latched) ? Step::forget : Step::watch;
        }
        // An edge acknowledges one error. Once an acknowledge of all is under way, no further edge
        // is needed.
        const bool edge = fb.Acknowledge && !fb.ack_mem;
        if (!edge && !fb.acknowledging_all)
            return endCall;
        switch (McNcaction(object, ncMESSAGES, ncACKNOWLEDGE, id)) {
        case Status::ok: break;
        case Status::busy: return endCall; // the edge waits for the next call
        default: return fail(Error::invalidInput);
        }
        // Remembered only after the manager has accepted; set earlier, a busy answer would use up
        // the edge. A held Acknowledge therefore counts once.
        fb.ack_mem = fb.ack_mem || edge;
        // With three errors and a mode that acknowledges all, the first edge sets this flag, and
        // the second and third error are acknowledged as soon as show() reaches them. watch()
        // clears it when the counters are at 0.
        fb.acknowledging_all = fb.acknowledging_all || acknowledgesAll(fb.mode_latched);
        fb.int_valid = fb.int_error_available = false;
        return isTextMode(fb.mode_latched) ? Next{Step::forget} : nextCall(Step::watch);
    }

    // Clears the buffer of this run, if it has one.
    Next forget()
    {
        // Uses the latched pair and not the input, which may already name another buffer. In the
        // modes without text the address is null and nothing is written.
        const TextConfig& latched = fb.config_latched;
        if (latched.DataAddress != nullptr)
            std::memset(latched.DataAddress, 0, latched.DataLength);
        // With Enable still high the run goes on with the next error; otherwise it ends in idle.
        return fb.Enable ? nextCall(Step::watch) : Next{Step::idle};
    }

    // The message record is read without a lock, so the counters and the record may be of two neighbouring moments.
    u32 readCounters()
    {
        const msg_text_req& message = *fb.message;
        fb.LibraryMessageCount = observe(message.library_count);
        fb.ErrorCount = observe(message.error_count);
        fb.WarningCount = observe(message.warning_count);
        fb.int_error_record = errorRecordOf(message.shown);
        // Any of the three is enough to start a report: a single warning gives 0 + 0 + 1 = 1.
        return u32{fb.LibraryMessageCount} + fb.ErrorCount + fb.WarningCount;
    }

    // Leaves int_valid alone, so a caller that ends a run must reset that itself, as begin() does.
    void clearShown()
    {
        fb.int_error_available = false;
        fb.int_error_record = {};
        fb.LibraryMessageCount = fb.ErrorCount = fb.WarningCount = 0;
    }

    // Leaves room for the terminating zero; latchConfig() cuts longer names to this length.
    static constexpr std::size_t maxModuleName = sizeof(msg_text_req::text_module) - 1;
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_ReadAxisError(MC_QV_ReadAxisError_typ* instance)
{
    mc::callBlock<mc::ReadAxisError>(*instance, FbId::qvReadAxisError);
}
