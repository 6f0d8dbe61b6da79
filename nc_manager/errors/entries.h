// The error, trace and text functions that `ncalloc` hands out to other modules. They run in the caller's task and
// check what they are given.
#pragma once

#include "shared/nc_records.h"

namespace vrd7::man {

EnterErrorFunction EnterErrorRecord;

// A block's event, when vrd7cfg has them traced. `mode` is a TraceScope; a bad handle gives a global entry.
FbTraceFunction NetTraceInfo_MC_FB;

// `third` and `fourth` are used for a global entry only; an object's entry carries its type and channel.
ParTraceFunction NetTraceInfo_pardat6B;

// See shared/message_text.h. The request stays the caller's, who watches its lines and its status.
MessageTextFunction message_text_export;

} // namespace vrd7::man
