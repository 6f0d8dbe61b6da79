/*
 * Computes the event codes of trace entries and writes the directory that explains them to a
 * reader. Both draw on the same code_series values, so a changed series moves the entries and
 * their directory records together. A code is the sum of an interface offset, the first number of
 * its series and a step for the node. trace_source_of fixes offset and node for a module at
 * initialisation, and event_code applies them to each entry.
 */
#include "nc_manager/errors/trace_codes.h"

#include "nc_manager/objects/records.h"

namespace vrd7::man {
namespace {

using enum net_trace_data;

constexpr u8 no_interface_kind = 254;
constexpr u8 all_nodes = 255;

// The codes of one kind: `first` for node 1, each further node `stride` higher, all moved by the interface's offset.
struct code_series {
    u32 first;
    u32 stride;
    net_trace_data data;

    constexpr u32 of(const net_trace_source& source) const
    {
        // Node 3 on powerlink interface 0 writes its cyclic requests under 1,000,000 + 1286 + 4 *
        // 2 = 1,001,294. Node numbers count from 1; with a stride of 0 the node has no influence.
        return source.code_offset + first + stride * (source.node_nr - 1U);
    }
};

constexpr code_series module_series{global_event_code, 0, event};
// Both series have stride 0, so write_directory can pass all_nodes as the node number without
// changing the codes.
constexpr code_series interface_directory[] = {{180, 0, interface}, module_series};

constexpr code_series series_of(trace_code code)
{
    switch (code) {
    // The four cyclic series interleave, which is why their stride is 4: node 1 has 1286 to 1289,
    // node 2 has 1290 to 1293. The acyclic ones follow the same pattern from 2414.
    case trace_code::cyclic_write_request: return {1286, 4, write_request};
    case trace_code::cyclic_write_response: return {1287, 4, write_response};
    case trace_code::cyclic_read_request: return {1288, 4, read_request};
    case trace_code::cyclic_read_response: return {1289, 4, read_response};
    case trace_code::acyclic_write_request: return {2414, 4, write_request};
    case trace_code::acyclic_write_response: return {2415, 4, write_response};
    case trace_code::acyclic_read_request: return {2416, 4, read_request};
    case trace_code::acyclic_read_response: return {2417, 4, read_response};
    case trace_code::drive_status: return {254, 1, status};
    case trace_code::broadcast_request: return {130, 1, status};
    case trace_code::trace_status_response: return {140, 1, status};
    case trace_code::object: return {6001, 1, event};
    case trace_code::manager_error: return {6255, 1, event};
    // Serves the module code; event_code deals with the global one before it asks for a series.
    default: return module_series;
    }
}

// Readers expect all eighteen; the series that stand here as numbers are never written.
constexpr code_series node_directory[] = {
    series_of(trace_code::cyclic_write_request),
    series_of(trace_code::cyclic_write_response),
    series_of(trace_code::cyclic_read_request),
    series_of(trace_code::cyclic_read_response),
    series_of(trace_code::acyclic_write_request),
    series_of(trace_code::acyclic_write_response),
    series_of(trace_code::acyclic_read_request),
    series_of(trace_code::acyclic_read_response),
    series_of(trace_code::drive_status),
    series_of(trace_code::broadcast_request),
    series_of(trace_code::trace_status_response),
    {0, 0, write_request},
    {0, 0, write_response},
    {0, 0, read_request},
    {0, 0, read_response},
    series_of(trace_code::object),
    series_of(trace_code::manager_error),
    {6509, 1, manager_error},
};

constexpr u32 code_offset(InterfaceKind kind, u8 if_idx)
{
    // Powerlink interface 2 gives 1,020,000 and zwi interface 0 gives 2,000,000. The result is
    // never 0, so event_code can take 0 to mean that there is no drive.
    return (kind == InterfaceKind::powerlink ? 1'000'000U : 2'000'000U) + 10'000U * if_idx;
}

void write_records(ByteWriter& area, std::span<const code_series> directory, InterfaceKind kind, u8 if_idx, u8 node_nr)
{
    for (const code_series& series : directory) {
        net_trace_directory_rec record{};
        record.code = series.of({code_offset(kind, if_idx), node_nr});
        record.if_kind = static_cast<u8>(kind);
        record.if_idx = if_idx;
        record.node_nr = node_nr;
        record.data = series.data;
        area.write(record);
    }
}

} // namespace

net_trace_source trace_source_of(const nc_mod& mod)
{
    // The same kind, index and node number go into the module's directory records, so they must
    // not change after initialisation, or new entries and directory would disagree.
    return {code_offset(interfaceKindOf(mod.configured_kind()), mod.if_idx), mod.node_nr};
}

u32 event_code(const net_trace_source& source, trace_code code)
{
    // Without an offset a series would give a bare number such as 6001, which the directory does
    // not list.
    const bool is_global = code == trace_code::global || source.code_offset == 0;
    return is_global ? global_event_code : series_of(code).of(source);
}

u32 directory_length(const net_trace_size& size)
{
    const std::size_t interfaces = std::size_t{size.powerlink_interfaces} + size.zwi_interfaces;
    // One global record, two for each interface and eighteen for each node: two interfaces with
    // two nodes give 1 + 4 + 36 = 41. write_directory must write exactly this many.
    return static_cast<u32>(1 + std::size(interface_directory) * interfaces + std::size(node_directory) * size.nodes);
}

void write_directory(ByteWriter& area, const net_trace_size& size, const nc_list& list)
{
    net_trace_directory_rec global{};
    global.code = global_event_code;
    global.if_kind = no_interface_kind;
    global.data = event;
    area.write(global);

    // Interfaces are numbered from 0 within their kind. A module's if_idx must follow the same
    // numbering, or its module code has no record here.
    for (u16 index = 0; index < size.powerlink_interfaces; ++index)
        write_records(area, interface_directory, InterfaceKind::powerlink, static_cast<u8>(index), all_nodes);
    for (u16 index = 0; index < size.zwi_interfaces; ++index)
        write_records(area, interface_directory, InterfaceKind::zwi, static_cast<u8>(index), all_nodes);
    // The list must hold as many modules as size.nodes says, because the ring header is placed
    // directly behind these records and readers go by directory_length.
    for (const nc_mod& mod : list.modules())
        write_records(area, node_directory, interfaceKindOf(mod.configured_kind()), mod.if_idx, mod.node_nr);
}

void show_events_as_interface_data(net_trace_area_hdr& area)
{
    constexpr u32 last_event_code = 6761;
    // The directory is found by its place, so it must follow the area header in memory without a
    // gap.
    const std::span directory{reinterpret_cast<net_trace_directory_rec*>(&area + 1), area.directory_length16};
    for (net_trace_directory_rec& record : directory) {
        // The offset is taken off as if every record were powerlink. A code of zwi interface 0,
        // such as 2,006,001, leaves 1,006,001 and lies above the range. The global record's code
        // is smaller than the offset, so the unsigned result wraps to a huge number and the record
        // keeps its data kind.
        const u32 code = record.code - code_offset(InterfaceKind::powerlink, record.if_idx);
        if (code >= global_event_code && code <= last_event_code)
            record.data = interface;
    }
}

} // namespace vrd7::man
