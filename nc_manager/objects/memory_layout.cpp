#include "nc_manager/objects/memory_layout.h"

#include "nc_manager/config/deployment.h"
#include "nc_manager/objects/user_records.h"
#include "nc_manager/startup/logbook.h"
#include "nc_manager/zwi/tables.h"
#include "platform/memory.h"

namespace vrd7::man {
namespace {

constexpr u32 hprio_commands_per_module = 3;
// The trace object and the manager object.
constexpr u32 objects_without_drive = 2;

struct bound_variables {
    u32 axes = 0;
    u32 channel_objects = 0;
};

// Only an axis makes its node a drive; a channel object can name a node that is none.
bool has_drive(const nc_depl_rec& record, const nc_cfg_summary& summary)
{
    if (record.obj_type == ncMANAGER)
        return false;
    const bool on_zwi = record.if_kind == InterfaceKind::zwi;
    for (const u16 node : on_zwi ? summary.zwi[record.if_idx].nodes() : summary.plk[record.if_idx].nodes()) {
        if (node == record.node_nr)
            return true;
    }
    return false;
}

bound_variables bind_variables(const nc_cfg_summary& summary)
{
    bound_variables bound;
    for (nc_depl_rec& record : summary.deployment) {
        if (!has_drive(record, summary))
            continue;
        if (record.variable == nullptr)
            get_nc_depl_rec_PV(record, user_record_size(record.obj_type));
        if (record.variable != nullptr)
            ++(record.is_axis() ? bound.axes : bound.channel_objects);
    }
    return bound;
}

object_memory lay_out(carver& block, const nc_cfg_summary& summary, bound_variables bound)
{
    const u32 modules = summary.node_count;
    return {.list = block.take_one<nc_list>(),
            .hprio_fifo = block.take<nc_idle_msg>(modules * hprio_commands_per_module),
            .modules = block.take<nc_mod>(modules),
            .objects = block.take<nc_obj>(modules * objects_per_module + objects_without_drive),
            .net_trace = block.take<u8>(net_trace_length(net_trace_size_of(summary))),
            .plk_ifs = block.take<PlkIfInfo>(summary.plk.size()),
            .plk_broadcasts = block.take<nwc_brc_rec>(summary.plk.size()),
            .first_zwi = take_zwi_tables(block, summary, summary.zwi_nc_task_class),
            .second_zwi = take_zwi_tables(block, summary, summary.zwi_other_task_class),
            .buffer = block.take<u8>(summary.header->buffer_length),
            .axis_records = block.take<VRD7AXIS_typ>(modules * axes_per_module - bound.axes),
            .channel_records = block.take<mod_obj_user>(modules * channelsPerDrive - bound.channel_objects),
            .axis_cfgs = block.take<McAxisCfg>(modules * axes_per_module),
            .trace_record = block.take_one<ncMULTI_AX_TRACE>(),
            .diagnostics_trace_object = block.take_one<nc_obj>(),
            .diagnostics_trace_record = block.take_one<ncMULTI_AX_TRACE>(),
            .net_global = block.take_one<ncNET_GLOBAL>()};
}

} // namespace

net_trace_size net_trace_size_of(const nc_cfg_summary& summary)
{
    return {.powerlink_interfaces = static_cast<u16>(summary.plk.size()),
            .zwi_interfaces = static_cast<u16>(summary.zwi.size()),
            .nodes = summary.node_count,
            .entries = summary.trace_entries};
}

std::optional<object_memory> allocate_object_memory(const nc_cfg_summary& summary)
{
    const bound_variables bound = bind_variables(summary);
    carver measure;
    lay_out(measure, summary, bound);

    const bool countable = summary.node_count * objects_per_module < UINT16_MAX;
    const u32 size = measure.length() < UINT32_MAX ? static_cast<u32>(measure.length()) : UINT32_MAX;
    void* memory = nullptr;
    if (!countable || size == UINT32_MAX || SM_malloc(kx::systemPool, size, &memory) != kx::ok) {
        log_failure(Status::outOfMemory, size);
        return std::nullopt;
    }
    std::memset(memory, 0, size);
    carver block{static_cast<u8*>(memory)};
    return lay_out(block, summary, bound);
}

} // namespace vrd7::man
