/*
 * Sizes, allocates and fills the record tables of the interface groups. table_sizes adds up what a
 * group needs, take_tables cuts that from a block, and group_builder hands the pieces to
 * interfaces and drive channels in order. Sizing and filling must select the same interfaces and
 * drives, because the builder indexes the tables without checking their ends. ZWI groups use a
 * block supplied by the caller, while the simulated group allocates its own.
 */
#include "nc_manager/zwi/tables.h"

#include "nc_manager/startup/logbook.h"
#include "nc_manager/tasks/install.h"
#include "platform/memory.h"

namespace vrd7::man {
namespace {

constexpr u16 simulated_broadcast_size = 1488;

struct table_sizes {
    u32 interfaces = 0;
    u32 nodes = 0;
    u32 broadcast_bytes = 0;

    void add_interface(u32 node_count, u16 broadcast_size)
    {
        // Matches group_builder, which gives an interface without drives no record. Interfaces
        // with 3 and 0 nodes and 1488 broadcast bytes each need 1 interface, 3 nodes and 1488
        // bytes.
        if (node_count == 0)
            return;
        ++interfaces;
        nodes += node_count;
        broadcast_bytes += broadcast_size;
    }
};

zwi_tables take_tables(carver& block, const table_sizes& sizes)
{
    // The same function measures and cuts, so the measured length fits the layout as long as both
    // runs get the same sizes.
    return {.interfaces = block.take<zwi_if_rec>(sizes.interfaces),
            .frames = block.take<nwc_brc_rec>(sizes.interfaces),
            .broadcast_buffers = block.take<u8>(sizes.broadcast_bytes),
            .nodes = block.take<zwi_node_rec>(sizes.nodes),
            .channels = block.take<zwi_channel>(sizes.nodes)};
}

// A ZWI drive has one channel, and a simulated drive those that are simulated.
bool needs_node(const nc_mod& mod, const nc_chan_blk& chan)
{
    return mod.on_zwi == zwi_kind::zwi ? chan.channel == 0 : chan.simulation != 0;
}

template <typename Visit>
void for_each_node(const nc_list& list, zwi_kind kind, std::size_t if_idx, Visit visit)
{
    // Counting and filling both go through this loop, so an interface's node_count agrees with the
    // nodes then added, provided that no drive changes its kind or simulation mode in between.
    for (nc_mod& mod : list.modules())
        if (mod.on_zwi == kind && mod.if_idx == if_idx)
            for (nc_chan_blk& chan : mod.channels)
                if (needs_node(mod, chan))
                    visit(mod, chan);
}

u16 count_nodes(const nc_list& list, zwi_kind kind, std::size_t if_idx)
{
    u16 count = 0;
    for_each_node(list, kind, if_idx, [&count](const nc_mod&, const nc_chan_blk&) { ++count; });
    return count;
}

// Fills a group's tables from the front, one interface after the other.
class group_builder {
public:
    // tables_ refers to the copy stored in the group, not to the argument, which may be a
    // temporary. Both counters in the record go on from their present values, so a group is to be
    // built once, from a fresh record.
    group_builder(const nc_list& list, zwi_kind kind, zwi_group& group, const zwi_tables& tables)
        : list_{list}, kind_{kind}, record_{group.record}, tables_{group.tables = tables}
    {
        record_.interfaces = tables.interfaces.data();
    }

    // An interface without drives gets no record.
    void add_interface(std::size_t if_idx, u16 broadcast_size)
    {
        const u16 node_count = count_nodes(list_, kind_, if_idx);
        if (node_count == 0)
            return;
        // The nodes pointer is taken before add_node raises the count, so it marks the first free
        // node. After an interface with 3 nodes, the next one starts at nodes[3]. Its nodes lie in
        // one run because they are all added before another interface begins.
        tables_.interfaces[record_.if_count++] = {.if_idx = static_cast<u16>(if_idx),
                                                  .node_count = node_count,
                                                  .nodes = &tables_.nodes[record_.node_count],
                                                  .broadcast_size = broadcast_size,
                                                  .broadcast = tables_.broadcast_buffers.data() + buffers_used_};
        buffers_used_ += broadcast_size;
        for_each_node(list_, kind_, if_idx, [this](nc_mod& mod, nc_chan_blk& chan) { add_node(mod, chan); });
    }

private:
    void add_node(nc_mod& mod, nc_chan_blk& chan)
    {
        // One index serves both tables, which keeps each node paired with its channel record.
        // Setting chan.zwi is also what marks the channel as having a node for the code that
        // connects and publishes it.
        const u16 index = record_.node_count++;
        zwi_node_rec& node = tables_.nodes[index];
        chan.zwi = &tables_.channels[index];
        chan.zwi->node = &node;
        if (kind_ == zwi_kind::simulated) {
            node.module = &mod;
            node.channel = chan.channel;
        }
    }

