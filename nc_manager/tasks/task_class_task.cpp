/*
 * Lets cyclic work run in other task classes than the NC task's. A class gets one task, installed
 * when first needed and shared by the library's cyclic data, a client's function and the second
 * ZWI task. Installing puts the task in place first and then publishes a flag or a function
 * pointer; the cyclic body reads these in each round and does just the parts that are switched on.
 */
#include "nc_manager/tasks/task_class_task.h"

#include "nc_manager/config/text_helpers.h"
#include "nc_manager/errors/net_trace.h"
#include "nc_manager/net_cyc/stream.h"
#include "nc_manager/startup/logbook.h"
#include "nc_manager/tasks/install.h"
#include "nc_manager/zwi/task.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

constexpr i32 highest_cyclic_data_task_class = 3;
constexpr i8 in_nc_task = 0;

// Fills in the error and returns the empty result, so a function with an optional result can leave
// in one statement. Those that return bool use it for the error alone.
std::nullopt_t fail(err_rec& error, Error number, u32 info = 0)
{
    error = {.number = number, .info = info};
    return std::nullopt;
}

// What the channel's axes ask for, or else their interface.
std::optional<i8> configured_task_class(nc_mod& mod, unsigned channel, err_rec& error)
{
    const std::optional<i32> of_real = get_NcObj_tc_CycDat_PLCopen(mod.real_axis(channel));
    const std::optional<i32> of_virtual = get_NcObj_tc_CycDat_PLCopen(mod.virtual_axis(channel));
    // Only two settings that differ are a conflict: 2 and 2, or 2 and none, are accepted, while 2
    // and 3 are refused. The info counts channels from 1, so channel 0 is reported as 1.
    if (of_real && of_virtual && *of_real != *of_virtual)
        return fail(error, Error::cyclicTaskClassesDiffer, channel + 1);

    const bool has_plk_record = mod.configured_kind() == ModuleKind::powerlink;
    const i32 of_interface = has_plk_record ? mod.list->cfg.plk[mod.if_idx].cyclic_data_task_class : in_nc_task;
    // The real axis goes before the virtual one, and both before the interface. Without any
    // setting, a module that is not Powerlink ends up with 0, the NC task.
    const i32 task_class = of_real.value_or(of_virtual.value_or(of_interface));
    // The range is checked before the cast to i8, which would turn an invalid 258 into a valid 2.
    if (task_class < 0 || task_class > highest_cyclic_data_task_class)
        return fail(error, Error::cyclicTaskClassInvalid, highest_cyclic_data_task_class);
    return static_cast<i8>(task_class);
}

bool activate_mc_hook(nc_list& list, task_class_slot& slot, err_rec& error)
{
    if (slot.runs_mc_hook)
        return true;
    log_information(manager_info, "%s: PLCopen_CyclicData activated", slot.task.name);
    if (!install_mc_taskclass_function(list, slot, error))
        return false;
    // Set after the installation, so a class whose task could not be installed is not taken as
    // active by a later call.
    publish(slot.runs_mc_hook, true);
    return true;
}

// The request is taken by value and checked again, as it has been in the client's hands since it was accepted.
bool install_client_function(nc_list& list, TaskClassFunctionRequest request, err_rec& error)
{
    if (request.task_class == 0 || request.task_class > kx::taskClassCount) {
        fail(error, Error::invalidTaskClass);
        return false;
    }
    task_class_slot& slot = list.slot_of(request.task_class);
    if (slot.function != nullptr)
        return true;
    if (!install_mc_taskclass_function(list, slot, error))
        return false;
    // The argument goes in first, because a task may already be running in this class and calls
    // the function as soon as it sees the pointer.
    slot.function_argument = request.argument;
    publish(slot.function, request.function.get());
    return true;
}

void call_mc_hook(const task_class_slot& slot)
{
    if (!observe(slot.runs_mc_hook))
        return;
    if (TaskClassHook* const hook = observe(slot.list->tc_hook))
        hook(static_cast<i8>(slot.task_class), slot.list->tc_hook_arg);
}

} // namespace

