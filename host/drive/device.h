// What the channels of a drive share, and what outlives its restarts. All else belongs to a Channel and is lost.
#pragma once

#include "host/drive/encoder.h"
#include "host/drive/options.h"
#include "host/drive/status_word.h"

#include <functional>

namespace vrd7::host {

enum class BootState : u16 { bootLoader = 16, operatingSystem = 32 };

inline constexpr u16 furtherEncoderCount = 4;

// What is connected to a channel.
struct ChannelHardware {
    Encoder encoder;
    // The virtual encoder, then encoders 1 to 3.
    std::array<Encoder, furtherEncoderCount> furtherEncoders;
    StatusBits inputs{StatusBits::maskOf(StatusBit::enableInput)};
    // Status bits that a test holds.
    StatusBits heldSet;
    StatusBits heldClear;
};

// The cyclic frame that a node last sent, the controller's broadcast frame among them.
using FrameSource = std::function<Bytes(u8 node)>;

struct Device {
    DriveOptions options;
    std::array<ChannelHardware, maxDriveChannels> channels;
    FrameSource frameSentBy = [](u8 /*node*/) { return Bytes{}; };

    BootState bootState = BootState::bootLoader;
    // The reset follows as soon as the present request has its answer.
    bool resetRequested = false;
    // The start and the length of the present cycle.
    Duration now{0};
    Duration cycle{0};
};

} // namespace vrd7::host
