// The microsecond I/O system: the input images, and the subscribers that it notifies in every system tick.
#pragma once

#include "platform/kernel.h"
#include "platform/microsecond_io.h"

#include <array>
#include <map>
#include <string>
#include <vector>

namespace vrd7::host::os {

struct Subscription {
    kx::NotificationCallback start;
    kx::NotificationCallback ready;
    kx::NotificationCallback releaseOutputs;
    void* argument;
    kx::Ident notifier = 0; // the task that calls them, once the subscription is active
};

struct MicrosecondIo {
    // Tasks switch only at kernel calls, so all consumers can read the images themselves in place of copies.
    std::array<const u8*, 256> inputImages{};
    std::vector<std::string> consumers; // a consumer is its place here, from 1
    std::map<kx::NotificationHandle, Subscription> subscriptions;
    bool outputsLocked = false;

    void powerOff() { *this = {.inputImages = inputImages}; }
};

} // namespace vrd7::host::os
