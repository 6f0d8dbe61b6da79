#include "nc_manager/objects/object_list.h"

#include "nc_manager/actions/entries.h"
#include "nc_manager/config/deployment.h"
#include "nc_manager/config/text_helpers.h"
#include "nc_manager/objects/user_records.h"
#include "nc_manager/safety/status_reads.h"
#include "nc_manager/zwi/simulation.h"
#include "nc_manager/zwi/tables.h"

namespace vrd7::man {
namespace {

constexpr NcObjectType object_types_of_module[] = {ncAXIS, ncV_AXIS, ncMODULE};
constexpr u16 action_entry_count = 3;

template <typename T>
T& take_first(std::span<T>& pool)
{
    T& first = pool.front();
    pool = pool.subspan(1);
    return first;
}

void read_manager_settings(nc_list& list)
{
    const vrd7cfg_header& header = *list.cfg.header;
    list.nc_tc = header.nc_task_class();
    list.network_init = configured_network_init(header);
    list.init_err.number = read_depl_nc_man_attr(list.cfg.deployment, list.man_flags.bits, list.network_init);
}

void init_module(nc_list& list, nc_mod& mod, InterfaceKind kind, std::size_t if_idx, u16 node_nr)
{
    mod.list = &list;
    mod.mod_kind = moduleKindOf(kind);
    mod.on_zwi = kind == InterfaceKind::zwi ? zwi_kind::zwi : zwi_kind::none;
    mod.if_idx = static_cast<u8>(if_idx);
    mod.node_nr = static_cast<u8>(node_nr);
    mod.chan_cnt = 1;
    mod.cycle_time_mode = kind == InterfaceKind::powerlink ? list.cfg.plk[if_idx].cycle_time_mode : u8{0};
    mod.mc_ncaction = &MC_ncaction_hw;
    mod.action_rec = {.entry_count = action_entry_count, .ncaction = &ncaction_hw, .skv_action = &skv_action_hw};
    mod.man_flags = list.man_flags;
    mod.mc_lib_mode = list.mc_lib_mode;
    mod.network_init = list.network_init;
    mod.trace_downloads = list.cfg.header->trace_data_blocks != 0;
    for (u8 channel = 0; channel < channelsPerDrive; ++channel)
        mod.channels[channel].channel = channel;
}

template <typename Interface>
void init_modules_of(nc_list& list, std::span<Interface> interfaces, InterfaceKind kind, std::span<nc_mod>& unused)
{
    for (std::size_t if_idx = 0; if_idx < interfaces.size(); ++if_idx) {
        for (const u16 node_nr : interfaces[if_idx].nodes()) {
            nc_mod& mod = take_first(unused);
            init_module(list, mod, kind, if_idx, node_nr);
            mod.p_next = unused.empty() ? nullptr : unused.data();
        }
    }
}

void init_object(nc_obj& object, nc_mod& mod, NcObjectType type, u16 channel)
{
    object.self = &object;
    object.hw_id = HardwareId::vrd7;
    object.obj_type = type;
    object.channel = channel;
    object.p_mod = &mod;
    object.p_action_rec = &mod.action_rec;
}

void init_objects_of(nc_mod& mod, std::span<nc_obj>& unused)
{
    mod.p_first_obj = unused.data();
    for (const NcObjectType type : object_types_of_module) {
        for (u16 channel = 0; channel < channelsPerDrive; ++channel) {
            nc_obj& object = take_first(unused);
            init_object(object, mod, type, channel);
            object.p_next = unused.data();
        }
    }
    mod.objects().back().p_next = nullptr;
}

void deploy_axis(nc_obj& axis, const nc_depl_rec& record)
{
    nc_mod& mod = axis.mod();
    axis.chan().deployed = true;
    axis.chan().has_virtual_axis |= axis.is_virtual_axis();
    if (axis.channel >= mod.chan_cnt)
        mod.chan_cnt = static_cast<u8>(axis.channel + 1);

    axis.mc_disabled = record.hw_id == HardwareId::cnc || text_to_i32(record.plcopen_disabled) != 0;
    Init_SIM_NcObjDepl(axis, record);
    if (record.network_init.empty())
        return;
    if (const Error error = read_NetworkInit(mod.network_init, record); error != Error::none)
        mod.init_err = {.number = error};
}

void deploy(nc_list& list, nc_depl_rec& record)
{
    if (record.obj_type == ncMANAGER)
        return;
    const nc_mod* const mod = list.find_module(moduleKindOf(record.if_kind), record.if_idx, record.node_nr);
    if (mod == nullptr)
        return;
    nc_obj& object = *mod->find_object(record.obj_type, record.channel);
    record.object = &object;
    object.p_depl = &record;
    object.deployed = 1;
    if (object.is_axis())
        deploy_axis(object, record);
}

// The user's variable, or else the next record of the pool.
template <typename Record>
Record& user_record_of(const nc_obj& object, std::span<Record>& pool)
{
    if (object.p_depl == nullptr || object.p_depl->variable == nullptr)
        return take_first(pool);
    return *static_cast<Record*>(object.p_depl->variable);
}

void attach_user_records(nc_mod& mod, object_memory& unused)
{
    for (nc_obj& axis : mod.axes()) {
        attach_axis_record(axis, user_record_of(axis, unused.axis_records), take_first(unused.axis_cfgs));
        if (axis.p_depl != nullptr && axis.p_depl->cnc_enabled != 0)
            mod.list->cfg.flagged->append(axis.p_user);
    }
    for (nc_obj& object : mod.channel_objects())
        attach_user_record(object, user_record_of(object, unused.channel_records));
}

void init_objects_without_drive(nc_list& list, const object_memory& memory)
{
    nc_mod& mod = list.manager_mod;
    const nc_mod& first = list.modules().front();
    init_module(list, mod, interfaceKindOf(first.configured_kind()), first.if_idx, first.node_nr);
    mod.p_first_obj = first.p_first_obj;

    init_object(list.trace_object(), mod, ncMULTI_AX_TRACE_OBJECT, 0);
    attach_user_record(list.trace_object(), *memory.trace_record);
    list.trace_object().used = true;

    init_object(list.manager_object(), mod, ncNET_GLOBAL_OBJECT, 0);
    attach_user_record(list.manager_object(), *memory.net_global);
    list.manager_object().used = true;
}

void init_net_trace(nc_list& list, MutableBytes area)
{
    const net_trace_size size = net_trace_size_of(list.cfg);
    net_trace_init(list, area, size, list.net_global());
    list.net_trace.fb_events_on = list.cfg.header->trace_actions != 0;
    list.net_trace.hold_startup = list.cfg.header->hold_startup_trace != 0;
    (size.entries <= UINT16_MAX ? list.nc_link.short_trace : list.nc_link.long_trace).set(area.data());
}

void request_basis_init(nc_list& list)
{
    list.net_global().network = {.requested = 1, .phase = raw(net_phase::started)};
    list.cyc_state = manager_state::init_after_startup;
}

void place_regions(nc_list& list, const object_memory& memory)
{
    list.mod_cnt = static_cast<u16>(memory.modules.size());
    list.obj_cnt = static_cast<u16>(memory.objects.size() - 1);
    list.p_mod = memory.modules.data();
    list.p_obj = memory.objects.data();
    list.plk_ifs = memory.plk_ifs;
    list.plk_broadcasts = memory.plk_broadcasts;
    list.buffer = memory.buffer;
    list.xtv.trace_object = memory.diagnostics_trace_object;
    list.xtv.trace_record = memory.diagnostics_trace_record;
    nc_fifo_init(list.hprio_fifo, memory.hprio_fifo);
}

} // namespace

void nc_list_init(nc_list& list, const nc_cfg_summary& summary, const object_memory& memory)
{
    list.revision = MC_NC_LIST_REV;
    list.cfg = summary;
    place_regions(list, memory);
    read_manager_settings(list);

    object_memory unused = memory;
    init_modules_of(list, summary.plk, InterfaceKind::powerlink, unused.modules);
    init_modules_of(list, summary.zwi, InterfaceKind::zwi, unused.modules);
    ZWI_NCCFG_IF_Init(list, list.zwi.first, memory.first_zwi, summary.zwi_nc_task_class);
    ZWI_NCCFG_IF_Init(list, list.zwi.second, memory.second_zwi, summary.zwi_other_task_class);
    for (nc_mod& mod : list.modules())
        init_objects_of(mod, unused.objects);
    for (nc_depl_rec& record : summary.deployment)
        deploy(list, record);
    for (nc_mod& mod : list.modules())
        attach_user_records(mod, unused);
    init_objects_without_drive(list, memory);

    init_net_trace(list, memory.net_trace);
    if (summary.header->basis_init != basis_init_setting::not_requested)
        request_basis_init(list);
}

} // namespace vrd7::man
