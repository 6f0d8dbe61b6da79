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

// How up to eight MC_QV_DigitalCamSwitch of a channel share up to three BIT instances: each is a user with a CAMCON of
// its own and an operand of its own in each BIT instance, which stay with the user number for the next block.
struct CamSwitchTable {
    static constexpr u8 userCount = 8;
    static constexpr u8 bitCount = 3;

    u8 bits_claimed = 0;
    u8 next_operand[bitCount] = {}; // the last operand handed out, 1 to 8
    u16 bit_slots[bitCount] = {};
    u8 operand[bitCount][userCount] = {}; // 0: none yet
    u16 camcon_plus1[userCount] = {};     // the user's CAMCON slot + 1; 0: none yet
    bool in_use[userCount] = {};
};

// Guarded by McMod::lockMcModZkn.
struct ZknPools {
    u8 zkn_tag_counter = 0;
    ZknResource tables[zknTypeCount];
    CamSwitchTable cam_switches;

    // After a restart of the drive. The counter goes on, because the blocks keep their tags.
    void clear()
    {
        for (ZknResource& table : tables)
            table = {};
        cam_switches = {};
    }
};

} // namespace vrd7::mc
