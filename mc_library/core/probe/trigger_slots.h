// The trigger numbers of a drive channel: which touch probe holds each, and with which latch of the drive.
#pragma once

#include "shared/types.h"

#include <optional>

namespace vrd7::mc {

struct TriggerSlot {
    static constexpr u8 nobody = 255;

    std::optional<u8> latch_slot; // under lockMcModZkn; the number keeps its latch until the drive restarts
    u8 owner_tag = nobody;        // written without a lock; 0 while the holder has yet to draw its tag
};

struct TriggerSlots {
    static constexpr u8 count = 8;

    static constexpr bool isNumber(u8 triggerNumber) { return triggerNumber >= 1 && triggerNumber <= count; }

    // The number comes from an instance record, which the program can overwrite.
    TriggerSlot& operator[](u8 triggerNumber) { return slots[static_cast<u8>(triggerNumber - 1) % count]; }

    TriggerSlot slots[count];
};

} // namespace vrd7::mc
