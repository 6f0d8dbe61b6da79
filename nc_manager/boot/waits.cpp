#include "nc_manager/boot/waits.h"

#include "nc_manager/boot/boot_state.h"
#include "nc_manager/boot/drives.h"
#include "nc_manager/channels/acyclic.h"
#include "nc_manager/channels/cyclic.h"
#include "nc_manager/tasks/drive_status.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

constexpr u32 poll_ms = 20;
constexpr u32 parameter_enable_poll_ms = 200;
constexpr u32 parameter_enable_ticks = 150 * ticks_per_second;
constexpr u32 synchronisation_seconds = 10;
constexpr u32 synchronisation_ticks = synchronisation_seconds * ticks_per_second;

// The bits of ParId::statusBits.
namespace general_bit {
constexpr u32 running = 0x01;
constexpr u32 starting = 0x10;
constexpr u32 parameters_disabled = 0x30;
} // namespace general_bit

bool WaitPlkCycCommEnable(nc_mod& mod)
{
    if (get_plState_and_write_change_into_net_trace(mod) == pl::stationState::cyclic)
        return false;
    if (!timed_out(mod, boot_timeout_ticks))
        return true;
    warn(mod, Error::cyclicEnableTimeout, boot_timeout_ticks / ticks_per_second);
    return false;
}

void trace_general_bits(nc_mod& mod, u32 bits)
{
    if (bits != mod.net.traced.status_bits)
        trace_drive_value(mod, ParId::statusBits, bits);
    mod.net.traced.status_bits = bits;
}

bool status_is_synchronous(nc_mod& mod)
{
    const u32 status = observe(mod.cyc[0].in.status);
    // In its normal cycle the NC task traces the status itself.
    if (status != mod.net.traced.drive_status && observe(mod.list->cyc_state) != manager_state::running)
        write_status4B_net_trace(mod, tag_of(mod.real_axis(0)), ParId::statusBits, status);
    mod.net.traced.drive_status = status;
    return (status & status_bit::synchronous) != 0;
}

void begin_synchronisation(nc_mod& mod)
{
    mod.net.work.seen_net_time = observe(mod.plk.net_time);
}

// The status counts only in a frame that is newer than the wait: an older one may be from before a restart.
bool await_synchronisation(nc_mod& mod)
{
    if (!mod.on_powerlink())
        return false;
    const bool new_frame = observe(mod.plk.net_time) != mod.net.work.seen_net_time;
    if (new_frame && status_is_synchronous(mod))
        return false;
    if (!timed_out(mod, synchronisation_ticks - 1))
        return true;
    warn(mod, Error::driveNotSynchronous, synchronisation_seconds);
    return false;
}

trip wait_on_for_boot_loader(nc_mod& mod)
{
    if (!timed_out(mod, synchronisation_ticks))
        return trip::waiting;
    fail(mod, Error::driveNotSynchronous, synchronisation_seconds);
    return trip::failed;
}

} // namespace

void await_cyclic_communication(nc_mod& mod)
{
    WaitForState_NcMod(mod, WaitPlkCycCommEnable, poll_ms);
}

void await_cyclic_communication_of_all(nc_list& list)
{
    WaitForState_AllNcMod(list, WaitPlkCycCommEnable, poll_ms);
}

bool WaitNcSysParEnable(nc_mod& mod, u32 start_tick)
{
    if (!mod.on_powerlink())
        return true;
    u32 bits = 0;
    do {
        if (!acyc_requ_wait_resp(boot_port(mod), par_read(ParId::statusBits).quietly(), mutableBytesOf(bits)))
            return false;
        trace_general_bits(mod, bits);
        if ((bits & general_bit::parameters_disabled) == 0)
            return true;
        sleep_ms(parameter_enable_poll_ms);
    } while (mod.list->ticks() - start_tick < parameter_enable_ticks);
    warn(mod, Error::parameterEnableTimeout, bits & general_bit::parameters_disabled);
    return true;
}

void WaitNcSysParEnableAllNcMod(nc_list& list)
{
    const u32 start_tick = list.ticks();
    for (nc_mod& mod : good_drives{list})
        WaitNcSysParEnable(mod, start_tick);
}

void WaitDriveSynchron(nc_mod& mod)
{
    begin_synchronisation(mod);
    WaitForState_NcMod(mod, await_synchronisation, poll_ms);
}

void WaitDriveSynchronAllNcMod(nc_list& list)
{
    for (nc_mod& mod : good_drives{list})
        begin_synchronisation(mod);
    WaitForState_AllNcMod(list, await_synchronisation, poll_ms);
}

trip BootCycPar_WaitDriveSynchron(nc_mod& mod)
{
    const drive_port port = boot_port(mod);
    bool& placed = mod.net.work.placed;
    if (!status_is_synchronous(mod)) {
        cyc_abandon(port);
        placed = false;
        return wait_on_for_boot_loader(mod);
    }

    const trip result = cyc_round_trip(port, par_read(ParId::statusBits).quietly(), placed);
    if (result == trip::failed && !cyc_drive_answered(port) && !timed_out(mod, synchronisation_ticks)) {
        mod.net_err = {};
        return trip::waiting;
    }
    if (result != trip::done)
        return result;

    const auto bits = cyc_answer_as<u32>(port);
    trace_general_bits(mod, bits);
    const bool ready = (bits & (general_bit::running | general_bit::starting)) == general_bit::running;
    return ready ? trip::done : wait_on_for_boot_loader(mod);
}

} // namespace vrd7::man
