/*
 * Hooks the drives of one interface up to the shared-memory records that its interface module
 * works with. ZWI_IF_Init and SIM_IF_Init share one path: set_up_interface prepares the broadcast
 * frame, then walks the modules of the same kind and interface index, giving each its time-outs
 * and each of its nodes the addresses of the cyclic and acyclic data. The group's tables must be
 * filled before that. publish_node_areas later reads the node pointers and the broadcast frame
 * back, so it has to run after the drive's interface is set up.
 */
#include "nc_manager/zwi/nodes.h"

#include "nc_manager/boot/channel_count.h"
#include "nc_manager/boot/drives.h"
#include "nc_manager/coupling/broadcast_frame.h"
#include "nc_manager/tasks/task_class_task.h"
#include "shared/text.h"

#include <algorithm>

namespace vrd7::man {
namespace {

// In NC cycles, as the next one.
u32 acyclic_timeout(u32 setting_us, u32 cycle_us)
{
    constexpr u32 default_cycles = 10;
    constexpr u32 fewest_ticks = 3;
    // The time is rounded down to whole ticks of 10000 us, with three ticks as the least. Without
    // a setting, a cycle of 400 us asks for 4000 us, which is 0 ticks and becomes 3, so 30000 /
    // 400 gives 75 cycles. A setting of 55000 us counts as 5 ticks and gives 125 cycles.
    const u32 wanted_us = setting_us != 0 ? setting_us : default_cycles * cycle_us;
    const u32 ticks = std::max(wanted_us / kx::tickMicroseconds, fewest_ticks);
    // A cycle longer than the whole time would divide to 0, so the result is at least 1. cycle_us
    // must not be 0.
    return std::max(ticks * kx::tickMicroseconds / cycle_us, u32{1});
}

u16 cyclic_timeout(u32 setting_us, u32 cycle_us)
{
    constexpr u16 default_cycles = 20;
    // A setting shorter than one cycle still gives 1, and the upper limit keeps the cast to 16
    // bits from wrapping. 5000 us at a cycle of 400 us give 12; no setting gives 20 whatever the
    // cycle is.
    return setting_us != 0 ? static_cast<u16>(std::clamp<u32>(setting_us / cycle_us, 1, UINT16_MAX)) : default_cycles;
}

void init_ZWI_Node_CycUsDrv(zwi_node_rec& node, nc_mod& mod, unsigned channel)
{
    zwi_channel& areas = *mod.channels[channel].zwi;
    // With an MC owner the user data go through the channel's own 32 and 40 byte buffers,
    // otherwise through the user part of the module's cyclic frames. The node keeps bare pointers,
    // so the owner must be settled before this runs.
    const bool of_library = mod.cyc_data[channel].cyc_owner_mc != 0;
    const MutableBytes output = of_library ? MutableBytes{areas.library_output} : mod.cyc[channel].out.user;
    const MutableBytes input = of_library ? MutableBytes{areas.library_input} : mod.cyc[channel].in.user;
    node.user_output = output.data();
    node.user_output_length = static_cast<u16>(output.size());
    node.user_input = input.data();
    node.user_input_length = static_cast<u16>(input.size());
}

void connect_node(nc_mod& mod, unsigned channel)
{
    zwi_channel& areas = *mod.channels[channel].zwi;
    zwi_node_rec& node = *areas.node;
    node.request = mutableBytesOf(mod.cyc[channel].out).data();
    node.response = mutableBytesOf(mod.cyc[channel].in).data();
    // These are the mailboxes that ZWI_AcycWrite fills and ZWI_AcycRead empties.
    node.acyclic_request = &areas.request;
    node.acyclic_response = &areas.response;
    init_ZWI_Node_CycUsDrv(node, mod, channel);
}

void connect_drive(nc_mod& mod, const zwi_group_rec& group, nwc_brc_rec& frame)
{
    mod.acyc.timeout = acyclic_timeout(group.timeout_acyc_resp_usec, mod.timing.cycle_us);
    mod.plk.cyc_timeout = cyclic_timeout(group.timeout_cyc_resp_usec, mod.timing.cycle_us);
    mod.plk.two_cycle_delay = 2;
    mod.plk.broadcast = &frame;
    // A channel that got no node when the tables were shared out has a null zwi and is skipped.
    for (const nc_chan_blk& chan : mod.channels)
        if (chan.zwi != nullptr)
            connect_node(mod, chan.channel);
}

void name_node(const nc_mod& mod)
{
    const nc_depl_rec* const record = mod.real_axis(0).p_depl;
    if (record == nullptr)
        return;
    // Channel 0 is used unchecked because a ZWI drive has its one node there. Without a hardware
    // variable, an axis named "Axis1" gives the node name "Axis1_HW".
    TextBuilder name{mod.channels[0].zwi->node->name};
    if (!record->zwi_hw_variable.empty())
        name.append(record->zwi_hw_variable);
    else
        name.append(record->name).append("_HW");
}

void trace_settings(const nc_mod& mod, const zwi_group_rec& group, u8 broadcast_option)
{
    if (mod.list->cfg.zwi_other_task_class != 0) {
        trace_drive_value(mod, TraceEvent::taskClass, group.task_class);
        trace_drive_value(mod, TraceEvent::taskClassCycleTime, group.cycle_us);
        trace_drive_value(mod, TraceEvent::taskClassTolerance, group.tolerance_us);
    }
    trace_drive_value(mod, TraceEvent::broadcastConfigured, broadcast_option);
}

void set_up_interface(nc_list& list, zwi_kind kind, zwi_group& group, std::size_t position, u8 broadcast_option)
{
    // Interfaces and frames run in parallel, so one position selects both. The group's time
    // pointer is dereferenced below and must be set by now.
    const zwi_if_rec& interface = group.tables.interfaces[position];
    nwc_brc_rec& frame = group.tables.frames[position];
    enrol_interface(list, frame);
    frame.cycle_us = group.record.cycle_us;
    frame.time_stamped = broadcast_option != 0;
    nc_virt_if_init_MN_PRes(frame, {interface.broadcast.get(), interface.broadcast_size},
                            static_cast<i8>(group.record.task_class), *group.record.time);
    for (nc_mod& mod : list.modules())
        if (mod.on_zwi == kind && mod.if_idx == interface.if_idx)
            connect_drive(mod, group.record, frame);
}

void publish_channel(nc_mod& mod, unsigned channel, const zwi_node_rec& node)
{
    // The broadcast pointer comes from connect_drive. The areas carry 0 for the NC's own task
    // class and the number itself for another: with nc_tc 1, class 1 is published as 0 and class 4
    // as 4.
    const i8 own_class = mod.plk.broadcast->channels[0].task_class;
    const i8 task_class = own_class != static_cast<i8>(mod.list->nc_tc) ? own_class : i8{0};
    const auto area = [task_class](u8* data, std::size_t length) {
        return CycDataArea{.active = 1, .data = data, .task_class = task_class, .length = static_cast<u8>(length)};
    };
    CycDataChan& record = mod.cyc_data[channel];
    cyc_input_areas& in = mod.cyc[channel].in;
    record.user_output = area(node.user_output, node.user_output_length);
    record.user_input = area(node.user_input, node.user_input_length);
    record.drive_to_drive = area(in.drive_to_drive[0], sizeof in.drive_to_drive);
    record.status_input = area(in.monitor, sizeof in.monitor);
}

} // namespace

void ZWI_IF_Init(nc_list& list, zwi_group& group, std::size_t position)
{
    const u16 if_idx = group.tables.interfaces[position].if_idx;
    const zwi_if_cfg& cfg = list.cfg.zwi[if_idx];
    set_up_interface(list, zwi_kind::zwi, group, position, cfg.broadcast_option);
    for (const u16 node_nr : cfg.nodes())
        name_node(*list.find_module(ModuleKind::zwi, if_idx, node_nr));
    // The settings are traced once for the interface, on its first drive, so the node list must
    // not be empty.
    trace_settings(*list.find_module(ModuleKind::zwi, if_idx, cfg.nodes().front()), group.record, cfg.broadcast_option);
}

void SIM_IF_Init(nc_list& list, zwi_group& group, std::size_t position)
{
    // Simulated interfaces keep the index of the POWERLINK interface, so the broadcast option is
    // read from that configuration.
    const plk_if_cfg& cfg = list.cfg.plk[group.tables.interfaces[position].if_idx];
    set_up_interface(list, zwi_kind::simulated, group, position, cfg.broadcast_option);
}

void ZWI_Node_InitNcSysModDat(nc_mod& mod, const ncmod_props& interface_module)
{
    drive_hardware& hardware = mod.hardware;
    hardware.type = mod.on_zwi == zwi_kind::zwi ? hardware_type::zwi : hardware_type::simulated;
    hardware.boot_loader = {.version = interface_module.version,
                            .target = {.hardware_type = hardware.type},
                            .present = presence::installed};
    hardware.operating_system = hardware.boot_loader;

    trace_drive_value(mod, TraceEvent::hardwareType, hardware.type);
    trace_drive_value(mod, ParId::moduleVersion, interface_module.version);
    if (const Bytes date = date_of(interface_module); !date.empty())
        trace_drive_bytes(mod, ParId::moduleDate, date);
    init_ncmod_max_channel(mod);
}

bool publish_node_areas(nc_mod& mod)
{
    for (const nc_chan_blk& chan : mod.channels) {
        if (chan.zwi == nullptr)
            continue;
        // A simulated drive needs its task class function before its areas are published. A
        // failure ends the loop with the error in net_err, and channels handled earlier stay
        // published.
        if (mod.on_zwi == zwi_kind::simulated && !init_mc_taskclass_function(*mod.list, mod, chan.channel, mod.net_err))
            return false;
        publish_channel(mod, chan.channel, *chan.zwi->node);
    }
    return true;
}

} // namespace vrd7::man
