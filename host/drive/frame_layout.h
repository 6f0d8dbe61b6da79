// Where the areas of a drive channel lie in the drive's two cyclic frames.
#pragma once

#include "host/powerlink/node.h"

#include <array>

namespace vrd7::host {

inline constexpr u8 maxDriveChannels = 3;
inline constexpr std::size_t sendChannels = 3;

// An area of length 0 is not mapped.
struct FrameArea {
    u16 offset = 0;
    u16 length = 0;
};

struct ChannelLayout {
    // In the output frame.
    FrameArea request;
    FrameArea userOutput;
    // In the input frame.
    FrameArea response;
    FrameArea statusWord;
    FrameArea monitor;
    FrameArea userInput;
    std::array<FrameArea, sendChannels> driveToDrive;
};

// One entry a channel.
using FrameLayout = std::vector<ChannelLayout>;

// What holds without a PDO mapping.
FrameLayout basicLayout(u8 channels);
std::vector<PdoEntry> pdoMappingOf(const FrameLayout& layout);

// The areas themselves. Any of them may be empty or shorter than the drive could fill.
struct ChannelFrames {
    Bytes request;
    Bytes userOutput;
    MutableBytes response;
    MutableBytes statusWord;
    MutableBytes monitor;
    MutableBytes userInput;
    std::array<MutableBytes, sendChannels> driveToDrive;
};

ChannelFrames framesOf(const ChannelLayout& layout, Bytes output, MutableBytes input);

} // namespace vrd7::host
