// How a request for the text of an error record stands, for the blocks that have one made.
#pragma once

#include "shared/err_rec.h"
#include "shared/hand_over.h"
#include "shared/message_text.h"

namespace vrd7::mc {

struct TextOutcome {
    bool ready = false;        // the text is in the buffer
    Error error = Error::none; // why there is none; with errorTextFailed the buffer says why
    bool pending() const { return !ready && error == Error::none; }
};

// The manager fills in the lines and the status in its idle task, and the lines last.
inline TextOutcome textOutcome(const msg_text_req& request)
{
    switch (observe(request.status)) {
    case messageText::ok: return {.ready = observe(request.lines) != 0};
    case messageText::noBuffer: return {.error = Error::invalidDataAddress};
    case messageText::bufferTooShort: return {.error = Error::dataLengthTooSmall};
    default: return {.error = Error::errorTextFailed};
    }
}

} // namespace vrd7::mc
