// Turns an error record into lines of text: the parameter concerned, the error's text, and what its info means.
#pragma once

#include "nc_manager/dictionary/text_catalog.h"
#include "shared/err_rec.h"

namespace vrd7::man {

// Fills the request's buffer and then, last and together, its line count and status. A request that fails gets no
// lines and the reason in its buffer. Too slow for the cyclic NC task.
void message_text(const text_catalog& catalog, msg_text_req& request);

} // namespace vrd7::man
