/*
 * Turns the module "vrd7cfg" and the deployment into the nc_cfg_summary that the manager works
 * with. read_nc_cfg runs the steps in a fixed order and stops at the first that does not succeed:
 * check the module, count the deployment objects, allocate one block, copy the data there and lay
 * the interface records over it, then check the node lists. After that the deployment is read, and
 * node counts, task classes and the trace ring are derived from the completed lists. Since the
 * records are views into the copy, every correction made through them changes the copy and leaves
 * the module as it was.
 */
#include "nc_manager/config/nc_cfg.h"

#include "nc_manager/config/deployment.h"
#include "nc_manager/config/interfaces.h"
#include "nc_manager/config/text_helpers.h"
#include "nc_manager/startup/logbook.h"
#include "platform/memory.h"

#include <bitset>
#include <memory>

namespace vrd7::man {
namespace {

constexpr u16 format_mark = 0xFFFE;
constexpr u16 never_share_flag = 0x1;
constexpr u16 first_sharing_cnc_version = 0x1000;
constexpr u16 shortest_buffer = 252;
constexpr u32 short_ring_entries = 65535;
constexpr u32 short_ring_header = 16;
constexpr u32 long_ring_header = 28;

// What stands in front of the POWERLINK records and of the ZWI records.
struct record_count {
    u8 reserved[3];
    u8 count;
};

// The header and both counts with no interface at all. check_module insists on this much, so
// locate_records can write to the header before it tests its cursor.
constexpr std::size_t shortest_configuration = sizeof(vrd7cfg_header) + 2 * sizeof(record_count);

constexpr cfg_result succeeded{};
// Number 0 tells the caller that the logbook already has the reason.
constexpr cfg_result failed_as_logged{cfg_outcome::failed};

constexpr cfg_result failure(Error number, u32 info = 0)
{
    return {cfg_outcome::failed, raw(number), info};
}

constexpr cfg_result too_short = failure(Error::cfgSectionTooSmall, nc_data_section);

bool is_shared_with_cnc(const nc_cfg_context& context, const vrd7cfg_header& header)
{
    // When "nuvc8man" is absent its properties are all zero, and version 0 fails the comparison,
    // so no extra test for its presence is needed.
    return !context.other_motion_library && (header.flags & never_share_flag) == 0 &&
           get_ncmod_properties_by_name(context.os, "nuvc8man").version >= first_sharing_cnc_version;
}

cfg_result check_module(const nc_cfg_context& context, const nc_mod_search& found)
{
    // The search reason is added to cfgMissing, so the enumerators of search_reason and the error
    // numbers from cfgMissing on must keep the same order.
    if (found.failure)
        return failure(errorAfter(Error::cfgMissing, raw(*found.failure)), found.info);
    if (!versions_compatible(context.nc_sw_version, found.props.version))
        return failure(Error::cfgVersionMismatch);
    if (const auto mark = load<u16>(found.data); mark != format_mark)
        return failure(Error::cfgFormatInvalid, mark);
    return found.data.size() < shortest_configuration ? too_short : succeeded;
}

// Takes the block for the deployment records, the list of flagged objects and the copy of the data, which has room
// behind it for one more ZWI record.
cfg_result allocate(nc_cfg_summary& summary, Bytes data, u32 record_total, std::span<nc_depl_rec>& records)
{
    const std::size_t records_size = record_total * sizeof(nc_depl_rec);
    // A counter followed by one address for each deployment record. flagged_objects::append does
    // not test for room, so this size is what bounds it.
    const std::size_t flagged_size = sizeof(flagged_objects) + record_total * sizeof(Addr32<void>);
    const auto size = static_cast<u32>(records_size + flagged_size + data.size() + sizeof(zwi_if_cfg));
    void* block = nullptr;
    if (SM_malloc(kx::systemPool, size, &block) != kx::ok)
        return {cfg_outcome::failed, raw(Status::outOfMemory), size};
    // The zeros are relied on: the counter of flagged objects starts at 0 without being set
    // anywhere here.
    std::memset(block, 0, size);

    // The parts are cut off in the order in which their sizes were added. The last
    // sizeof(zwi_if_cfg) bytes are given to none of them; derive_zwi_record extends the copy over
    // them.
    ByteCursor<u8> parts{{static_cast<u8*>(block), size}};
    records = {reinterpret_cast<nc_depl_rec*>(parts.take(records_size).data()), record_total};
    std::uninitialized_value_construct(records.begin(), records.end());
    summary.flagged = reinterpret_cast<flagged_objects*>(parts.take(flagged_size).data());
    summary.copy = parts.take(data.size());
    copyBytes(summary.copy, data);
    return succeeded;
}

template <typename Record>
std::span<Record> take_records(ByteCursor<u8>& cursor, std::size_t count)
{
    // Nothing is copied: the span points into the cursor's bytes. Its length follows from the
    // bytes actually received, not from the requested count.
    const MutableBytes bytes = cursor.take(count * sizeof(Record));
    return {reinterpret_cast<Record*>(bytes.data()), bytes.size() / sizeof(Record)};
}

// Makes the ZWI interface that a POWERLINK record named "ZWI.<name>" stands for.
cfg_result derive_zwi_record(nc_cfg_summary& summary, record_count& zwi_count)
{
    // A derived record would take the place of the first one that the module brings itself, so the
    // two ways of configuring ZWI exclude each other.
    if (zwi_count.count != 0) {
        log_error(0, "ZWI IF also in NC configuration");
        log_error(0, "PLK IF with \"ZWI.\" not allowed");
        return failure(Error::zwiConfigFailed);
    }
    zwi_count.count = 1;
    // Takes in the spare room behind the data, because the new record is placed directly behind
    // the count, where the module's data may already end.
    summary.copy = {summary.copy.data(), summary.copy.size() + sizeof(zwi_if_cfg)};
    summary.zwi = {new (&zwi_count + 1) zwi_if_cfg{}, 1};
    // "ZWI.IF3" gives the ZWI interface the name "IF3"; the POWERLINK record keeps its full name.
    copyText(summary.zwi[0].name, textOf(summary.plk[0].name).substr(zwi_name_prefix.size()));
    return succeeded;
}

cfg_result locate_records(nc_cfg_summary& summary)
{
    ByteCursor<u8> cursor{summary.copy};
    summary.header = take_records<vrd7cfg_header>(cursor, 1).data();
    // Raises short values: 100 becomes 252, while 300 stays.
    summary.header->buffer_length = std::max(summary.header->buffer_length, shortest_buffer);
    // The records follow one another without an index, so each group can be found only after the
    // count and the records of the group before it have been taken.
    summary.can = take_records<can_if_cfg>(cursor, summary.header->can_count);
    summary.plk = take_records<plk_if_cfg>(cursor, load<record_count>(cursor.take(sizeof(record_count))).count);
    record_count* zwi_count = take_records<record_count>(cursor, 1).data();
    // Has to stand before `zwi_count` is used, as the pointer means nothing once the cursor has
    // run past the end.
    if (!cursor.ok())
        return too_short;
    // Just the first POWERLINK record is looked at; the prefix has no effect in later ones.
    if (!summary.plk.empty() && textOf(summary.plk[0].name).starts_with(zwi_name_prefix))
        return derive_zwi_record(summary, *zwi_count);
    summary.zwi = take_records<zwi_if_cfg>(cursor, zwi_count->count);
    return cursor.ok() ? succeeded : too_short;
}

struct node_errors {
    Error invalid;
    Error repeated;
};

constexpr node_errors node_errors_of(InterfaceKind kind)
{
    if (kind == InterfaceKind::can)
        return {Error::cfgCanNodeInvalid, Error::cfgCanNodeRepeated};
    if (kind == InterfaceKind::powerlink)
        return {Error::cfgPowerlinkNodeInvalid, Error::cfgPowerlinkNodeRepeated};
    return {Error::cfgZwiNodeInvalid, Error::cfgZwiNodeRepeated};
}

cfg_result check_node_list(const cfg_interface& interface)
{
    // The list ends at its first 0, so entries behind a gap do not count as nodes.
    const std::span<u16> nodes = interface.listed_nodes();
    std::bitset<UINT8_MAX + 1> seen;
    for (const u16 node : nodes) {
        // The interface index stands above the low byte: node 5 on the second interface of its
        // kind gives 5 + 256 = 261.
        const u32 info = node + (u32{interface.index} << 8);
        // Must precede the access to `seen`, whose operator[] does not check its index. The limit
        // equals the room in the list, as each node number may occur once.
        if (node > highest_node(interface.kind))
            return failure(node_errors_of(interface.kind).invalid, info);
        if (seen[node])
            return failure(node_errors_of(interface.kind).repeated, info);
        seen[node] = true;
    }
    *interface.node_count = static_cast<u8>(nodes.size());
    // The deployment appends to the list, and must not uncover what stood behind its end.
    std::ranges::fill(interface.node_list.subspan(nodes.size()), u16{0});
    return succeeded;
}

cfg_result check_node_lists(nc_cfg_summary& summary)
{
    cfg_result result;
    for_each_interface(summary, [&result](const cfg_interface& interface) {
        // for_each_interface cannot be stopped early. Skipping the remaining interfaces keeps the
        // first error from being overwritten by a later success.
        if (result.outcome == cfg_outcome::ok)
            result = check_node_list(interface);
    });
    return result;
}

cfg_result count_and_sort_nodes(nc_cfg_summary& summary)
{
    for_each_interface(summary, [&summary](const cfg_interface& interface) {
        // Counted anew, because the deployment may have appended nodes since check_node_list
        // stored its count.
        const std::span<u16> nodes = interface.listed_nodes();
        std::make_heap(nodes.begin(), nodes.end()); // a heap sort, which needs no recursion
        std::sort_heap(nodes.begin(), nodes.end());
        *interface.node_count = static_cast<u8>(nodes.size());
        summary.node_count += *interface.node_count;
    });
    if (summary.node_count != 0)
        return succeeded;
    log_entry(Status::loggedError, 0, kx::LogLevel::warning, "VRD7MAN: No axis configured");
    // Neither success nor failure: the outcome ends read_nc_cfg early but lets the caller tell an
    // empty configuration from a broken one.
    return {cfg_outcome::no_axis};
}

// ZWI interfaces run in the NC task class or in one faster class.
cfg_result assign_zwi_task_classes(nc_cfg_summary& summary)
{
    const u8 nc_tc = summary.header->nc_task_class();
    for (zwi_if_cfg& zwi : summary.zwi) {
        // An interface without nodes is left out, so its task class is neither checked nor entered
        // in the summary.
        if (zwi.node_count == 0)
            continue;
        // Class 0 stands for the NC task class and is replaced by it. With NC class 4, the classes
        // 0, 2 and 2 become 4, 2 and 2; a further interface in class 1 or in class 5 would be
        // refused.
        if (zwi.task_class == 0 || zwi.task_class == nc_tc) {
            zwi.task_class = nc_tc;
            summary.zwi_nc_task_class = nc_tc;
        } else if (zwi.task_class > nc_tc) {
            log_error(0, "ZWI IF TaskClassNumber > %u (NcMan TaskClassNumber) not allowed", nc_tc);
            return failed_as_logged;
        } else if (summary.zwi_other_task_class != 0 && summary.zwi_other_task_class != zwi.task_class) {
            log_error(0, "Only one ZWI IF TaskClassNumber different to NcMan TaskClassNumber allowed");
            return failed_as_logged;
        } else {
            // 0 can mean "none yet" here, since an interface with class 0 has been dealt with
            // above.
            summary.zwi_other_task_class = zwi.task_class;
        }
    }
    return succeeded;
}

void size_trace_ring(nc_cfg_summary& summary)
{
    // 20 nodes with 4000 entries each ask for 80000. Without the long ring this is cut to 65535
    // with a header of 16 bytes; with it all 80000 stay and the header takes 28.
    summary.trace_entries = u32{summary.node_count} * summary.header->trace_entries_per_node;
    if (summary.header->long_trace_ring == 0)
        summary.trace_entries = std::min(summary.trace_entries, short_ring_entries);
    // Depends on the resulting number, not on the setting: a ring of 1000 entries has the short
    // header even where long rings are allowed.
    summary.trace_header_length = summary.trace_entries > short_ring_entries ? long_ring_header : short_ring_header;
}

} // namespace

cfg_result read_nc_cfg(const nc_cfg_context& context, nc_cfg_summary& summary)
{
    cfg_result result;
    // Stores each step's result before testing it, so that `return result` hands out the number
    // and info of the step that ended the chain.
    const auto passes = [&result](cfg_result step) {
        result = step;
        return step.outcome == cfg_outcome::ok;
    };

    const nc_mod_search found = search_nc_mod(context.os, "vrd7cfg", nc_module_type::configuration);
    if (!passes(check_module(context, found)))
        return result;
    summary.module = found.props;
    summary.shared_with_cnc = is_shared_with_cnc(context, load<vrd7cfg_header>(found.data));

    const std::optional<u32> element_count = count_nc_obj_depl(context, summary);
    if (!element_count)
        return failed_as_logged;
    // The `&&` chain below keeps the order: allocate makes the copy, locate_records finds the
    // lists in it, and check_node_lists clears their unused ends before the deployment appends to
    // them.
    std::span<nc_depl_rec> records;
    if (!passes(allocate(summary, found.data, *element_count, records)) || !passes(locate_records(summary)) ||
        !passes(check_node_lists(summary)))
        return result;

    if (!read_nc_depl(context, summary, records))
        return failed_as_logged;
    // When no axis is configured, task classes and the trace ring are not worked out, and their
    // fields in the summary keep their initial zeros.
    if (passes(count_and_sort_nodes(summary)) && passes(assign_zwi_task_classes(summary)))
        size_trace_ring(summary);
    return result;
}

} // namespace vrd7::man
