/*
 * Calls the interface modules' task functions from two contexts. The NC cycle runs the first ZWI
 * group and then the simulation, while the second ZWI group runs in its own task class, where the
 * prepare step comes before the exchange step. extra_ZWI_task_install must succeed before that
 * task takes part.
 */
#include "nc_manager/zwi/task.h"

#include "nc_manager/coupling/relay_copy.h"
#include "nc_manager/startup/logbook.h"
#include "nc_manager/tasks/class_time.h"
#include "nc_manager/tasks/profiler.h"
#include "nc_manager/tasks/task_class_task.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

ZwiTaskFunction* task_function_of(const zwi_group& group)
{
    // A group without nodes or without a registered function gives null, and callers then skip it.
    // The pointer is read anew in every cycle.
    return group.record.node_count != 0 ? observe(group.record.task_function).get() : nullptr;
}

void run_marked(const nc_list& list, const zwi_group& group, profiler_mark phase)
{
    if (ZwiTaskFunction* const function = task_function_of(group)) {
        mark(list, phase);
        function();
    }
}

} // namespace

void run_interface_modules(const nc_list& list)
{
    run_marked(list, list.zwi.first, profiler_mark::zwi_module);
    run_marked(list, list.zwi.simulation, profiler_mark::simulation_module);
}

err_rec extra_ZWI_task_install(nc_list& list)
{
    const u8 task_class = list.zwi.second.record.task_class;
    if (!list.no_network_time) {
        if (const pl::Result result = subscribe_to_network_time(list, task_class, list.coupling.second_class_time)) {
            log_entry(Status::loggedError, manager_info, kx::LogLevel::information, "plCECreate(%s)=%u for tc_no=%u",
                      network_time_object, result, task_class);
            return {.number = Error::zwiInitFailed};
        }
    }
    task_class_slot& slot = list.slot_of(task_class);
    if (err_rec error{}; !install_mc_taskclass_function(list, slot, error))
        return error;
    // The flags are raised last, so a failed subscription or installation leaves them untouched.
    publish(slot.runs_zwi_task, true);
    publish(slot.runs_mc_hook, true);
    return {};
}

void extra_ZWI_task_TK_begin_funct(nc_list& list, zwi_step step)
{
    const zwi_group& group = list.zwi.second;
    if (step == zwi_step::prepare) {
        // Time is advanced before the coupling data are copied; the group's time pointer refers to
        // this same clock.
        advance_class_time(list, group.record.task_class, list.coupling.second_class_time);
        nw_coupling_copy_function(list, static_cast<i8>(group.record.task_class));
    } else if (ZwiTaskFunction* const function = task_function_of(group)) {
        function();
    }
}

} // namespace vrd7::man
