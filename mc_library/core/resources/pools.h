// Which of a drive channel's own function blocks (ZKN resources) are taken, and by whom. Blocks use drive_fb.h.
#pragma once

#include "shared/fb_ids.h"

#include <vrd7/block.h>

namespace vrd7::mc {

// The numbers in between are types of the drive that no block uses.
enum class ZknType : u16 {
    arith = 2,
    camcon = 3,
    cmp = 4,
    curve = 5,
    delay = 6,
    evwr = 9,
    latch = 12,
    logic = 13,
    mpgen = 14,
    mux = 15,
    pid = 16,
    var = 17,
    bit = 19,
    count = 20,
};

inline constexpr u8 zknTypeCount = 20;
inline constexpr u8 zknSlotCount = 8;

// The instances of one type. They are taken from the top, and none is given back until the drive restarts.
struct ZknResource {
    u16 used = 0;
    u8 tag[zknSlotCount] = {}; // 0: taken without a tag
    FbId fb_id[zknSlotCount] = {};
    AxisRef axis[zknSlotCount] = {};
    bool created[zknSlotCount] = {}; // a list that creates the instance has reached the drive
};

// Guarded by McMod::lockMcModZkn.
struct ZknPools {
    u8 zkn_tag_counter = 0;
    ZknResource tables[zknTypeCount];

    // After a restart of the drive. The counter goes on, because the blocks keep their tags.
    void clear()
    {
        for (ZknResource& table : tables)
            table = {};
    }
};

} // namespace vrd7::mc
