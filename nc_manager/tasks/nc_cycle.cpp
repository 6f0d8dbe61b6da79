/*
 * Does the work of one NC cycle in a fixed order: clocks first, then the manager's state, the
 * drives and the library's hook, then the interface modules, the cam control and the safety
 * logbook. The state decides whether the drives are served. While sysmod_dl_busy is set, state,
 * drives and hook all rest, but the clocks and the interface modules go on.
 */
#include "nc_manager/tasks/nc_cycle.h"

#include "nc_manager/boot/monitor.h"
#include "nc_manager/coupling/relay_copy.h"
#include "nc_manager/errors/net_trace.h"
#include "nc_manager/nc_link/record_switch.h"
#include "nc_manager/net_cyc/stream.h"
#include "nc_manager/safety/logbook.h"
#include "nc_manager/tasks/class_time.h"
#include "nc_manager/tasks/drive_cycle.h"
#include "nc_manager/tasks/install.h"
#include "nc_manager/tasks/manager_state.h"
#include "nc_manager/tasks/profiler.h"
#include "nc_manager/tasks/task_class_task.h"
#include "nc_manager/trace/commands.h"
#include "nc_manager/transfer/parallel_cam.h"
#include "nc_manager/zwi/task.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

void advance_clocks(nc_list& list)
{
    advance_class_time(list, list.nc_tc, list.system_time);
    ++list.nc_tick;
    list.tick_cnt = list.ticks();
}

void run_drives(nc_list& list)
{
    for (nc_mod& mod : list.modules()) {
        // The task class limits just this call; the steps below it are taken for each module.
        if (is_handled_by(mod, static_cast<i8>(list.nc_tc)))
            NcNetCyc_NcMod_Funct(mod);
        if (observe(mod.pending_switches) != 0) [[unlikely]]
            NcLink_switch(mod);
        if (mod.net.last_final_phase != net_phase::initialised)
            TK_begin_net_init(mod);
        TK_begin(list, mod);
    }
}

void call_begin_hook(nc_list& list)
{
    // Read once, so that the pointer tested is also the one called.
    BeginHook* const hook = observe(list.begin_hook);
    if (hook == nullptr)
        return;
    mark(list, profiler_mark::begin_hook);
    list.in_mc_hook = true;
    hook(list.begin_hook_arg);
    list.in_mc_hook = false;
}

void serve_drives_and_library(nc_list& list)
{
    if (advance_manager_state(list) == drives_belong_to::nc_task) {
        nw_coupling_copy_function(list, static_cast<i8>(list.nc_tc));
        // A client's function for the NC task class is called from here, so it pauses while a
        // basis initialisation has the drives. The begin hook below does not.
        call_client_function(list.slot_of(list.nc_tc));
        run_drives(list);
        mutrc_command_execute(list);
    }
    call_begin_hook(list);
}

} // namespace

void nc_appl_task_TK_begin_funct(void* argument)
{
    nc_list& list = *static_cast<nc_list*>(argument);
    advance_clocks(list);
    guard_net_trace_clock(list);
    if (!observe(list.sysmod_dl_busy))
        serve_drives_and_library(list);
    run_interface_modules(list);
    // Left out only when sios is installed and the parallel cam has a task; if either is missing,
    // this cycle does the transfer.
    if (!observe(list.sios.installed) || !list.parallel_cam.has_task())
        transfer_cam_parallel_control(list);
    // The state is read anew, as it may have changed above: when finish_basis_init() has just set
    // running, polling starts in this same cycle.
    if (list.skv_log.on && observe(list.cyc_state) == manager_state::running)
        poll_safety_logger(list);
}

void nc_appl_task_TK_begin(void* list)
{
    run_every_cycle(static_cast<nc_list*>(list)->cyclic_task, nc_appl_task_TK_begin_funct, list);
}

} // namespace vrd7::man
