// The ring of the network trace, for the files of this folder.
#pragma once

#include "nc_manager/errors/state.h"

namespace vrd7::man {

struct nc_list;

// Microseconds, from the best clock that the controller has.
u32 net_trace_time(const nc_list& list);

constexpr bool has_wide_indexes(u64 entries)
{
    return entries > UINT16_MAX;
}

// Shows the indexes and the switch in the ring header. The caller holds cs_net_trace.
void update_ring_header(net_trace_state& trace);

// Stamps the entry with the time and stores it, unless the trace is off.
void append_to_ring(nc_list& list, net_trace_rec entry);

} // namespace vrd7::man
