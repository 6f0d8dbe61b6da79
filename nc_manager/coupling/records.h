// The controller's own cyclic frame on an interface, which all drives there can read. It is divided into records of
// one size: relays, which repeat data of a drive on another interface, and data points, which a user program writes.
#pragma once

#include "nc_manager/channels/frames.h"
#include "platform/powerlink.h"
#include "shared/err_rec.h"

namespace vrd7::man {

// How a record is laid out; the receiving drive is told by this number.
enum class brc_data_kind : u16 {
    none = 0,
    plain = 64,           // 8 data bytes
    task_class_time = 65, // and 4 more for the time of the task class
    own_time = 66,        // and 4 more for that time plus the spread of the task class' output times
};

// A relay.
struct nwc_copy_rec {
    const u8* origin = nullptr; // the sender's data as the NC task class has them, which tells relays apart
    const u8* source = nullptr;
    u8* destination = nullptr;
    const u32* time_source = nullptr; // null: the record has no time stamp
    const u32* changed = nullptr;     // the time stamp is renewed only when this has changed; null: always
    u32 last_seen = 0;
    i8 task_class = 0; // the one that copies
};

// The use of the frame from one task class.
struct nwc_brc_chan {
    i8 task_class = 0; // 0: not used
    u32 cycle_us = 0;
    err_rec err{};           // of the frame, or of the task class' output timing
    bool cycles_fit = false; // those of the task class and of the interface; what follows is set only then

    brc_data_kind kind = brc_data_kind::none;
    u32* time_source = nullptr;
    u32 data_point_cycle_us = 0; // how often a drive sees a new value; 0 without time stamps
    u32 out_time_spread = 0;
    u32 own_time = 0;
};

// One for each interface.
struct nwc_brc_rec {
    u32 cycle_us = 0;
    bool time_stamped = false; // the records have 12 bytes, not 8

    err_rec err{};  // of the set-up; it does not stop the interface
    u8 node = 0;    // under which the controller sends
    u16 offset = 0; // of `data` in the frame
    u16 size = 0;
    u8* data = nullptr;

    // Relays fill the frame from the bottom and data points from the top. Neither is ever given back.
    u16 relay_count = 0; // raised under `cs_nwc`
    u16 first_data_point = 0;
    nwc_copy_rec* copy_records = nullptr;

    nwc_brc_chan channels[2]; // for the NC task class and for the second ZWI task class
    nwc_brc_rec* next = nullptr;

    u16 record_size() const { return time_stamped ? 12 : 8; }
};

// In nc_mod: what a POWERLINK drive sends to other drives, once more, for relays in the second ZWI task class.
struct second_class_inputs {
    send_data data[3]{}; // by drive channel
    pl::Handle data_handles[3]{};
    u32 net_time = 0;
    pl::Handle net_time_handle = 0;
};

// In nc_list.
struct coupling_state {
    nwc_brc_rec* frames = nullptr; // of all interfaces that were brought up
    u16 relay_task_classes = 0;    // one bit for each task class that has relays to copy
    u32 second_class_time = 0;     // microseconds, kept by the task of the second ZWI task class
};

} // namespace vrd7::man
