// Handing out the records of the controller's own frame. For commands, which hold `cs_glvar`. After a failure the
// reason is in `err` and the frame is as it was.
#pragma once

#include "nc_manager/objects/records.h"

#include <optional>

namespace vrd7::man {

// One of the values that a drive channel sends to other drives.
struct send_slot {
    nc_mod& mod;
    unsigned channel;
    unsigned index; // the send channel, from 0

    frame_area area() const { return mod.cyc[channel].frame.drive_to_drive[index]; }
};

// Where a drive finds a value in the network.
struct data_point {
    u8 node = 0;
    u16 bit_offset = 0;
    brc_data_kind kind = brc_data_kind::plain;
    u32 cycle_us = 0; // of a time-stamped value that comes no faster than the network cycle
};

// Has the controller repeat the value on the receiver's interface, unless it does so already.
std::optional<data_point> relay_to(nc_mod& receiver, const send_slot& sender, err_rec& err);

struct frame_record {
    u8* data;
    u16 bit_offset;
};

// A record that a user program of that task class writes.
std::optional<frame_record> take_data_point(nc_mod& mod, i8 task_class, err_rec& err);

// False when the channel can have no records, for the reason of its set-up or for `cycle_mismatch`.
bool is_usable(const nwc_brc_rec& frame, const nwc_brc_chan& channel, Error cycle_mismatch, err_rec& err);

} // namespace vrd7::man
