// Resetting drives and starting their operating system.
#include "nc_manager/boot/boot_state.h"
#include "nc_manager/boot/drives.h"
#include "nc_manager/boot/phase.h"
#include "nc_manager/channels/acyclic.h"

namespace vrd7::man {
namespace {

constexpr u32 station_poll_ms = 50;
constexpr u32 retry_ms = 500;

bool starts_system(boot_state_change change)
{
    return change.target == boot_state::operating_system;
}

bool is_needed(const nc_mod& mod, boot_state_change change)
{
    if (change.skip_if_reached && mod.net.boot_state == change.target)
        return false;
    return !change.for_download || mod.net.needs_download;
}

// From protocol version 2 on, a drive may restart before its answer is out.
bool may_not_answer(const nc_mod& mod)
{
    return mod.plk.interface != nullptr && mod.plk.interface->protocol_version >= 2;
}

// The mode can be set only while the boot loader runs.
bool drive_cycle_time_mode_ok(nc_mod& mod)
{
    const u8 mode = mod.cycle_time_mode;
    if (mode == 0)
        return true;
    if (mod.hardware.type != hardware_type::three_channels)
        return fail(mod, Error::cycleTimeChangeNotAllowed);
    return acyc_write(boot_port(mod), ParId::cycleTimeMode, mode);
}

bool prepare(nc_mod& mod, boot_state_change change)
{
    return !starts_system(change) || drive_cycle_time_mode_ok(mod);
}

bool send_command(nc_mod& mod, boot_state_change change)
{
    const par_request command = starts_system(change) ? start_system_request() : par_write(ParId::softwareReset);
    return acyc_requ_wait_resp(boot_port(mod), command.with_resends(0));
}

// After a failed command: true, and without the error, where it may have arrived all the same.
bool forgive_failure(nc_mod& mod)
{
    if (may_not_answer(mod))
        mod.net_err = {};
    return !mod.has_net_error();
}

void show_phase_of(nc_mod& mod, boot_state_change change)
{
    if (!change.for_download)
        set_net_phase(mod, starts_system(change) ? net_phase::starting_system : net_phase::resetting);
}

// Commands drives one after the other. Where they are wired in a line, one that restarts cuts off those behind it, so
// the failure of a command is first put down to the drive that was commanded before.
class line_of_drives {
public:
    explicit line_of_drives(boot_state_change change) : change_{change} {}

    void command(nc_mod& mod)
    {
        if (!prepare(mod, change_))
            return;
        sleep_ms(10);
        if (!deliver(mod))
            return;
        show_phase_of(mod, change_);
        if (starts_system(change_))
            show_system_restart(mod);
    }

private:
    bool deliver(nc_mod& mod)
    {
        if (send_command(mod, change_))
            return note_restart(mod);
        if (restarting_ != nullptr && mod.on_powerlink() && restarting_->if_idx == mod.if_idx)
            return deliver_after_restart(mod);
        return forgive_failure(mod);
    }

    bool deliver_after_restart(nc_mod& mod)
    {
        mod.net_err = {};
        sleep_ms(retry_ms);
        await_answer(*restarting_);
        if (change_.skip_if_reached && may_not_answer(mod)) {
            await_answer(mod);
            if (mod.net.boot_state == change_.target)
                return true;
        }
        while (!allows_acyclic(mod) && !expired())
            sleep_ms(station_poll_ms);
        if (!send_command(mod, change_))
            return forgive_failure(mod);
        warn_of_delay(mod);
        return note_restart(mod);
    }

    // The drives are commanded by falling node number, which costs no time only where the numbers rise along the line.
    void warn_of_delay(nc_mod& mod) const
    {
        if (!may_not_answer(mod) && mod.node_nr < restarting_->node_nr && !change_.for_download &&
            mod.network_init.report_boot_order != 0)
            warn(mod, starts_system(change_) ? Error::delayBeforeSystemStart : Error::delayBeforeReset);
    }

    bool note_restart(nc_mod& mod)
    {
        if (mod.on_powerlink()) {
            restarting_ = &mod;
            start_timeout(mod);
        }
        return true;
    }

    void await_answer(nc_mod& mod) const
    {
        while (!expired()) {
            err_rec ignored{};
            if (!allows_acyclic(mod))
                sleep_ms(station_poll_ms);
            else if (ReadBootState_OneTime(mod, ignored))
                return;
            else
                sleep_ms(retry_ms);
        }
    }

    bool expired() const { return timed_out(*restarting_, boot_timeout_ticks); }

    boot_state_change change_;
    nc_mod* restarting_ = nullptr; // the last drive that took the command
};

void mark_for_reset(nc_mod& mod)
{
    if (mod.man_flags.has(man_flag::reset_boot_loader) && mod.net.boot_state == boot_state::boot_loader)
        mod.net.boot_state = boot_state::boot_loader_to_reset;
}

} // namespace

bool ChangeBootState(nc_mod& mod, boot_state_change change)
{
    if (!is_needed(mod, change))
        return true;
    if (!prepare(mod, change) || !(send_command(mod, change) || forgive_failure(mod)))
        return false;
    show_phase_of(mod, change);

    const bool read = mod.network_init.sw_node_select ? SelectSwNodeNr(mod) : ReadBootState_WithLoop(mod);
    if (!read || !check_boot_state(mod, change.target))
        return false;
    if (starts_system(change))
        show_system_restart(mod);
    return true;
}

bool ChangeBootStateAllNcMod(nc_list& list, boot_state_change change)
{
    line_of_drives line{change};
    bool any_commanded = false;
    const std::span<nc_mod> modules = list.modules();
    for (auto mod = modules.rbegin(); mod != modules.rend(); ++mod) {
        mod->net.work.commanded = is_good(*mod) && is_needed(*mod, change);
        if (mod->net.work.commanded) {
            any_commanded = true;
            line.command(*mod);
        }
    }
    return any_commanded;
}

bool reset_into_boot_loader(nc_mod& mod)
{
    if (mod.man_flags.has(man_flag::no_reset))
        return ReadBootState_OneTime(mod, mod.net_err);
    mark_for_reset(mod);
    return ChangeBootState(mod, {boot_state::boot_loader});
}

void reset_all_into_boot_loader(nc_list& list)
{
    if (list.man_flags.has(man_flag::no_reset))
        return;
    for (nc_mod& mod : good_drives{list})
        mark_for_reset(mod);
    if (ChangeBootStateAllNcMod(list, {boot_state::boot_loader}))
        read_boot_states_after_reset(list);
    TestBootStateAllNcMod(list, boot_state::boot_loader);
}

void read_boot_states_after_reset(nc_list& list)
{
    ReadBootStateAllNcMod(list, which_drives::commanded);
    ReadBootStateAllNcMod(list, which_drives::not_commanded);
}

} // namespace vrd7::man
