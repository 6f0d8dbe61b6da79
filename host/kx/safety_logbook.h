// The logbook "$safety" of the present Controller, as a safe motion controller fills it. It outlives a restart.
#pragma once

#include "platform/logbook.h"
#include "shared/bytes.h"

#include <string_view>

namespace vrd7::host {

// The source text is put behind the data. For an entry that is to be malformed, call _KxLogWrite.
void appendToSafetyLogbook(u32 eventId, std::string_view source, Bytes data);

// The next entry has index 1 again.
void clearSafetyLogbook();

} // namespace vrd7::host
