/*
 * Lays out the trace memory and then switches, pauses, holds, releases or empties the trace.
 * net_trace_init must come first, because it sets the spans that the rest works on. The commands
 * change the state under cs_net_trace, and update_ring_header carries the change into the ring
 * header inside the area. A hold moves restart_index, so that the ring wraps to a point behind the
 * held entries instead of to its start.
 */
#include "nc_manager/errors/net_trace_control.h"

#include "nc_manager/errors/trace_codes.h"
#include "nc_manager/errors/trace_ring.h"
#include "nc_manager/objects/critical_section.h"
#include "nc_manager/objects/records.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

std::size_t ring_header_length(const net_trace_size& size)
{
    return has_wide_indexes(size.entries) ? sizeof(net_trace_ring_hdr32) : sizeof(net_trace_ring_hdr16);
}

net_trace_area_hdr area_header(const nc_list& list, const net_trace_size& size)
{
    net_trace_area_hdr header{};
    header.magic = net_trace_magic;
    header.hw_id = raw(HardwareId::vrd7);
    header.sw_version = list.nc_sw_version;

    // Reads the span set by net_trace_init, so the area header can be built only after the ring
    // header has its place.
    const Addr32<u8> ring_header{list.net_trace.ring_header.data()};
    // Must be the same test as in ring_header_length, because the pointer filled in here has to
    // match the layout that was reserved.
    if (has_wide_indexes(size.entries)) {
        header.ring32 = ring_header.as<net_trace_ring_hdr32>();
        header.directory_length32 = directory_length(size);
    } else {
        header.ring16 = ring_header.as<net_trace_ring_hdr16>();
        header.directory_length16 = static_cast<u16>(directory_length(size));
    }
    return header;
}

// The caller holds cs_net_trace.
void move_restart_index(nc_list& list, u32 index)
{
    list.net_trace.restart_index = index;
    update_ring_header(list.net_trace);
    trace_global_value(list, TraceEvent::traceHold, index);
}

// Behind the entry that tells of the hold; at least the last entry stays free to wrap to.
u32 end_of_held_part(const net_trace_state& trace)
{
    // In a ring of 100 entries, a write_index of 10 gives 11 and holds slots 0 to 10. At 99 the
    // result stays 99, so slot 99 remains writable.
    return trace.write_index + 1 < trace.ring.size() ? trace.write_index + 1 : trace.write_index;
}

void set_paused(nc_list& list, bool paused)
{
    const critical_section guard{list.cs_net_trace};
    list.net_trace.paused = paused;
    update_ring_header(list.net_trace);
}

void empty_ring(nc_list& list, NetGlobalTrace& status)
{
    const paused_net_trace pause{list};
    net_trace_state& trace = list.net_trace;
    for (net_trace_rec& entry : trace.ring)
        entry = {};

    // This guard ends before `pause` does. The destructor of `pause` then takes the lock again,
    // copies the zeroed indexes into the ring header and lets the writers back in.
    const critical_section guard{list.cs_net_trace};
    trace.write_index = 0;
    trace.restart_index = 0;
    trace.wrapped = false;
    trace.hold_set = false;
    // The silence is measured from the reset onwards, since the entry with the old stamp is gone.
    publish(trace.last_time_stamp, net_trace_time(list));
    status.startup_held = 0;
    status.hold_set = 0;
}

} // namespace

u64 net_trace_length(const net_trace_size& size)
{
    // The products are formed in 64 bits, so a large entry count does not overflow. The terms must
    // match the pieces that net_trace_init takes.
    return sizeof(net_trace_area_hdr) + u64{directory_length(size)} * sizeof(net_trace_directory_rec) +
           ring_header_length(size) + u64{size.entries} * sizeof(net_trace_rec);
}

void net_trace_init(nc_list& list, MutableBytes area, const net_trace_size& size, ncNET_GLOBAL& global)
{
    net_trace_state& trace = list.net_trace;
    // The order of the takes is the layout of the area, which must have at least net_trace_length
    // bytes.
    ByteWriter writer{area};
    const MutableBytes header = writer.take(sizeof(net_trace_area_hdr));
    write_directory(writer, size, list);
    trace.ring_header = writer.take(ring_header_length(size));
    const MutableBytes ring = writer.take(size.entries * sizeof(net_trace_rec));
    trace.ring = {reinterpret_cast<net_trace_rec*>(ring.data()), ring.size() / sizeof(net_trace_rec)};
    trace.area = writer.passed();
    trace.last_time_stamp = net_trace_time(list);
    store(header, area_header(list, size));

    // The codes must be in place before the trace goes on, or entries of a drive would carry the
    // global code.
    for (nc_mod& mod : list.modules())
        mod.trace = trace_source_of(mod);
    switch_net_trace(list, global, !trace.ring.empty());
}

void switch_net_trace(nc_list& list, ncNET_GLOBAL& global, bool on)
{
    const critical_section guard{list.cs_net_trace};
    // `paused` is left alone, so switching on during a pause takes effect when the pause ends.
    list.net_trace.on = on;
    update_ring_header(list.net_trace);
    global.net_trace.on = on;
}

void hold_net_trace(nc_list& list, ncNET_GLOBAL& global)
{
    const critical_section guard{list.cs_net_trace};
    if (list.net_trace.hold_set)
        return;
    // The index is worked out before move_restart_index writes its own entry, which is why one
    // more slot is counted in.
    move_restart_index(list, end_of_held_part(list.net_trace));
    list.net_trace.hold_set = true;
    global.net_trace.hold_set = 1;
}

void release_net_trace(nc_list& list, ncNET_GLOBAL& global)
{
    const critical_section guard{list.cs_net_trace};
    // From the next wrap on, the entries that were held are overwritten.
    move_restart_index(list, 0);
    list.net_trace.hold_set = false;
    global.net_trace.startup_held = 0;
    global.net_trace.hold_set = 0;
}

void hold_startup_net_trace(nc_list& list, ncNET_GLOBAL& global)
{
    const critical_section guard{list.cs_net_trace};
    const net_trace_state& trace = list.net_trace;
    // A start-up hold leaves hold_set false but restart_index above 0. A later initialisation
    // therefore does not hold again, while hold_net_trace can still extend the held part.
    const bool untouched = !trace.hold_set && !trace.wrapped && trace.restart_index == 0;
    // With 1000 entries, a write_index of 499 is still held and 500 is not.
    if (!trace.hold_startup || !untouched || trace.write_index + 1 > trace.ring.size() / 2)
        return;
    move_restart_index(list, end_of_held_part(trace));
    global.net_trace.startup_held = 1;
}

void rzt_cmd_reset_network_trace(nc_list& list, ncNET_GLOBAL& global)
{
    empty_ring(list, global.net_trace);
    // Cleared last, so the request stays open until the ring is empty.
    publish(global.net_trace.reset_requested, 0);
}

paused_net_trace::paused_net_trace(nc_list& list) : list_{list}
{
    // The flag does not count, so only one such object may exist at a time.
    set_paused(list_, true);
}

paused_net_trace::~paused_net_trace()
{
    set_paused(list_, false);
}

Bytes paused_net_trace::area() const
{
    return list_.net_trace.area;
}

} // namespace vrd7::man
