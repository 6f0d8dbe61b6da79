// Turns an error record into lines of text: the parameter concerned, the error's text, and what its info means.
#pragma once

#include "nc_manager/dictionary/text_catalog.h"
#include "shared/err_rec.h"

namespace vrd7::man {

// Fills the request's buffer and then, last and together, its line count and status (shared/message_text.h). A request
// that fails has the reason in its buffer. Too slow for the cyclic NC task.
void message_text(const text_catalog& catalog, msg_text_req& request);

// Clears the request's result. False, with the status set, when its buffer is missing or too short.
bool accept_message_request(msg_text_req& request);

// Ends a request without lines. The reason is formatted as by printf and cut to the buffer.
[[gnu::format(printf, 2, 3)]] void fail_message_request(msg_text_req& request, const char* reason, ...);

} // namespace vrd7::man
