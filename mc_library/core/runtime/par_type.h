// The data type of a drive parameter, as programs state it in `DataType`: a ParType in the low byte and, for a text,
// its length in the high byte.
#pragma once

#include "mc_library/core/axis/axis_view.h"

namespace vrd7::mc {

inline constexpr u16 anyDataType = 0xFFFF;

struct ParTypeInfo {
    static constexpr u16 unknown = 0xFFFF;

    u16 type;
    u16 length; // in bytes

    bool isKnown() const { return type != unknown && length != unknown; }
    bool isText() const { return type == raw(ParType::text); }
    u16 dataType() const { return isText() ? static_cast<u16>(length << 8 | type) : type; }

    bool matches(u16 expected) const
    {
        return expected == anyDataType || (type == (expected & 0xFF) && (!isText() || length == expected >> 8));
    }
};

// Asks the NC manager, which answers at once. The caller holds the axis' list lock. Nothing: ask again in the next
// call.
std::optional<ParTypeInfo> queryParType(AxisView axis, ParId parId);

} // namespace vrd7::mc
