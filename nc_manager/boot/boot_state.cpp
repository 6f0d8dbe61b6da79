// Reading the boot state. Changing it is in boot_state_change.cpp.
#include "nc_manager/boot/boot_state.h"

#include "nc_manager/boot/drives.h"
#include "nc_manager/channels/acyclic.h"

namespace vrd7::man {
namespace {

constexpr u32 pause_ticks = 3 * ticks_per_second;
constexpr u32 one_drive_poll_ms = 50;
constexpr u32 all_drives_poll_ms = 200;

enum class read_progress { go_on, wait, ended };

bool missing_in_configuration(const nc_mod& mod, pl::State station)
{
    // An older library has the same answer for a station that is merely absent.
    return station == pl::stationState::notConfigured && mod.plk.fn->plGetNodeInfo != nullptr;
}

read_progress go_to(nc_mod& mod, boot_read_step step)
{
    mod.net.work.read_step = step;
    return read_progress::go_on;
}

read_progress give_up(nc_mod& mod, Error number, u32 info = 0)
{
    fail(mod, number, info);
    return read_progress::ended;
}

read_progress pause_after_error(nc_mod& mod)
{
    if (timed_out(mod, boot_timeout_ticks))
        return read_progress::ended;
    mod.net_err = {};
    mod.net.work.paused_at = mod.list->ticks();
    mod.net.work.read_step = boot_read_step::pause;
    return read_progress::wait;
}

read_progress await_station(nc_mod& mod)
{
    const pl::State station = get_plState_and_write_change_into_net_trace(mod);
    if (pl::allowsAcyclic(station))
        return go_to(mod, boot_read_step::send);
    if (missing_in_configuration(mod, station))
        return give_up(mod, Error::plkNodeNotConfigured);
    if (pl::isRestarting(station))
        start_timeout(mod);
    if (timed_out(mod, boot_timeout_ticks))
        return give_up(mod, Error::acyclicEnableTimeout, boot_timeout_ticks / ticks_per_second);
    return read_progress::wait;
}

void read_station_value(nc_mod& mod)
{
    u32 value = 0;
    if (mod.plk.fn->action(mod.plk.ident, pl::Action::getStationValue, value) != pl::result::ok)
        value = 0;
    if (value != mod.net.station_value)
        trace_drive_value(mod, TraceEvent::stationInfo, value);
    mod.net.station_value = value;
}

read_progress send(nc_mod& mod)
{
    if (mod.on_powerlink())
        read_station_value(mod);
    acyc_discard_response(mod);
    if (!acyc_requ(boot_port(mod), par_read(ParId::bootState)))
        return pause_after_error(mod);
    mod.net.work.read_step = boot_read_step::await_answer;
    return read_progress::wait;
}

read_progress await_answer(nc_mod& mod)
{
    boot_state answer{};
    const trip result = acyc_resp(boot_port(mod), mutableBytesOf(answer));
    if (result == trip::waiting)
        return read_progress::wait;
    if (result == trip::failed)
        return pause_after_error(mod);
    // An answer from just before a restart says nothing of the state after it.
    if (!allows_acyclic(mod))
        return go_to(mod, boot_read_step::await_station);
    mod.net.boot_state = answer;
    return read_progress::ended;
}

read_progress pause(nc_mod& mod)
{
    const std::optional<pl::State> before = mod.net.traced.station_state;
    const bool station_changed = get_plState_and_write_change_into_net_trace(mod) != before;
    if (station_changed || mod.list->ticks() - mod.net.work.paused_at >= pause_ticks)
        return go_to(mod, boot_read_step::await_station);
    return read_progress::wait;
}

read_progress read_step(nc_mod& mod)
{
    switch (mod.net.work.read_step) {
    case boot_read_step::await_station: return await_station(mod);
    case boot_read_step::send: return send(mod);
    case boot_read_step::await_answer: return await_answer(mod);
    case boot_read_step::pause: return pause(mod);
    case boot_read_step::none: break;
    }
    return read_progress::ended;
}

void begin_read(nc_mod& mod)
{
    mod.net.traced.station_state.reset();
    mod.net.boot_state = boot_state::unknown;
    mod.net.reached_step = init_step::read_boot_state;
    mod.net.work.read_step = boot_read_step::await_station;
}

bool ReadBootStateNcMod(nc_mod& mod)
{
    read_progress progress = read_progress::go_on;
    while (progress == read_progress::go_on)
        progress = read_step(mod);
    if (progress == read_progress::wait)
        return true;
    mod.net.work.read_step = boot_read_step::none;
    mod.net.work.read_failed = mod.has_net_error();
    return false;
}

bool announce_node_number(nc_mod& mod)
{
    const network_init_par& par = mod.network_init;
    const u8 selection[] = {mod.node_nr, raw(par.select_input), par.select_level, 0};
    return acyc_broadcast(boot_port(mod), par_write(ParId::selectNodeNumber, selection));
}

bool select_and_read(nc_mod& mod)
{
    mod.net_err = {};
    if (announce_node_number(mod)) {
        sleep_ms(20);
        if (ReadBootState_OneTime(mod, mod.net_err))
            return false;
    }
    return !timed_out(mod, boot_timeout_ticks);
}

} // namespace

pl::State get_plState_and_write_change_into_net_trace(nc_mod& mod)
{
    const pl::State station = mod.on_powerlink() ? mod.plk.fn->plState(mod.plk.ident) : pl::stationState::cyclic;
    if (station != mod.net.traced.station_state)
        trace_drive_value(mod, TraceEvent::stationState, station);
    mod.net.traced.station_state = station;
    return station;
}

bool allows_acyclic(nc_mod& mod)
{
    return pl::allowsAcyclic(get_plState_and_write_change_into_net_trace(mod));
}

bool ReadBootState_OneTime(nc_mod& mod, err_rec& err)
{
    if (err.number != Error::none || mod.has_init_error())
        return false;
    return acyc_requ_wait_resp({mod, err}, par_read(ParId::bootState).with_resends(0),
                               mutableBytesOf(mod.net.boot_state));
}

bool ReadBootState_WithLoop(nc_mod& mod)
{
    begin_read(mod);
    WaitForState_NcMod(mod, ReadBootStateNcMod, one_drive_poll_ms);
    return !mod.has_net_error();
}

bool SelectSwNodeNr(nc_mod& mod)
{
    WaitForState_NcMod(mod, select_and_read, 500);
    return !mod.has_net_error();
}

bool ReadBootStateStepFunction(nc_mod& mod)
{
    if (missing_in_configuration(mod, get_plState_and_write_change_into_net_trace(mod)))
        return fail(mod, Error::plkNodeNotConfigured);
    if (!mod.network_init.sw_node_select)
        return ReadBootState_WithLoop(mod);
    if (ReadBootState_OneTime(mod, mod.net_err))
        return true;
    return mod.net_err.number == Error::acyclicReadTimeout && SelectSwNodeNr(mod);
}

void ReadBootStateAllNcMod(nc_list& list, which_drives which)
{
    sleep_ms(all_drives_poll_ms);
    for (nc_mod& mod : good_drives{list}) {
        mod.net.work.read_step = boot_read_step::none;
        if (which == which_drives::all || mod.net.work.commanded == (which == which_drives::commanded))
            begin_read(mod);
    }
    WaitForState_AllNcMod(list, ReadBootStateNcMod, all_drives_poll_ms);
}

bool check_boot_state(nc_mod& mod, boot_state expected)
{
    if (mod.net.boot_state == expected)
        return true;
    const bool after_reset = expected == boot_state::boot_loader;
    return fail(mod, after_reset ? Error::wrongBootStateAfterReset : Error::wrongBootStateAfterStart,
                raw(mod.net.boot_state));
}

void TestBootStateAllNcMod(nc_list& list, boot_state expected)
{
    for (nc_mod& mod : good_drives{list})
        check_boot_state(mod, expected);
}

bool TestVordanResetAfterNcSysDL_NcMod(nc_mod& mod)
{
    if (mod.list->cfg.header->restart_after_download != 0 || !is_good(mod) ||
        mod.net.boot_state != boot_state::boot_loader)
        return true;
    u8 status = 0;
    if (!acyc_read(boot_port(mod), ParId::burnStatus, status))
        return false;
    return status != burn_finished || fail(mod, Error::manualRestartNeeded);
}

void TestVordanResetAfterNcSysDL_AllNcMod(nc_list& list)
{
    for (nc_mod& mod : good_drives{list})
        if (mod.on_powerlink())
            TestVordanResetAfterNcSysDL_NcMod(mod);
}

bool abort_drv_block_access(nc_mod& mod)
{
    return acyc_write(boot_port(mod), ParId::abortBlockWrite) && acyc_write(boot_port(mod), ParId::abortBlockRead);
}

} // namespace vrd7::man
