// Setting the network trace up, and the commands of the manager object that switch, hold and reset it. The commands
// keep the status bytes of ncNET_GLOBAL up to date.
#pragma once

#include "shared/bytes.h"
#include "shared/net_global.h"

namespace vrd7::man {

struct nc_list;

struct net_trace_size {
    u16 powerlink_interfaces = 0;
    u16 zwi_interfaces = 0;
    u16 nodes = 0;
    u32 entries = 0; // more than 65535 select the ring header with 32-bit indexes
};

// The bytes that the trace area takes; a multiple of 4.
u64 net_trace_length(const net_trace_size& size);

// Lays the cleared, 4-byte aligned area out, gives every drive module its event codes and switches the trace on when
// it has entries. The modules must have their interface and node number, and nc_list its software version.
void net_trace_init(nc_list& list, MutableBytes area, const net_trace_size& size, ncNET_GLOBAL& global);

void switch_net_trace(nc_list& list, ncNET_GLOBAL& global, bool on);

// Keeps all entries so far from being overwritten. A second hold does nothing.
void hold_net_trace(nc_list& list, ncNET_GLOBAL& global);
void release_net_trace(nc_list& list, ncNET_GLOBAL& global);

// For the end of a basis initialisation: holds the start-up part when vrd7cfg asks for it, nothing is held yet and it
// fills at most half the ring.
void hold_startup_net_trace(nc_list& list, ncNET_GLOBAL& global);

// Runs in the NC idle task.
void rzt_cmd_reset_network_trace(nc_list& list, ncNET_GLOBAL& global);

// Stops the trace while it exists, so that the idle task can work on the area without holding writers up.
class paused_net_trace {
public:
    explicit paused_net_trace(nc_list& list);
    ~paused_net_trace();
    paused_net_trace(const paused_net_trace&) = delete;
    paused_net_trace& operator=(const paused_net_trace&) = delete;

    // What follows the mtrc_bin_hdr in a saved trace.
    Bytes area() const;

private:
    nc_list& list_;
};

} // namespace vrd7::man
