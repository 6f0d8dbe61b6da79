/*
 * Prepares each drive as a POWERLINK station: fetches its ident, opens its acyclic channels and
 * derives its timeouts from the cycle times. The first two steps go through all modules of the
 * list, record a failure in the module itself and pass over modules that already have one. The
 * third works on a single module, reports through `err`, and needs the ident from the first step
 * to ask for the station flags. Modules on one interface share its broadcast channels, which the
 * first module to get that far opens for all.
 */
#include "nc_manager/powerlink/interface.h"
#include "nc_manager/powerlink/names.h"
#include "nc_manager/powerlink/net_cyc_setup.h"
#include "nc_manager/startup/logbook.h"

namespace vrd7::man {
namespace {

// A response is awaited for so many of the station's cycles, and for some NC cycles more.
constexpr u32 response_frames = 10;
// Fewer frames, because each of them already spans `mux_prescale` network cycles.
constexpr u32 multiplexed_response_frames = 5;
constexpr u32 response_margin_cycles = 5;

// The interface is null on a ZWI or simulated one, so this test must come before the code that
// dereferences it. The error tests make a module that failed in one step drop out of the next.
bool is_sound_station(const nc_mod& mod)
{
    return mod.plk.interface != nullptr && !mod.has_init_error() && !mod.has_net_error();
}

void give_up(nc_mod& mod, const err_rec& err)
{
    mod.init_err = err;
    mod.net_err = err;
}

bool open_or_give_up(nc_mod& mod, const plk_name& name, u16 mode, pl::Handle& handle)
{
    const pl::Result result = mod.plk.fn->plAcycOpen(name.c_str(), mode, &handle);
    if (result == pl::result::ok)
        return true;
    // A handle of 0 means "not open" to `share_broadcast_channels` and `nc_net_AcycOpenAllNcMod`,
    // whatever the failed call left in it.
    handle = 0;
    log_failed_call(name, result, "plAcycOpen Error (see info)");
    give_up(mod, {ParId::none, Error::plkAcyclicOpenFailed, result});
    return false;
}

// For example, "PL2/5/" and the service number for node 5 on bus 2.
plk_name channel_name(const nc_mod& mod, u8 node, u8 service)
{
    return plk_name{"PL%u/%u/%u", mod.plk.bus_nr, node, service};
}

bool speaks_version_1(const nc_mod& mod)
{
    return mod.plk.interface->protocol_version == 1;
}

void open_broadcast_channels(nc_mod& mod)
{
    using namespace pl::acyclic;
    PlkIfInfo& interface = *mod.plk.interface;
    const bool version_1 = speaks_version_1(mod);

    pl::Handle request = 0;
    if (mod.plk.fn->plAcycOpen(channel_name(mod, broadcastNode, requestService).c_str(),
                               version_1 ? broadcastModeV1 : broadcastModeV2, &request) != pl::result::ok) {
        // A library that refuses the request channel is no error of the module. The flag spares
        // the other modules of the interface the same attempt and log entry.
        interface.no_acyc_broadcast = true;
        log_library_gap("AcycBroadcast", "Powerlink Library Info:", interface.bus_nr);
        return;
    }
    mod.acyc.broadcast_request = request;
    // Set before the response channel is opened, so that a failure there is shared as well: later
    // modules find an owner without a response handle and take over its error instead of trying
    // again.
    interface.broadcast_owner = &mod;
    open_or_give_up(mod,
                    channel_name(mod, version_1 ? broadcastNode : broadcastResponseNodeV2, broadcastResponseService),
                    broadcastResponseMode, mod.acyc.broadcast_response);
}

// The modules of an interface share the broadcast channels, and the failure to open them.
void share_broadcast_channels(nc_mod& mod, const nc_mod& owner)
{
    mod.acyc.broadcast_request = owner.acyc.broadcast_request;
    mod.acyc.broadcast_response = owner.acyc.broadcast_response;
    if (owner.acyc.broadcast_response == 0)
        give_up(mod, owner.init_err);
}

void open_acyclic_channels(nc_mod& mod)
{
    using namespace pl::acyclic;
    // A module whose own channel fails returns before it can become the broadcast owner, which
    // leaves that role to the next one.
    if (!open_or_give_up(mod, channel_name(mod, mod.node_nr, requestService),
                         speaks_version_1(mod) ? stationModeV1 : stationModeV2, mod.acyc.own))
        return;
    const PlkIfInfo& interface = *mod.plk.interface;
    if (interface.broadcast_owner != nullptr)
        share_broadcast_channels(mod, *interface.broadcast_owner);
    else if (!interface.no_acyc_broadcast)
        open_broadcast_channels(mod);
}

bool read_station_flags(nc_mod& mod, err_rec& err)
{
    plk_station& station = mod.plk;
    if (mod.net.phase > net_phase::starting_system)
        station.service_over_cyclic = true;

    u32 flags = 0;
    const pl::Result result = station.fn->action(station.ident, pl::Action::getStationFlags, flags);
    if (result == pl::result::notImplemented) {
        // Without the function the station counts as not multiplexed, so its `prescale()` is 1 and
        // start-up goes on.
        flags = 0;
        log_library_gap("Multiplexed", "Powerlink Library Info (Node):", mod.node_nr);
    } else if (result != pl::result::ok) {
        log_error(mod.node_nr, "NodeNr (see info)");
        log_error(result, "plAction(GET_STATIONFLAG) (see info)");
        err = {ParId::none, Error::plkStationFlagFailed, result};
        return false;
    }
    station.multiplexed = (flags & pl::stationMultiplexed) != 0;
    return true;
}

} // namespace

void nc_net_GetPlActionIdentAllNcMod(nc_list& list)
{
    for (nc_mod& mod : list.modules()) {
        if (!is_sound_station(mod))
            continue;
        const plk_name name{"PL%u/%u", mod.plk.bus_nr, mod.node_nr};
        pl::IdentQuery query{.name = name.c_str()};
        if (const pl::Result result = list.plk_fn.action(pl::noIdent, pl::Action::getIdent, query)) {
            log_failed_call(name, result, "plAction(GET_IDENT) (see info)");
            give_up(mod, {ParId::none, Error::plkIdentFailed, result});
        } else {
            mod.plk.ident = query.ident;
        }
    }
}

void nc_net_AcycOpenAllNcMod(nc_list& list)
{
    // The test for a handle of 0 keeps a repeated call from opening the channels a second time.
    for (nc_mod& mod : list.modules())
        if (is_sound_station(mod) && mod.acyc.own == 0)
            open_acyclic_channels(mod);
}

bool nc_net_properties_NcMod(nc_mod& mod, err_rec& err)
{
    plk_station& station = mod.plk;
    if (!station.interface->no_multiplexing && !read_station_flags(mod, err))
        return false;

    // `prescale()` depends on `multiplexed`, so the station flags must have been read by now.
    const u32 station_cycle_us = station.interface->cycle_us * station.prescale();
    const u32 nc_cycle_us = mod.list->timing.cycle_us;
    const u32 frames = station.multiplexed ? multiplexed_response_frames : response_frames;
    // The division rounds down and the 1 makes up for the remainder. With a station cycle of 2000
    // us and an NC cycle of 1600 us, 4000 / 1600 gives 2, plus 1 is 3 NC cycles, or 4800 us. The
    // timeout below, not multiplexed, becomes 20000 / 1600 = 12, plus 1 and a margin of 5, hence
    // 18.
    station.two_cycle_delay = static_cast<u16>(2 * station_cycle_us / nc_cycle_us + 1);
    station.cyc_timeout = static_cast<u16>(frames * station_cycle_us / nc_cycle_us + 1 + response_margin_cycles);
    // Adds the station's cycle, in whole ticks rounded down, to the timeout already there, so each
    // run for a module lengthens it.
    mod.acyc.timeout += station_cycle_us / kx::tickMicroseconds;
    fit_net_cyc_to_station(mod, station_cycle_us);
    return true;
}

} // namespace vrd7::man
