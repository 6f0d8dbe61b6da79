/*
 * Puts entries into the ring of the network trace and shows its state in a header beside it. An
 * entry is stamped, stored and followed by an index step while cs_net_trace is held, so stamps and
 * slots keep the same order. The header is rewritten after each stored entry, in a 16-bit or a
 * 32-bit layout that follows from the ring's size.
 */
#include "nc_manager/errors/trace_ring.h"

#include "nc_manager/objects/critical_section.h"
#include "nc_manager/objects/records.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

template <typename Header>
void store_ring_header(net_trace_state& trace)
{
    using index = decltype(Header::write_index);
    Header header{};
    header.enabled = trace.enabled();
    header.flags = net_trace_ring_flags;
    header.entries = static_cast<index>(trace.ring.size());
    header.write_index = static_cast<index>(trace.write_index);
    header.restart_index = static_cast<index>(trace.restart_index);
    store(trace.ring_header, header);
}

} // namespace

u32 net_trace_time(const nc_list& list)
{
    return list.os_fn._siosGetTimeStamp != nullptr ? list.os_fn._siosGetTimeStamp() : RtkReadUsecCounter();
}

void update_ring_header(net_trace_state& trace)
{
    // 65535 entries still fit the narrow layout; with 65536 the entry count itself would be cut to
    // 0.
    if (has_wide_indexes(trace.ring.size()))
        store_ring_header<net_trace_ring_hdr32>(trace);
    else
        store_ring_header<net_trace_ring_hdr16>(trace);
}

void append_to_ring(nc_list& list, net_trace_rec entry)
{
    net_trace_state& trace = list.net_trace;
    if (trace.ring.empty())
        return;
    const critical_section guard{list.cs_net_trace};
    if (!trace.enabled())
        return;

    entry.time_stamp = net_trace_time(list);
    publish(trace.last_time_stamp, entry.time_stamp);
    trace.ring[trace.write_index] = entry;
    // The index goes back to restart_index, not to 0, so the entries before it outlive each wrap.
    // With 1000 entries and a restart index of 100, slot 999 is followed by slot 100.
    if (++trace.write_index == trace.ring.size()) {
        trace.write_index = trace.restart_index;
        trace.wrapped = true;
    }
    update_ring_header(trace);
}

} // namespace vrd7::man
