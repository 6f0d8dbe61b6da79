#include "nc_manager/boot/monitor.h"

#include "nc_manager/boot/boot_state.h"
#include "nc_manager/boot/drives.h"
#include "nc_manager/boot/network_init.h"
#include "nc_manager/boot/phase.h"
#include "nc_manager/errors/error_records.h"
#include "nc_manager/nc_link/busy_commands.h"
#include "nc_manager/objects/critical_section.h"
#include "nc_manager/tasks/idle_message.h"
#include "shared/hand_over.h"

#include <cstdlib>

namespace vrd7::man {
namespace {

bool is_requested(const nc_mod& mod)
{
    return mod.net.monitor.request == init_request::running;
}

bool idle_task_is_asked(const nc_mod& mod)
{
    return observe(mod.net.monitor.idle) == idle_request::posted;
}

bool ask_idle_task(nc_mod& mod, idle_code code, u32 argument = 0)
{
    idle_request& idle = mod.net.monitor.idle;
    idle = idle_request::posted;
    if (post_idle_message(*mod.list, {code, &mod, idle_argument{argument}, {}}) == kx::ok)
        return true;
    idle = idle_request::none;
    return false;
}

void show_network_ok(nc_mod& mod, bool ok)
{
    mod.net.ok = ok;
    show_network_state(mod);
}

monitor_state poll_at_once(nc_mod& mod)
{
    mod.net.monitor.countdown = 0;
    return monitor_state::polling;
}

monitor_state poll_in_half_a_second(nc_mod& mod)
{
    mod.net.monitor.countdown = 5 * mod.timing.cycles_in_100ms;
    return monitor_state::polling;
}

// False once it has run down.
bool count_down(network_monitor& monitor)
{
    if (monitor.countdown == 0)
        return false;
    --monitor.countdown;
    return true;
}

monitor_state initialise_from(nc_mod& mod, init_step step)
{
    mod.net.monitor.start_step = step;
    return monitor_state::posting_init;
}

monitor_state end_commands(nc_mod& mod)
{
    network_monitor& monitor = mod.net.monitor;
    if (TestCommandNcMod(mod))
        return monitor_state::ending_commands;
    if (!is_requested(mod))
        return poll_in_half_a_second(mod);
    if (monitor.with_reset)
        return initialise_from(mod, init_step::read_boot_state);
    if (!monitor.was_initialised)
        return poll_at_once(mod);
    // The request counters have just begun anew. Until the drive has echoed that, an old response could pass for the
    // answer to the next command, which the drive would then never see.
    return count_down(monitor) ? monitor_state::ending_commands : initialise_from(mod, init_step::done);
}

monitor_state poll(nc_mod& mod)
{
    if (count_down(mod.net.monitor))
        return monitor_state::polling;
    // A requested initialisation must end, if only with the error of a drive that is not there.
    if (!allows_acyclic(mod))
        return is_requested(mod) ? initialise_from(mod, init_step::read_boot_state) : monitor_state::polling;
    mod.net.boot_state = boot_state::unknown;
    return ask_idle_task(mod, idle_code::read_boot_state) ? monitor_state::reading_boot_state : monitor_state::polling;
}

monitor_state await_boot_state(nc_mod& mod)
{
    if (idle_task_is_asked(mod))
        return monitor_state::reading_boot_state;
    if (mod.net.boot_state == boot_state::unknown)
        return is_requested(mod) ? initialise_from(mod, init_step::read_boot_state) : poll_in_half_a_second(mod);
    if (!mod.net.monitor.locked)
        show_network_ok(mod, true);
    mod.list->basis_init.drive_present = true;
    return monitor_state::choosing_step;
}

// What the drive has lost decides where its initialisation begins.
init_step step_to_resume(network_state& net)
{
    if (net.boot_state == boot_state::operating_system) {
        if (net.reached_step == init_step::done)
            return init_step::rejoin;
        return net.reached_step < init_step::cyclic_operation ? init_step::reset : net.reached_step;
    }
    const bool in_boot_loader = net.boot_state == boot_state::boot_loader;
    net.reached_step = in_boot_loader ? init_step::reset : init_step::read_boot_state;
    return in_boot_loader ? init_step::identify : init_step::read_boot_state;
}

monitor_state choose_step(nc_mod& mod)
{
    const init_step step = step_to_resume(mod.net);
    const bool automatic = !mod.network_init.automatic_init_off && !mod.net.unusable_firmware;
    if (automatic || is_requested(mod) || step == init_step::rejoin)
        return initialise_from(mod, step);
    return monitor_state::awaiting_absence;
}

monitor_state post_init(nc_mod& mod)
{
    const network_monitor& monitor = mod.net.monitor;
    if (monitor.locked && !is_requested(mod))
        return monitor_state::posting_init;
    if (!ask_idle_task(mod, idle_code::network_init, raw(monitor.start_step)))
        return monitor_state::posting_init;
    if (monitor.start_step < init_step::done)
        NetworkInit_ResetUserStatusNcMod(mod);
    set_net_phase(mod, net_phase::started);
    return monitor_state::initialising;
}

// After a success the monitor rests in this state, and goes on from it when the drive is lost.
monitor_state await_init(const nc_mod& mod)
{
    return idle_task_is_asked(mod) ? monitor_state::initialising : monitor_state::ending_commands;
}

monitor_state await_absence(nc_mod& mod)
{
    if (allows_acyclic(mod) || mod.network_init.sw_node_select)
        return monitor_state::awaiting_absence;
    show_network_ok(mod, false);
    return poll_at_once(mod);
}

monitor_state park(nc_mod& mod)
{
    if (!let_stops_through(mod))
        return monitor_state::parking;
    set_net_phase(mod, net_phase::started);
    return monitor_state::parking_commands;
}

monitor_state next_state(nc_mod& mod)
{
    switch (mod.net.monitor.state) {
    case monitor_state::ending_commands: return end_commands(mod);
    case monitor_state::polling: return poll(mod);
    case monitor_state::reading_boot_state: return await_boot_state(mod);
    case monitor_state::choosing_step: return choose_step(mod);
    case monitor_state::posting_init: return post_init(mod);
    case monitor_state::initialising: return await_init(mod);
    case monitor_state::awaiting_absence: return await_absence(mod);
    case monitor_state::parking: return park(mod);
    case monitor_state::parking_commands:
        return TestCommandNcMod(mod) ? monitor_state::parking_commands : monitor_state::parked;
    case monitor_state::parked: break;
    }
    return monitor_state::parked;
}

void TcNetInitFunction(nc_mod& mod)
{
    network_monitor& monitor = mod.net.monitor;
    // An answer that is still to come would be taken for that of the next message.
    if (monitor.request == init_request::made && !idle_task_is_asked(mod)) {
        if (!let_stops_through(mod))
            return;
        monitor.request = init_request::running;
        monitor.state = monitor_state::ending_commands;
        monitor.countdown = mod.plk.cyc_timeout;
        set_net_phase(mod, net_phase::started);
    }
    monitor.state = next_state(mod);
}

// Polling goes back and forth between two states that lie close together, and would flood the trace.
void trace_state(nc_mod& mod)
{
    network_monitor& monitor = mod.net.monitor;
    if (monitor.traced_state && std::abs(raw(monitor.state) - raw(*monitor.traced_state)) <= 10)
        return;
    monitor.traced_state = monitor.state;
    trace_drive_value(mod, TraceEvent::networkMonitorState, raw(monitor.state));
}

} // namespace

void TK_begin_net_init(nc_mod& mod)
{
    if (mod.has_init_error())
        return;
    const critical_section guard{mod.list->cs_glvar};
    TcNetInitFunction(mod);
    trace_state(mod);
}

void serve_boot_state_request(nc_mod& mod)
{
    err_rec ignored{};
    ReadBootState_OneTime(mod, ignored);
    publish(mod.net.monitor.idle, idle_request::answered);
}

void serve_network_init_request(nc_mod& mod, init_step start)
{
    if (!NetworkInit(mod, start)) {
        write_and_clear_mod_err_rec(mod.real_axis(0));
        set_net_phase(mod, net_phase::none);
    }
    publish(mod.net.monitor.idle, idle_request::answered);
}

void restart_monitor(nc_mod& mod)
{
    mod.net.monitor.state = monitor_state::ending_commands;
    mod.net.monitor.idle = idle_request::none;
}

} // namespace vrd7::man
