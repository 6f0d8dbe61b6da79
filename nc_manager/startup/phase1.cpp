/*
 * Takes the list that get_p_nc_list finds from a bare configuration to running tasks: it maps the
 * PDOs, loads the system and file functions, installs the cyclic task and the link task, and then
 * sets the network phase of each module. The steps share this one nc_list, and both tasks get its
 * address as their argument. A step that returns false ends the phase as failed, whereas an error
 * in list.init_err is copied into the modules and the phase still ends ok. The network phases come
 * last because they depend on the init errors gathered before.
 */
#include "nc_manager/boot/phase.h"
#include "nc_manager/config/text_helpers.h"
#include "nc_manager/errors/error_records.h"
#include "nc_manager/nc_link/table.h"
#include "nc_manager/net_cyc/handlers.h"
#include "nc_manager/powerlink/pdo_mapping.h"
#include "nc_manager/safety/logbook.h"
#include "nc_manager/startup/element.h"
#include "nc_manager/startup/logbook.h"
#include "nc_manager/startup/startup.h"
#include "nc_manager/tasks/class_time.h"
#include "nc_manager/tasks/install.h"
#include "nc_manager/tasks/nc_cycle.h"
#include "nc_manager/tasks/nc_link_task.h"
#include "nc_manager/transfer/parallel_cam.h"

namespace vrd7::man {
namespace {

constexpr u8 nc_link_task_class = 3;

// A module whose mapping fails keeps the reason in its own init_err and the loop goes on, so one
// bad module does not hold up the others. start_network_phases later reports that error and leaves
// the module without a phase.
void prepare_pdo_mappings(nc_list& list)
{
    for (nc_mod& mod : list.modules()) {
        err_rec failure{};
        if (!mod.has_init_error() && !nc_net_Init_PDO_Mapping(list, mod, failure))
            mod.init_err = failure;
    }
}

void prepare_nc_link(nc_list& list)
{
    list.nc_link.started = 1;
    nclink_init(list);
    list.nclink_init_req = true;
    list.nc_link.init_request = 0;
}

bool read_cycle_timing(nc_list& list)
{
    const task_class_info info = nc_get_taskclass_info(list.nc_tc);
    if (info.error != Error::none)
        return false;
    // The division rounds down and the + 1 makes the count cover at least the full time. With a
    // cycle of 300 us, 100'000 / 300 + 1 gives 334 cycles, or 100.2 ms; with 400 us it gives 251.
    // With a tolerance of 100 us and a cycle of 400 us, live_sign_us is 900.
    list.timing = {.cycle_us = info.cycle_us,
                   .tolerance_us = info.tolerance_us,
                   .live_sign_us = info.tolerance_us + 2 * info.cycle_us,
                   .cycles_in_100ms = 100'000 / info.cycle_us + 1,
                   .cycles_in_1s = 1'000'000 / info.cycle_us + 1};
    for (nc_mod& mod : list.modules())
        mod.timing = list.timing;
    list.manager_mod.timing = list.timing;
    list.task_classes[0] = {info.cycle_us, list.nc_tc};
    enter_task_class(list, list.nc_tc, info.cycle_us);
    return true;
}

// The && chain fixes the order: the timing is read once the cyclic task is installed, and the link
// task is not installed when the timing cannot be read.
bool install_cyclic_tasks(nc_list& list)
{
    TextBuilder{list.cyclic_task.name}.format("Vrd7CyclicTC%u", list.nc_tc);
    copyText(list.nc_link_task.name, "Vrd7NcLinkTask");
    return install_cyclic_task(list.os_fn, list.nc_tc, list.cyclic_task,
                               {nc_appl_task_TK_begin_funct, nc_appl_task_TK_begin}, &list) &&
           read_cycle_timing(list) &&
           install_cyclic_task(list.os_fn, nc_link_task_class, list.nc_link_task,
                               {nc_link_task_TK_begin_funct, nc_link_task_TK_begin}, &list);
}

// A missing module passes, and so does one of the same or a newer version. An older one sets
// list.init_err, so the phase still ends ok and each module carries the error.
void check_safe_motion_version(nc_list& list)
{
    const ncmod_props safe_motion = get_ncmod_properties_by_name(list.os_fn, "Sekvo");
    if (!safe_motion || safe_motion.version >= list.nc_sw_version)
        return;
    char field[8];
    TextBuilder version{field};
    log_error(manager_info, "VRD7MAN: Sekvo version < %s", nc_version_to_string(list.nc_sw_version, version).c_str());
    list.init_err = {.number = Error::safeMotionVersionTooOld};
}

// Has the POWERLINK library keep `system_time` up to date, if it can.
void nwc_init_global_timing_conditions(nc_list& list)
{
    pl::TaskClassInfo probe;
    // The probe names no object; it just shows whether the library knows this action. Any result
    // but notImplemented, even an error, counts as support.
    list.no_network_time =
        list.plk_fn.action(pl::noIdent, pl::Action::getTaskClassInfo, probe) == pl::result::notImplemented;
    if (list.no_network_time)
        return;

    const pl::Result result = subscribe_to_network_time(list, list.nc_tc, list.system_time);
    // From here on the flag tells whether the subscription failed, no longer whether the action is
    // implemented.
    list.no_network_time = result != pl::result::ok;
    if (list.no_network_time && !list.simulation_target)
        log_information(manager_info, "plCECreate(%s)=%u", network_time_object, result);
}

void start_network_phases(nc_list& list)
{
    for (nc_mod& mod : list.modules()) {
        if (mod.has_init_error())
            write_err_rec_all(mod, mod.init_err);
        // A module with basis_init_off gets no phase either, though it has no error to report.
        const bool starts = !mod.has_init_error() && !mod.network_init.basis_init_off;
        set_net_phase(mod, starts ? net_phase::started : net_phase::none);
    }
}

// Replaces an error that a module may already have of its own, so that all modules of the list
// show the same start-up error.
void distribute_startup_error(nc_list& list)
{
    for (nc_mod& mod : list.modules()) {
        write_err_rec_all(mod, list.init_err);
        mod.init_err = list.init_err;
    }
}

} // namespace

phase_result nc_man_init_sys2()
{
    nc_list* const found = get_p_nc_list().list;
    // Being passive or having no list is no failure: there is nothing to set up here, and the
    // phase ends ok.
    if (anchor_record().passive != 0 || found == nullptr)
        return phase_result::ok;
    nc_list& list = *found;
    p_nc_list_GLOBAL = &list;

    VRD7_BIND_GLOBAL(list.plk_fn, plGetNodeInfo, if_missing::silent);
    if (!list.has_init_error())
        prepare_pdo_mappings(list);
    // This must precede the task installation and the version check, which work through
    // list.os_fn.
    if (!nc_read_ncda_fun(list.os_fn))
        return phase_result::failed;
    // Start-up goes on without the file functions. device_usable reads this flag and answers a
    // later file access with Error::fileLibraryMissing.
    list.file_fn_ok = nc_read_drevo_fun(list.file_fn);
    prepare_nc_link(list);

    if (!list.has_init_error()) {
        if (!install_cyclic_tasks(list) || !decide_microsecond_io(list) || !set_up_parallel_cam_transfer(list))
            return phase_result::failed;
        check_safe_motion_version(list);
        set_up_safety_logger(list);
    }
    // Asked again because the steps above can set init_err themselves, as
    // check_safe_motion_version does.
    if (list.has_init_error()) {
        distribute_startup_error(list);
        return phase_result::ok;
    }
    nwc_init_global_timing_conditions(list);
    start_network_phases(list);
    return phase_result::ok;
}

} // namespace vrd7::man
