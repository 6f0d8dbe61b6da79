#include "nc_manager/boot/phase.h"

#include "nc_manager/boot/drives.h"
#include "nc_manager/channels/cyclic.h"
#include "nc_manager/commands/par_groups.h"
#include "nc_manager/commands/queue.h"
#include "nc_manager/objects/critical_section.h"
#include "nc_manager/objects/user_records.h"
#include "shared/hand_over.h"
#include "shared/net_global.h"

namespace vrd7::man {
namespace {

void set_operational(nc_obj& object, bool operational)
{
    object.used = operational;
    if (operational)
        object.in_use &= static_cast<u8>(~nc_obj::not_operational);
    else
        object.in_use |= nc_obj::not_operational;
}

void end_initialisation(nc_mod& mod, net_phase outcome)
{
    mod.net.last_final_phase = outcome;
    mod.net.monitor.locked = false;
    mod.net.monitor.request = init_request::none;
}

void become_initialised(nc_mod& mod)
{
    end_initialisation(mod, net_phase::initialised);
    mod.net.reached_step = init_step::done;
    mod.net.ok = true;
    mod.plk.service_over_cyclic = true;
    for (nc_obj& object : mod.objects())
        if (object.chan().enabled)
            set_operational(object, true);
}

void begin_initialisation(nc_mod& mod)
{
    mod.net.last_final_phase = net_phase::started;
    mod.net.monitor.locked = true;
    mod.net.ok = false;
    mod.plk.service_over_cyclic = false;
    for (nc_obj& object : mod.objects())
        set_operational(object, false);
    ResetCommandNcMod(mod);
    reset_parameter_channels(mod);
}

void become_uninitialised(nc_mod& mod)
{
    end_initialisation(mod, net_phase::none);
    mod.net.monitor.traced_state.reset();
    mod.net.traced.station_state.reset();
    // Such a drive cannot answer before it is initialised, so the user is not to wait for that.
    mod.net.ok = mod.network_init.sw_node_select && !mod.has_init_error();
    for (nc_obj& object : mod.objects())
        if ((object.obj_flags & nc_obj::takenByNcTest) == 0)
            set_operational(object, false);
}

template <typename Network>
void show_phase(Network& shown, const network_state& net)
{
    shown.phase = raw(net.phase);
    publish(shown.init, net.init);
}

void show_channel(nc_mod& mod, unsigned channel)
{
    const network_state& net = mod.net;
    AxisNetwork& real = mod.real_axis(channel).axis().network;
    real.ok = net.ok;
    real.init_flags = network_init_flags(mod.network_init);
    real.reached_step = net.init ? u16{mod.plk.net_cyc.active} : raw(net.reached_step);
    show_phase(real, net);
    show_phase(mod.virtual_axis(channel).axis().network, net);
    show_phase(mod.channel_object(channel).channel_record().network, net);
}

void show_no_channel(nc_mod& mod, unsigned channel)
{
    mod.real_axis(channel).axis().network = {};
    mod.virtual_axis(channel).axis().network = {};
    mod.channel_object(channel).channel_record().network = {};
}

} // namespace

void set_net_phase(nc_mod& mod, net_phase phase)
{
    const critical_section guard{mod.list->cs_glvar};
    if (phase != mod.net.phase)
        trace_drive_value(mod, TraceEvent::networkPhase, raw(phase));

    if (phase == net_phase::initialised)
        become_initialised(mod);
    else if (phase == net_phase::started)
        begin_initialisation(mod);
    else if (phase == net_phase::none)
        become_uninitialised(mod);

    mod.net.phase = phase;
    mod.net.init = phase == net_phase::initialised;
    mod.cyc_enabled = mod.net.init;
    mod.hardware_info_valid = mod.net.init;
    show_network_state(mod);
}

bool let_stops_through(nc_mod& mod)
{
    for (nc_obj& axis : mod.axes())
        set_operational(axis, false);
    for (unsigned channel = 0; channel < mod.net.channel_count; ++channel) {
        if (mod.channels[channel].enabled && hprio_command_waits(mod.real_axis(channel)))
            return false;
    }
    return true;
}

void show_network_state(nc_mod& mod)
{
    for (const nc_chan_blk& chan : mod.channels) {
        if (chan.enabled)
            show_channel(mod, chan.channel);
        else
            show_no_channel(mod, chan.channel);
    }
}

void set_manager_phase(nc_list& list, net_phase phase)
{
    list.net_global().network.phase = raw(phase);
}

void SetAxObjectUserStatus_NETPHASE_INIT_STARTED(nc_mod& mod)
{
    mod.net.phase = net_phase::started;
    mod.net.init = false;
    mod.net.ok = false;
    trace_drive_value(mod, TraceEvent::networkPhase, raw(mod.net.phase));
    show_network_state(mod);
}

void show_system_restart(nc_mod& mod)
{
    for (nc_obj& axis : mod.axes())
        axis.axis().network.restart = axis.chan().enabled;
}

void NetworkInit_ResetUserStatusNcMod(nc_mod& mod)
{
    for (nc_obj& axis : mod.axes())
        DeleteInitStatusAxObj(axis);
    // No bit of the drive's status takes these back on a virtual axis.
    for (nc_obj& axis : mod.virtual_axes()) {
        axis.axis().simulation.on = 0;
        axis.axis().controller.on = 0;
    }
}

void enter_ncsys_version_into_ncobj(nc_mod& mod)
{
    for (nc_obj& object : mod.objects())
        object.user_header().drive_version = mod.hardware.operating_system.version;
}

} // namespace vrd7::man
