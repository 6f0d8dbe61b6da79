#include "host/drive/frame_layout.h"

#include <stdexcept>

namespace vrd7::host {

namespace {

constexpr u16 firstOutputIndex = 0x2020;
constexpr u16 firstInputIndex = 0x2030;

FrameArea nextArea(u16& end, u16 length)
{
    const FrameArea area{end, length};
    end += length;
    return area;
}

// Sub-indices count from 1, in the order given.
void appendEntries(std::vector<PdoEntry>& mapping, std::size_t index, std::initializer_list<FrameArea> areas)
{
    u8 subIndex = 0;
    for (const FrameArea& area : areas) {
        ++subIndex;
        if (area.length != 0)
            mapping.push_back({static_cast<u16>(index), subIndex, area.offset, area.length});
    }
}

template <typename Span>
Span areaIn(Span frame, FrameArea area)
{
    if (std::size_t{area.offset} + area.length > frame.size())
        throw std::invalid_argument{"a mapped area lies outside the frame"};
    return frame.subspan(area.offset, area.length);
}

} // namespace

FrameLayout basicLayout(u8 channels)
{
    FrameLayout layout;
    u16 output = 0;
    u16 input = 0;
    for (u8 channel = 0; channel < channels; ++channel) {
        layout.push_back({.request = nextArea(output, 12),
                          .userOutput = nextArea(output, 20),
                          .response = nextArea(input, 12),
                          .statusWord = nextArea(input, 4),
                          .monitor = nextArea(input, 16),
                          .userInput = nextArea(input, 20),
                          .driveToDrive = {nextArea(input, 8), nextArea(input, 8), nextArea(input, 8)}});
    }
    return layout;
}

std::vector<PdoEntry> pdoMappingOf(const FrameLayout& layout)
{
    std::vector<PdoEntry> mapping;
    for (std::size_t channel = 0; channel < layout.size(); ++channel) {
        const ChannelLayout& areas = layout[channel];
        appendEntries(mapping, firstOutputIndex + channel, {areas.request, areas.userOutput});
        appendEntries(mapping, firstInputIndex + channel,
                      {areas.response, areas.statusWord, areas.monitor, areas.userInput, areas.driveToDrive[0],
                       areas.driveToDrive[1], areas.driveToDrive[2]});
    }
    return mapping;
}

ChannelFrames framesOf(const ChannelLayout& layout, Bytes output, MutableBytes input)
{
    return {.request = areaIn(output, layout.request),
            .userOutput = areaIn(output, layout.userOutput),
            .response = areaIn(input, layout.response),
            .statusWord = areaIn(input, layout.statusWord),
            .monitor = areaIn(input, layout.monitor),
            .userInput = areaIn(input, layout.userInput),
            .driveToDrive = {areaIn(input, layout.driveToDrive[0]), areaIn(input, layout.driveToDrive[1]),
                             areaIn(input, layout.driveToDrive[2])}};
}

} // namespace vrd7::host
