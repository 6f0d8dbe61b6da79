#include "nc_manager/diagnostics/service.h"
#include "nc_manager/net_cyc/microsecond_task.h"
#include "nc_manager/startup/element.h"
#include "nc_manager/startup/logbook.h"
#include "nc_manager/startup/startup.h"
#include "nc_manager/tasks/install.h"
#include "platform/loader.h"

namespace vrd7::man {
namespace {

void delete_tasks(nc_list& list)
{
    nc_task_delete(list.os_fn, list.nc_link_task);
    nc_task_delete(list.os_fn, list.cyclic_task);
    nc_task_delete(list.os_fn, list.idle_task);
    delete_microsecond_task(list);
    for (task_class_slot& slot : list.task_class_slots)
        nc_task_delete(list.os_fn, slot.task);
    end_diagnostics_service(list);
    nc_task_delete(list.os_fn, list.parallel_cam.task);
}

void report_not_started(phase_result result)
{
    const bool ncman_init_abort_warning = result == phase_result::nothing_to_manage;
    log_failure(Status::managerNotStarted, manager_info,
                ncman_init_abort_warning ? kx::LogLevel::warning : kx::LogLevel::error);
}

} // namespace

void nc_man_init(i32 phase)
{
    const phase_result result = phase == 0 ? nc_man_init_sys1() : phase == 1 ? nc_man_init_sys2() : phase_result::ok;
    if (result == phase_result::ok)
        return;
    report_not_started(result);
    // Once the element is reset, the exit no longer finds the tasks that are running by now.
    if (nc_list* const list = get_p_nc_list().list)
        delete_tasks(*list);
    reset_nc_list_ele();
}

void nc_man_exit()
{
    nc_list* const list = get_p_nc_list().list;
    if (list == nullptr)
        return;
    delete_tasks(*list);
    reset_nc_list_ele();
    get_p_nc_list_ele().element->owner = 0;
}

} // namespace vrd7::man

vrd7::i32 __QVZ__ENTRY_INIT__(vrd7::i32 phase)
{
    vrd7::man::nc_man_init(phase);
    return 0;
}

vrd7::i32 __QVZ__ENTRY_EXIT__()
{
    vrd7::man::nc_man_exit();
    return 0;
}
