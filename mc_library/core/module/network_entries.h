// What the library knows of the positions that drives send to each other, and of the interfaces that carry them.
#pragma once

#include "mc_library/core/runtime/try_lock.h"
#include "shared/fb_ids.h"

namespace vrd7::mc {

struct PosSendEntry {
    ParId parId = ParId::none;
    bool state = false; // the drive has confirmed it; otherwise the entry is free
    bool fixed = false; // a block chose the channel by its number
};

struct PosReceiveEntry {
    ParId parId = ParId::none;           // none for a raw data point
    AxisRef master = nullptr;            // the sender; for a raw data point the receiving axis itself
    Addr32<void> setValueArea = nullptr; // where a cyclic set-value move puts its values
    u16 bitOffset = 0;                   // of a raw data point in the sender's frame
    u8 station = 0;                      // the node that sends a raw data point
    bool state = false;                  // the drive has confirmed it; otherwise the entry is free
    bool fixed = false;                  // a block chose the channel by its number
    u8 option = 0;                       // how the drive interpolates
    u8 sendIdx = 0;                      // the master's send channel
    u16 dataType = 0;                    // of a raw data point
    FbId owner = FbId::none;             // the cyclic set-value move that set it up for `master`
};

inline constexpr u8 sendChannelCount = 3;
inline constexpr u8 receiveChannelCount = 5;

struct PlkZwiIfEle {
    u8 node_cnt = 0; // the drives that the library handles
};

// The NC manager builds no CAN drives. The library keeps their records for a manager that does.

struct CanMasterSendEntry {
    ParId parId = ParId::none;
    bool state = false;
    AxisRef master = nullptr;
};

// A cyclic CAN telegram to the drives.
struct CanSendEntry {
    u8 data[8] = {};
    u8 sizes[8] = {}; // of the value that starts at each data byte; 0 where it is free
};

inline constexpr u8 canSendEntryCount = 8;

// The user record that a manager hands out for a CAN interface.
struct CanInterfaceObject {
    struct Entry {
        Addr32<void> address;
        u32 identifier; // 0 until the manager has linked the entry
    };

    UserRecordHeader header;
    Entry send_entries[canSendEntryCount];
    u8 entry_index; // these two name the entry to be linked
    Addr32<CanSendEntry> request;
};

struct McCanNodeItem {
    u8 bytes[16] = {};
};

struct McCanIf {
    CanInterfaceObject* if_obj = nullptr;
    u8 node_cnt = 0;
    u8 send_cnt = 0; // the leading entries of `if_obj` that are configured
    u8 send_scan_idx = 0;
    u8 send_req_cnt = 0;
    KeyedLock lockPositionSend;
    KeyedLock lockPositionReceive;
    CanMasterSendEntry master_send[sendChannelCount];
    CanSendEntry send_entries[canSendEntryCount];
    McCanNodeItem* node_items = nullptr;
};

} // namespace vrd7::mc
