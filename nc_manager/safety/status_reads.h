// Other modules ask, through the NC action record of an axis, what its drive and the safe motion controller are
// telling each other. The answers spread bit fields out to a byte a bit, bit 0 first.
#pragma once

#include "shared/status.h"

namespace vrd7::man {

// Each with the size of its output.
enum class skv_request : u16 {
    name = 1,          // 4: the address of a copy of the axis' name
    own_output = 2,    // 24; this and the next for a drive channel with a safety channel of its own
    own_input = 3,     // 40
    common_output = 4, // 32; this and the next for a share in the drive's common safety channel
    common_input = 5,  // 44
};

// Runs in the caller's task. `axis` is the axis record; a refusal leaves the output as it is.
Status skv_action_hw(void* axis, u16 request, void* output, u32 size);

} // namespace vrd7::man