    const nc_list& list_;
    zwi_kind kind_;
    zwi_group_rec& record_;
    const zwi_tables& tables_;
    std::size_t buffers_used_ = 0;
};

table_sizes simulation_sizes(const nc_list& list)
{
    table_sizes sizes;
    for (std::size_t if_idx = 0; if_idx < list.cfg.plk.size(); ++if_idx)
        sizes.add_interface(count_nodes(list, zwi_kind::simulated, if_idx), simulated_broadcast_size);
    return sizes;
}

} // namespace

zwi_tables take_zwi_tables(carver& block, const nc_cfg_summary& summary, u8 task_class)
{
    table_sizes sizes;
    // This filter has to stay the same as the one in ZWI_NCCFG_IF_Init. The sizes rest on the
    // configured node_count, whereas filling counts the modules in the list.
    for (const zwi_if_cfg& zwi : summary.zwi)
        if (zwi.task_class == task_class)
            sizes.add_interface(zwi.node_count, zwi.size);
    return take_tables(block, sizes);
}

void ZWI_NCCFG_IF_Init(nc_list& list, zwi_group& group, const zwi_tables& tables, u8 task_class)
{
    group.record.task_class = task_class;
    group_builder builder{list, zwi_kind::zwi, group, tables};
    for (std::size_t if_idx = 0; if_idx < list.cfg.zwi.size(); ++if_idx)
        if (const zwi_if_cfg& zwi = list.cfg.zwi[if_idx]; zwi.task_class == task_class)
            builder.add_interface(if_idx, zwi.size);
}

bool prepare_zwi_task_classes(nc_list& list)
{
    zwi_group_rec& first = list.zwi.first.record;
    zwi_group_rec& second = list.zwi.second.record;
    // The second group has a clock of its own, which the ZWI task advances in its own task class.
    // Both pointers are set before the early return.
    first.time = &list.system_time;
    second.time = &list.coupling.second_class_time;
    if (first.task_class != 0)
        log_information(manager_info, "VRD7ZWI: TaskClassNumber = %u", first.task_class);
    if (second.task_class == 0)
        return true;

    log_information(manager_info, "VRD7ZWI2: TaskClassNumber = %u", second.task_class);
    // The status of the copy is only logged; the result of this function depends on the task class
    // lookup below.
    if (list.os_fn._CopyQvmModuleByName != nullptr)
        log_information(list.os_fn._CopyQvmModuleByName("vrd7zwi", "vrd7zwi2"), "CopyQvModule(vrd7zwi)");
    const task_class_info info = nc_get_taskclass_info(second.task_class);
    second.cycle_us = info.cycle_us;
    second.tolerance_us = info.tolerance_us;
    return info.error == Error::none;
}

bool build_simulated_interfaces(nc_list& list)
{
    const table_sizes sizes = simulation_sizes(list);
    if (sizes.nodes == 0)
        return true;
    // A carver without memory only adds up lengths, alignment being its own affair, and gives the
    // size to allocate.
    carver measure;
    take_tables(measure, sizes);
    const auto size = static_cast<u32>(measure.length());
    void* memory = nullptr;
    if (SM_malloc(kx::systemPool, size, &memory) != kx::ok) {
        log_error(size, "SM_malloc SIM_NcCfg memory");
        return false;
    }

    carver block{static_cast<u8*>(memory)};
    group_builder builder{list, zwi_kind::simulated, list.zwi.simulation, take_tables(block, sizes)};
    for (std::size_t if_idx = 0; if_idx < list.cfg.plk.size(); ++if_idx)
        builder.add_interface(if_idx, simulated_broadcast_size);
    // The block is not released here, since the group's tables and the channels' zwi pointers
    // refer into it from now on.
    return true;
}

} // namespace vrd7::man
