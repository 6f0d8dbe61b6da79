// What the manager keeps for reading the safety logbook.
#pragma once

#include "platform/logbook.h"

#include <span>

namespace vrd7::man {

// Gives an error with a certain info a number of its own.
struct skv_error_translation {
    u32 key; // error byte << 16 | the low half of the info
    u16 new_number;
    u16 reserved;
};

struct safety_log_state {
    bool on = false;      // reading is set up
    bool pending = false; // the idle task has been asked to read; until it has, all below is its own
    kx::LogbookHandle handle = 0;
    u32 newest_index = 0;
    u32 last_read = 0;
    std::span<const skv_error_translation> translations; // ascending by key; no error needs one at present
    u8 entry[1024]{};
};

} // namespace vrd7::man
