// Which send or receive channel a request gets. A channel that a block has asked for by its number is fixed: it can be
// given another value by its number, and is never shared. One that was chosen is shared, and keeps its value.
#pragma once

#include "mc_library/core/module/network_entries.h"
#include "shared/errors.h"

#include <span>

namespace vrd7::mc {

struct ChannelChoice {
    u8 index = 0;
    bool isSetUp = false; // the channel carries the value already
    Error error = Error::none;
};

// `carriesValue` says whether an entry describes the value that is wanted, confirmed or not.
template <typename Entry, typename Predicate>
ChannelChoice chooseChannel(std::span<const Entry> entries, Predicate carriesValue, Error whenFull)
{
    const auto count = static_cast<u8>(entries.size());
    for (u8 index = 0; index < count; ++index) {
        if (carriesValue(entries[index]) && !entries[index].fixed)
            return {index, entries[index].state};
    }
    for (u8 index = 0; index < count; ++index) {
        if (!entries[index].state)
            return {index};
    }
    return {.error = whenFull};
}

// Whether the entry describes a data point of a station's frame, taken in with that option.
struct DataPoint {
    u8 station = 0;
    u16 bitOffset = 0;
    u16 dataType = 0;
};

inline bool carriesDataPoint(const PosReceiveEntry& entry, DataPoint point, u8 option)
{
    return entry.parId == ParId::none && entry.station == point.station && entry.bitOffset == point.bitOffset &&
           entry.dataType == point.dataType && entry.option == option;
}

inline bool isReassignable(const PosReceiveEntry& entry)
{
    return !entry.state || entry.master == nullptr || entry.fixed;
}

} // namespace vrd7::mc
