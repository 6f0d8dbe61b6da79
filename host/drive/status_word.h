// The 32 status bits that a drive channel sends in every cycle.
#pragma once

#include "shared/types.h"

namespace vrd7::host {

enum class StatusBit : u8 {
    referenceSwitch = 0,
    positiveEndSwitch = 1,
    negativeEndSwitch = 2,
    trigger1 = 3,
    trigger2 = 4,
    enableInput = 5,
    traceTriggered = 6,
    sequenceDoneVirtual = 7,
    controllerOn = 8,
    homed = 9,
    inPosition = 10,
    moving = 11,
    stoppingAfterFault = 12,
    sequenceDone = 13,
    errorQueuedVirtual = 14,
    warningQueuedVirtual = 15,
    errorQueued = 16,
    warningQueued = 17,
    ready = 19,
    synchronous = 20,
    inPositionVirtual = 22,
    movingVirtual = 23,
    stoppingAfterFaultVirtual = 24,
    simulation = 25,
};

class StatusBits {
public:
    constexpr StatusBits() = default;
    constexpr explicit StatusBits(u32 word) : word_{word} {}

    static constexpr u32 maskOf(StatusBit bit) { return 1U << raw(bit); }

    constexpr bool has(StatusBit bit) const { return (word_ & maskOf(bit)) != 0; }
    constexpr void set(StatusBit bit, bool on = true) { word_ = on ? word_ | maskOf(bit) : word_ & ~maskOf(bit); }
    constexpr void clear(StatusBit bit) { set(bit, false); }
    constexpr u32 word() const { return word_; }

private:
    u32 word_ = 0;
};

} // namespace vrd7::host
