#include "nc_manager/boot/cyclic_operation.h"

#include "nc_manager/boot/boot_state.h"
#include "nc_manager/boot/drives.h"
#include "nc_manager/channels/acyclic.h"
#include "nc_manager/coupling/records.h"
#include "nc_manager/powerlink/exchange.h"
#include "nc_manager/powerlink/interface.h"
#include "nc_manager/zwi/nodes.h"

namespace vrd7::man {
namespace {

constexpr u32 no_status_traced = 0xFFFFFFFF;
constexpr u32 longest_stop_bit_us = 200000;

// The drive shows a stop after a fault for at least this time, so that no NC cycle can miss it.
par_request min_stop_bit_time(const nc_mod& mod)
{
    const u64 time = u64{mod.timing.cycle_us} * (1u + mod.plk.two_cycle_delay);
    return par_write(ParId::minStopBitTime, time < longest_stop_bit_us ? static_cast<u32>(time) : longest_stop_bit_us);
}

par_request simulation_command(const nc_chan_blk& chan)
{
    return par_write(ParId::simulationCommand, u16{chan.simulation});
}

// Each simulated channel is a drive of its own, and the start of the operating system has reached only the first.
bool needs_own_start(const nc_chan_blk& chan)
{
    return chan.channel != 0;
}

void add_for_channel(boot_par_list& list, const par_request& request, u8 channel, MutableBytes destination = {})
{
    list.add({.request = request, .channel = channel, .traced = ncMODULE, .destination = destination});
}

// The boot list asks each channel for itself.
void add_trace_length_reads(nc_mod& mod, boot_par_list& list)
{
    for (nc_obj& object : mod.channel_objects())
        if (object.chan().enabled)
            add_for_channel(list, par_read(ParId::traceMaxLength), object.chan().channel,
                            mutableBytesOf(object.channel_record().trace_max_length));
}

// The initialisation of one drive asks channel 0, and its answer serves every channel.
bool read_trace_length(nc_mod& mod)
{
    u32 length = 0;
    if (!acyc_read({mod, mod.net_err, 0, ncMODULE}, ParId::traceMaxLength, length))
        return false;
    for (nc_obj& object : mod.channel_objects())
        if (object.chan().enabled)
            object.channel_record().trace_max_length = length;
    return true;
}

void add_stop_bit_times(const nc_mod& mod, boot_par_list& list)
{
    for (const nc_chan_blk& chan : mod.channels)
        if (chan.enabled)
            add_for_channel(list, min_stop_bit_time(mod), chan.channel);
}

void add_network_values(nc_mod& mod, boot_par_list& list)
{
    if (mod.on_powerlink())
        add_for_channel(list, par_write(ParId::cycleTimeFactor, mod.plk.interface->mux_prescale), 0);
    mod.net.live_sign_on = mod.network_init.live_sign_monitoring != 0;
    if (!mod.net.live_sign_on)
        add_for_channel(list, par_write(ParId::liveSignTime, u32{0}), 0);
}

void BootCycPar_InitVordanDefaultValues_NcMod_Init(nc_mod& mod)
{
    boot_par_list& list = mod.net.work.list;
    list.clear();
    for (const nc_chan_blk& chan : mod.channels) {
        if (!chan.enabled || chan.simulation == 0)
            continue;
        if (needs_own_start(chan))
            add_for_channel(list, start_system_request(), chan.channel);
        add_for_channel(list, simulation_command(chan), chan.channel);
    }
    add_trace_length_reads(mod, list);
    add_network_values(mod, list);
    add_stop_bit_times(mod, list);
}

bool BootCycPar_InitVordanDefaultValues_NcMod_Execute(nc_mod& mod)
{
    return mod.net.work.list.BootCycParTransfer(mod) == trip::waiting;
}

} // namespace

bool NetworkInit_InitCyclicPlkOperation(nc_mod& mod)
{
    if (!mod.on_powerlink()) {
        mod.plk.net_cyc.active = false;
        mod.cycle_us = mod.plk.broadcast->cycle_us;
        mod.prescale = 1;
        return publish_node_areas(mod);
    }
    // The properties come first: they can switch NetCyc off, which decides the task class of the exchange objects.
    if (!nc_net_properties_NcMod(mod, mod.net_err) || !nc_net_CECreate_NcMod(*mod.list, mod, mod.net_err))
        return false;
    mod.cycle_us = mod.plk.interface->cycle_us;
    mod.prescale = mod.plk.prescale();
    if (mod.net.phase >= net_phase::starting_system)
        trace_drive_value(mod, TraceEvent::stationMultiplexed, mod.plk.multiplexed);
    return true;
}

void NetworkInit_InitNcManDefaultValues(nc_mod& mod)
{
    for (nc_obj& axis : mod.axes()) {
        McAxisCfg& cfg = axis.cfg();
        cfg.override.sent_vel = AxisBasisMove::fullOverride;
        cfg.override.sent_acc = AxisBasisMove::fullOverride;
        cfg.saved_move = {};
        if (axis.is_real_axis())
            cfg.sent_controller_mode = AxisController::positionControl;
    }
    for (nc_chan_blk& chan : mod.channels)
        chan.traced_status = no_status_traced;
    mod.net.traced.drive_status.reset();
}

bool NetworkInit_InitVordanDefaultValues(nc_mod& mod)
{
    if (!read_trace_length(mod))
        return false;
    boot_par_list& list = mod.net.work.list;
    list.clear();
    add_stop_bit_times(mod, list);
    add_network_values(mod, list);
    for (const nc_chan_blk& chan : mod.channels) {
        if (!chan.enabled || chan.simulation == 0)
            continue;
        add_for_channel(list, simulation_command(chan).with_resends(0), chan.channel);
        if (needs_own_start(chan))
            add_for_channel(list, start_system_request(), chan.channel);
    }
    return list.transfer_acyclically(mod);
}

void BootCycPar_InitVordanDefaultValues_AllNcMod(nc_list& list)
{
    for (nc_mod& mod : good_drives{list})
        BootCycPar_InitVordanDefaultValues_NcMod_Init(mod);
    WaitForState_AllNcMod(list, BootCycPar_InitVordanDefaultValues_NcMod_Execute, 0);
}

} // namespace vrd7::man
