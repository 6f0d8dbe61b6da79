/*
 * Initialises all drives of a list together, in three parts. The prologue gives each drive a role
 * and tells whether it must still be waited for, the execution takes the drives through a fixed
 * series of steps, and the epilogue hands them back to their monitors. Most steps go over
 * `good_drives`, so a drive that no longer counts as good is passed over while the others
 * continue. The role in `mod.net` links the parts: it is set once in the prologue and reset to
 * undecided at the end.
 */
#include "nc_manager/boot/basis_init.h"

#include "nc_manager/boot/boot_state.h"
#include "nc_manager/boot/cyclic_operation.h"
#include "nc_manager/boot/data_blocks.h"
#include "nc_manager/boot/drives.h"
#include "nc_manager/boot/interfaces.h"
#include "nc_manager/boot/monitor.h"
#include "nc_manager/boot/phase.h"
#include "nc_manager/boot/system_modules.h"
#include "nc_manager/boot/waits.h"
#include "nc_manager/channels/acyclic.h"
#include "nc_manager/firmware/download.h"
#include "nc_manager/hardware/hardware_info.h"
#include "nc_manager/objects/critical_section.h"
#include "nc_manager/powerlink/interface.h"
#include "shared/hand_over.h"

#include <utility>

namespace vrd7::man {
namespace {

void SetNetInitReachedStepAllNcMod(nc_list& list, init_step step)
{
    // Drives that are no longer good are left out, so their `reached_step` still shows how far
    // they came.
    for (nc_mod& mod : good_drives{list})
        mod.net.reached_step = step;
}

void enter_phase(nc_list& list, net_phase phase, init_step step)
{
    set_manager_phase(list, phase);
    SetNetInitReachedStepAllNcMod(list, step);
    for (nc_mod& mod : good_drives{list})
        set_net_phase(mod, phase);
}

void open_network(nc_list& list, bool first)
{
    // The interfaces are brought up once; a repeated initialisation only identifies the drives and
    // opens the acyclic channels again.
    if (first)
        bring_up_interfaces(list);
    nc_net_GetPlActionIdentAllNcMod(list);
    nc_net_AcycOpenAllNcMod(list);
}

// True when drives were asked and none has answered; they then get another chance.
bool retry_silent_network(nc_list& list)
{
    // One good or parked drive is enough to show that the network works, and the silent ones are
    // then left with their errors.
    for (const nc_mod& mod : list.modules())
        if (is_good(mod) || mod.net.role == basis_role::parked)
            return false;
    bool any_asked = false;
    for (nc_mod& mod : list.modules()) {
        if (basis_init_on(mod) && mod.net.work.read_failed) {
            // Only the error of a failed read is forgiven; a drive with an error of another kind
            // keeps it and is not tried again.
            mod.net_err = {};
            any_asked = true;
        }
    }
    return any_asked;
}

void read_boot_states(nc_list& list)
{
    for (nc_mod& mod : list.modules())
        mod.net.work.read_failed = false;
    for (;;) {
        enter_phase(list, net_phase::reading_boot_states, init_step::read_boot_state);
        ReadBootStateAllNcMod(list);
        // With `wait_for_drive` set the number of rounds has no limit: the loop goes on every five
        // seconds until a drive is good or parked, or until no read has failed.
        if (!list.network_init.wait_for_drive || !retry_silent_network(list))
            return;
        nc_wait_ticks(5 * ticks_per_second);
    }
}

void reset_drives(nc_list& list)
{
    SetNetInitReachedStepAllNcMod(list, init_step::reset);
    TestVordanResetAfterNcSysDL_AllNcMod(list);
    reset_all_into_boot_loader(list);
}

// Their users need not wait for the other drives to learn of it.
void give_up_failed_drives(nc_list& list)
{
    for (nc_mod& mod : list.modules()) {
        if (!basis_init_on(mod) || !mod.has_net_error())
            continue;
        mod.net.boot_state = boot_state::unknown;
        // A drive with `sw_node_select` keeps its phase; for the others the phase is withdrawn now
        // and not at the end of the run.
        if (!mod.network_init.sw_node_select)
            set_net_phase(mod, net_phase::none);
    }
}

// A download that fails, even at a single drive, ends the basis initialisation of all.
void provide_firmware(nc_list& list)
{
    // Without a drive present nothing is downloaded and this counts as provided. Otherwise the
    // boot loader comes first, and if it fails the operating system is not tried.
    const bool provided = !list.basis_init.drive_present || (sysmod_RPS_dl(list, sysmod_kind::boot_loader) &&
                                                             sysmod_RPS_dl(list, sysmod_kind::operating_system));
    for (nc_mod& mod : good_drives{list}) {
        if (provided)
            check_firmware(mod);
        else
            fail_as_reported(mod);
    }
}

void start_systems(nc_list& list)
{
    // Only the manager enters this phase. The drives keep the phase they had and merely advance
    // their step, so `enter_phase` would not do here.
    set_manager_phase(list, net_phase::starting_system);
    SetNetInitReachedStepAllNcMod(list, init_step::start_system);
    // The boot states read earlier are out of date after a change, so they are read again before
    // the test compares them with the operating system state.
    if (ChangeBootStateAllNcMod(list, {boot_state::operating_system}))
        ReadBootStateAllNcMod(list);
    TestBootStateAllNcMod(list, boot_state::operating_system);
    await_cyclic_communication_of_all(list);
    WaitNcSysParEnableAllNcMod(list);
}

void start_cyclic_operation(nc_list& list)
{
    enter_phase(list, net_phase::default_values, init_step::cyclic_operation);
    // A drive whose cyclic operation could not be set up gets no default values.
    for (nc_mod& mod : good_drives{list})
        if (NetworkInit_InitCyclicPlkOperation(mod))
            NetworkInit_InitNcManDefaultValues(mod);
    WaitDriveSynchronAllNcMod(list);
    BootCycPar_InitVordanDefaultValues_AllNcMod(list);
    // Only now: a drive that fails before it has its default values must not be resumed behind them.
    SetNetInitReachedStepAllNcMod(list, init_step::synchronise);
}

void transfer_parameters(nc_list& list)
{
    enter_phase(list, net_phase::parameter_tables, init_step::parameters);
    for (nc_mod& mod : good_drives{list})
        transfer_dbl_mod_dat(mod);
    VrdParInit_transfer_par_AllNcMod(list);
    WaitNcSysParEnableAllNcMod(list);
}

void read_hardware_info(nc_list& list)
{
    enter_phase(list, net_phase::hardware_info, init_step::hardware_info);
    VrdHwInfo_AllNcMod(list);
}

void declare_initialised(nc_list& list)
{
    // Affects the drives that came through all steps; parked drives get the same phase in
    // `dismiss`.
    for (nc_mod& mod : good_drives{list})
        set_net_phase(mod, net_phase::initialised);
}

basis_role role_of(const nc_mod& mod, manager_state request)
{
    // An error or a switched-off basis initialisation counts before everything else, even with a
    // reset. After that, a drive that is already initialised is parked on a plain request, but
    // takes part when a reset is asked for.
    if (mod.has_init_error() || mod.network_init.basis_init_off)
        return basis_role::excluded;
    return mod.net.init && request != manager_state::init_with_reset ? basis_role::parked : basis_role::taking_part;
}

void enlist(nc_mod& mod, basis_role role)
{
    mod.net.role = role;
    // An excluded drive keeps its errors and its running monitor; only the role is noted.
    if (role == basis_role::excluded)
        return;
    mod.net_err = {};
    mod.net.failure_reported = false;
    mod.net.last_final_phase = net_phase::started;
    mod.net.monitor.request = init_request::none;
    // Asks the monitor to stand still. The prologue reports the drive as pending until the monitor
    // has answered with `parked`, so that the two do not work on the drive at the same time.
    mod.net.monitor.state = monitor_state::parking;
    if (role == basis_role::taking_part)
        NetworkInit_ResetUserStatusNcMod(mod);
}

void dismiss(nc_mod& mod)
{
    network_state& net = mod.net;
    if (net.withdrawn) {
        // What is still under way on the acyclic channel of a withdrawn drive is dropped before
        // its monitor starts again.
        acyc_abandon(mod);
        set_net_phase(mod, net_phase::none);
    }
    if (net.role == basis_role::parked)
        set_net_phase(mod, net_phase::initialised);
    // Excluded drives are left out, because `enlist` never stopped their monitors.
    if (net.role == basis_role::parked || net.role == basis_role::taking_part)
        restart_monitor(mod);
    net.withdrawn = false;
    net.role = basis_role::undecided;
}

} // namespace

// Returns true as long as the caller must ask again for this drive. The role is decided by the
// first call that finds the idle task done with it; later calls only check whether the monitor is
// parked.
bool BasisInitPrologue(nc_mod& mod, manager_state request)
{
    const critical_section guard{mod.list->cs_glvar};
    if (mod.net.role == basis_role::undecided) {
        // What the idle task is doing with the drive may yet initialise it, or change its phase.
        if (observe(mod.net.monitor.idle) == idle_request::posted)
            return true;
        enlist(mod, role_of(mod, request));
    }
    return mod.net.role != basis_role::excluded && mod.net.monitor.state != monitor_state::parked;
}

void BasisInitExecute(nc_list& list, manager_state request)
{
    // The exchange marks the run at its very start, so exactly one run counts as the first.
    const bool first = !std::exchange(list.basis_init.has_run, true);
    if (first)
        trace_surroundings(list);
    if (list.has_init_error())
        return;
    // Forgets the finding of an earlier run, on which `provide_firmware` would otherwise base its
    // decision to download.
    if (request == manager_state::init_with_reset)
        list.basis_init.drive_present = false;

    // The order is binding: boot states are read before the drives are reset, failed drives are
    // given up before the firmware is provided, and parameters follow only when cyclic operation
    // has started.
    open_network(list, first);
    read_boot_states(list);
    reset_drives(list);
    read_system_modules_of_all(list);
    give_up_failed_drives(list);
    provide_firmware(list);
    start_systems(list);
    start_cyclic_operation(list);
    transfer_parameters(list);
    read_hardware_info(list);
    declare_initialised(list);
}

void BasisInitEpilogue(nc_list& list)
{
    const critical_section guard{list.cs_glvar};
    for (nc_mod& mod : list.modules())
        dismiss(mod);
    // Published last and under the same lock, so that whoever sees the new state finds all drives
    // dismissed and their roles undecided.
    publish(list.cyc_state, manager_state::reporting_network_errors);
}

} // namespace vrd7::man
