/*
 * Decides what the microsecond I/O system is needed for and installs a task for each NetCyc
 * handler that some module has chosen. decide_microsecond_io settles availability, mode and tick.
 * install_net_cyc_handlers then goes through the handlers one by one, and a failure affects only
 * the modules of that handler.
 */
#include "nc_manager/net_cyc/handlers.h"

#include "nc_manager/net_cyc/microsecond_task.h"
#include "nc_manager/net_cyc/stream.h"
#include "nc_manager/startup/logbook.h"
#include "nc_manager/tasks/install.h"
#include "nc_manager/tasks/task_class_task.h"
#include "shared/text.h"

namespace vrd7::man {
namespace {

constexpr i8 highest_handler_task_class = 3;

bool handler_is_needed(const nc_list& list, i8 task_class)
{
    for (const nc_mod& mod : list.modules()) {
        if (is_handled_by(mod, task_class))
            return true;
    }
    return false;
}

bool install_handler(nc_list& list, i8 task_class, err_rec& error)
{
    if (task_class != microsecond_io_handler)
        return install_mc_taskclass_function(list, list.slot_of(static_cast<unsigned>(task_class)), error);
    // The error is prepared in advance and matters only if the installation fails. For a task
    // class the called function receives `error` to fill in.
    error = {.number = Error::cyclicTaskInstallFailed};
    return log_installation(list.sios.task, NcNetCyc_SIOS_TaskInstall(list), list.sios_tick_us);
}

void give_handler_up(nc_list& list, i8 task_class, const err_rec& error)
{
    for (nc_mod& mod : list.modules()) {
        if (!is_handled_by(mod, task_class))
            continue;
        mod.plk.net_cyc = {};
        // A module that already has an error keeps it, so the earlier cause is not hidden by this
        // one.
        if (!mod.has_init_error() && !mod.has_net_error())
            mod.net_err = error;
    }
}

} // namespace

bool decide_microsecond_io(nc_list& list)
{
    copyText(list.sios.task.name, microsecond_io_task_name);
    list.sios_avail = !list.man_flags.has(man_flag::no_microsecond_io) && list.plk_fn.plGetNodeInfo != nullptr &&
                      NcNetCyc_SIOS_GetArFunct(list);
    // A controller without the system is no failure: the mode gains no use and start-up goes on.
    if (!list.sios_avail)
        return true;
    if (list.man_flags.has(man_flag::pipelined_channels) || list.mc_lib_mode != motion_library::none)
        list.sios_mode |= sios_parameter_channels;
    if (list.cfg.header->parallel_cam_transfer != 0)
        list.sios_mode |= sios_cam_transfer;
    // With no use for the system the tick is not even read. Otherwise a tick of 0 is logged as a
    // failed installation.
    return list.sios_mode == 0 || read_microsecond_tick(list) || log_installation(list.sios.task, false);
}

void install_net_cyc_handlers(nc_list& list)
{
    for (i8 task_class = microsecond_io_handler; task_class <= highest_handler_task_class; ++task_class) {
        err_rec error{};
        if (handler_is_needed(list, task_class) && !install_handler(list, task_class, error))
            give_handler_up(list, task_class, error);
    }
}

} // namespace vrd7::man
