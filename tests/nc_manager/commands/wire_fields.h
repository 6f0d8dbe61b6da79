// Checks by plain ParID numbers and byte offsets that each parameter comes from its own field of the axis record.
#pragma once

#include "tests/support/action_rig.h"

namespace vrd7::host {

struct WireField {
    u16 parId;
    u16 offset;
    u16 length = 4;
};

// No byte is 0, and no two fields nearby are alike.
inline void fillWithPattern(VRD7AXIS_typ& axis, std::size_t from, std::size_t to)
{
    for (std::size_t offset = from; offset < to; ++offset)
        mutableBytesOf(axis)[offset] = 1 + offset % 251;
}

inline std::vector<Write> writesFrom(const VRD7AXIS_typ& axis, const std::vector<WireField>& fields)
{
    std::vector<Write> writes;
    for (const WireField& field : fields)
        writes.push_back(write(ParId{field.parId}, Value{bytesOf(axis).subspan(field.offset, field.length)}));
    return writes;
}

} // namespace vrd7::host
