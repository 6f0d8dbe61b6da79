/*
 * Chooses the task that serves NetCyc on an interface and derives each station's pace from it, in
 * two stages. The first takes the task from the interface's output task class or, if that is 0,
 * from the manager's own timing, and marks the interface's modules active if the cycles fit. The
 * second needs the station's cycle and the net_cyc_us left by the first; it turns NetCyc off again
 * if the two do not fit, and otherwise works out time-out and prescale.
 */
#include "nc_manager/powerlink/net_cyc_setup.h"

#include "nc_manager/errors/error_records.h"
#include "nc_manager/powerlink/names.h"
#include "nc_manager/startup/logbook.h"

#include <optional>

namespace vrd7::man {
namespace {

struct handler {
    i8 task_class;
    u32 cycle_us;
};

std::optional<handler> output_cycle_handler(nc_list& list, const PlkIfInfo& interface, err_rec& err)
{
    const plk_name device = device_name(list, interface.if_idx);
    const i8 task_class = interface.output_tc;
    // The number may equal the manager's or be lower: with the manager in Cyclic #1, a 2 is
    // refused and the 1 goes into the error.
    if (task_class > list.nc_tc) {
        log_error(0, "%s: Output cycle task class (Cyclic #%d) > NC manager task class (Cyclic #%d)", device.c_str(),
                  task_class, list.nc_tc);
        err = {ParId::none, Error::outputTriggerTaskClassInvalid, list.nc_tc};
        return std::nullopt;
    }

    u32 cycle_us = 0;
    if (const kx::Status status = GetTaskclassCycleTime(static_cast<u32>(task_class), &cycle_us); status != kx::ok) {
        log_error(status, "%s: GetTaskclassCycleTime() for output cycle task class (Cyclic #%d): Error=%d",
                  device.c_str(), task_class, static_cast<int>(status));
        err = {ParId::none, Error::cycleTimeUnreadable, status};
        return std::nullopt;
    }
    return handler{task_class, cycle_us};
}

handler default_handler(const nc_list& list, const PlkIfInfo& interface)
{
    // The manager's task serves only if its cycle equals the network's, with no tolerance, and the
    // response factor is not 1. Otherwise the microsecond handler takes over with its own tick.
    const bool nc_task_keeps_pace = list.timing.cycle_us == interface.cycle_us && list.timing.tolerance_us == 0 &&
                                    list.man_flags.resp_timeout_factor() != 1;
    if (nc_task_keeps_pace)
        return {static_cast<i8>(list.nc_tc), list.timing.cycle_us};
    return {microsecond_io_handler, list.sios_tick_us};
}

void log_handler(nc_list& list, const PlkIfInfo& interface, i8 task_class)
{
    const plk_name device = device_name(list, interface.if_idx);
    // The microsecond handler is sorted out first, as it must not reach slot_of() as a task class.
    const char* task = task_class == microsecond_io_handler ? microsecond_io_task_name
                       : task_class == static_cast<i8>(list.nc_tc)
                           ? list.cyclic_task.name
                           : list.slot_of(static_cast<unsigned>(task_class)).task.name;
    if (interface.output_tc == 0)
        log_information(0, "%s: NetCyc handled by '%s'", device.c_str(), task);
    else
        log_information(0, "%s: NetCyc handled by '%s' (output cycle task class: 'Cyclic #%d')", device.c_str(), task,
                        interface.output_tc);
}

u32 cycles_in(u32 duration_us, u32 cycle_us)
{
    // Rounds down but never below 1: 2000 us hold 5 cycles of 400 us, 1000 us hold 2, and 300 us
    // still count as 1.
    return duration_us > cycle_us ? duration_us / cycle_us : 1;
}

} // namespace

bool nc_net_if_init_nc_net_cyc(nc_list& list, PlkIfInfo& interface, err_rec& err)
{
    if ((list.sios_mode & sios_parameter_channels) == 0)
        return true;
    const std::optional<handler> chosen =
        interface.output_tc != 0 ? output_cycle_handler(list, interface, err) : default_handler(list, interface);
    if (!chosen)
        return false;
    log_handler(list, interface, chosen->task_class);

    const bool fits = have_integral_ratio(interface.cycle_us, chosen->cycle_us);
    if (fits) {
        // Stored only when it fits, just as the modules below become active only then.
        interface.net_cyc_us = chosen->cycle_us;
    } else {
        const plk_name device = device_name(list, interface.if_idx);
        log_error(0, "%s: No integral ratio between PlkCycle=%u and NetCycCycle=%u", device.c_str(), interface.cycle_us,
                  chosen->cycle_us);
        log_error(0, "%s: NetCyc is disabled for this network interface", device.c_str());
    }

    for (nc_mod& mod : list.modules()) {
        if (mod.plk.interface != &interface)
            continue;
        if (fits)
            mod.plk.net_cyc = {.active = true, .task_class = chosen->task_class};
        else
            write_err_rec_all(mod, {ParId::none, Error::netCycRatioNotIntegral, chosen->cycle_us});
    }
    return true;
}

void fit_net_cyc_to_station(nc_mod& mod, u32 station_cycle_us)
{
    plk_station& station = mod.plk;
    // An active module has its interface pointer and net_cyc_us set, so this test has to come
    // before either is used.
    if (!station.net_cyc.active)
        return;
    const PlkIfInfo& interface = *station.interface;
    if (!have_integral_ratio(station_cycle_us, interface.net_cyc_us)) {
        const plk_name name = station_name(mod);
        write_err_rec_all(mod, {ParId::none, Error::netCycMuxRatioNotIntegral, interface.net_cyc_us});
        log_error(0, "%s: No integral ratio between PlkMuxCycle=%u (%u*%u) and NetCycCycle=%u", name.c_str(),
                  station_cycle_us, interface.cycle_us, interface.mux_prescale, interface.net_cyc_us);
        log_error(0, "%s: NetCyc is disabled for this module", name.c_str());
        station.net_cyc = {};
        return;
    }

    // Each request has to stand for this many of the station's frames.
    const u32 frames = mod.list->man_flags.resp_timeout_factor();
    const bool slow_enough = interface.net_cyc_us >= frames * station_cycle_us;
    // Scales the time-out from manager cycles to handler cycles: 10 with a manager cycle of 2000
    // us and a handler cycle of 400 us becomes 50.
    station.net_cyc.timeout =
        static_cast<u16>(station.cyc_timeout * cycles_in(mod.list->timing.cycle_us, interface.net_cyc_us));
    // With factor 3, a station cycle of 800 us and a handler cycle of 400 us, 400 is less than
    // 2400, so the prescale is 3 * 2 = 6, and 6 handler cycles span the 3 frames. A handler cycle
    // of 2400 us or more gives 1.
    station.net_cyc.prescale =
        static_cast<u16>(slow_enough ? 1 : frames * cycles_in(station_cycle_us, interface.net_cyc_us));
}

} // namespace vrd7::man
