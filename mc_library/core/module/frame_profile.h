// How much the cyclic frames of a drive channel hold on each kind of interface.
#pragma once

#include "shared/user_record.h"

namespace vrd7::mc {

struct CycFrameProfile {
    u8 groups;          // of input values, which arrive in turn
    u8 data_bytes;      // of a frame
    u8 group_buf_bytes; // of the receive buffer for each group
    u8 group_slots;     // values in a group
    u8 max_1byte;       // 1-byte values in a group
    u8 max_2byte;
    u8 slot_total;
    u8 can_bytes; // of a CAN send entry that the write slots may use
    u8 write_slots;
};

inline constexpr CycFrameProfile powerlinkFrames{8, 18, 20, 6, 4, 2, 48, 18, 6};
inline constexpr CycFrameProfile zwiFrames{8, 38, 40, 12, 8, 4, 96, 30, 10};
inline constexpr CycFrameProfile canFrames{4, 8, 8, 6, 4, 2, 24, 8, 6};

constexpr const CycFrameProfile& frameProfileOf(InterfaceKind kind)
{
    return kind == InterfaceKind::powerlink ? powerlinkFrames : kind == InterfaceKind::zwi ? zwiFrames : canFrames;
}

} // namespace vrd7::mc