std::optional<i32> get_NcObj_tc_CycDat_PLCopen(nc_obj& axis)
{
    // A missing or empty setting gives no value rather than 0, since 0 is a choice of its own and
    // would win over the virtual axis and the interface.
    if (axis.p_depl == nullptr || axis.p_depl->cyclic_data_task_class.empty())
        return std::nullopt;
    const i32 task_class = text_to_i32(axis.p_depl->cyclic_data_task_class);
    trace_value(axis, TraceEvent::cyclicDataTaskClass, static_cast<u32>(task_class));
    return task_class;
}

// The result names the task that handles the channel, with 0 for the NC task. If nc_tc is 1, both
// 0 and 1 give 0, while 2 gives 2 once that class has its task and hook.
std::optional<i8> init_mc_taskclass_function(nc_list& list, nc_mod& mod, unsigned channel, err_rec& error)
{
    const std::optional<i8> task_class = configured_task_class(mod, channel, error);
    if (!task_class)
        return std::nullopt;
    if (*task_class == in_nc_task || *task_class == static_cast<i8>(list.nc_tc))
        return in_nc_task;
    // Tested after the return above, so a simulated module is refused only when it asks for a
    // class other than the NC task's.
    if (mod.on_zwi == zwi_kind::simulated)
        return fail(error, Error::cyclicTaskClassOnSimulation);
    return activate_mc_hook(list, list.slot_of(*task_class), error) ? task_class : std::nullopt;
}

bool install_mc_taskclass_function(nc_list& list, task_class_slot& slot, err_rec& error)
{
    // A cycle time in the entry means that the class has its task already, so further calls share
    // it instead of installing another.
    if (list.task_classes[slot.task_class].tc_cycle_us != 0)
        return true;
    u32 cycle_us = 0;
    // Read before the task is installed, so a failure here leaves no task behind that would have
    // to be deleted.
    if (const kx::Status status = GetTaskclassCycleTime(slot.task_class, &cycle_us); status != kx::ok) {
        fail(error, Error::cycleTimeUnreadable, status);
        return false;
    }
    // The slot itself is the task's argument, so it has to live as long as the task does.
    if (!install_cyclic_task(list.os_fn, slot.task_class, slot.task,
                             {mc_cyc_us_task_TK_begin_funct, mc_cyc_us_task_TK_begin}, &slot)) {
        fail(error, Error::cyclicTaskInstallFailed);
        return false;
    }
    enter_task_class(list, slot.task_class, cycle_us);
    return true;
}

void install_task_class_function(nc_list& list, TaskClassFunctionRequest& request, err_rec& error)
{
    const bool installed = install_client_function(list, request, error);
    if (!installed)
        write_global_ncman_err_net_trace(list, error);
    // The last access to the request, after the error has been written: once the client sees the
    // status, it may reuse the record.
    publish(request.status, installed ? TaskClassFunctionRequest::installed : TaskClassFunctionRequest::failed);
}

void call_client_function(const task_class_slot& slot)
{
    if (TaskClassHook* const function = observe(slot.function))
        function(static_cast<i8>(slot.task_class), slot.function_argument);
}

void mc_cyc_us_task_TK_begin_funct(void* argument)
{
    const auto& slot = *static_cast<const task_class_slot*>(argument);
    // Read once per round, so that prepare and exchange are either both called or both left out,
    // even if the flag changes in between.
    const bool is_zwi_task = observe(slot.runs_zwi_task);
    if (is_zwi_task)
        extra_ZWI_task_TK_begin_funct(*slot.list, zwi_step::prepare);
    call_client_function(slot);
    NcNetCyc_Global_Funct(*slot.list, static_cast<i8>(slot.task_class));
    call_mc_hook(slot);
    if (is_zwi_task)
        extra_ZWI_task_TK_begin_funct(*slot.list, zwi_step::exchange);
}

void mc_cyc_us_task_TK_begin(void* slot)
{
    run_every_cycle(static_cast<task_class_slot*>(slot)->task, mc_cyc_us_task_TK_begin_funct, slot);
}

} // namespace vrd7::man
