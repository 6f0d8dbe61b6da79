// What the error records and the network trace keep in the manager's records.
#pragma once

#include "shared/bytes.h"
#include "shared/err_rec.h"
#include "shared/net_trace_format.h"

namespace vrd7::man {

// An element of an NC object's error FIFO.
struct error_fifo_entry {
    err_rec record;
    u32 seconds; // calendar time of the entry; 0 on a controller without that clock
    u32 nanoseconds;
};
VRD7_SIZE_IS(error_fifo_entry, 16);

inline constexpr u16 error_fifo_capacity = 20;

// In nc_list; changed only under cs_net_trace. The ring header in the area mirrors the indexes and the switch.
struct net_trace_state {
    MutableBytes area; // area header, directory, ring header and ring
    MutableBytes ring_header;
    std::span<net_trace_rec> ring;
    u32 write_index = 0;
    u32 restart_index = 0; // where the ring goes on after its last entry; the entries before it are held
    u32 last_time_stamp = 0;
    bool on = false;
    bool paused = false; // while the idle task copies or clears the ring
    bool wrapped = false;
    bool hold_set = false;
    bool fb_events_on = false; // from vrd7cfg
    bool hold_startup = false; // from vrd7cfg

    bool enabled() const { return on && !paused; }
};

// In nc_mod: what the event codes of a drive are made from. As it stands here, all of them are the global code, which
// is what the context of the manager object and the trace object needs.
struct net_trace_source {
    u32 code_offset = 0;
    u8 node_nr = 0;
};

} // namespace vrd7::man
