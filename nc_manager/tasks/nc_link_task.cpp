/*
 * Looks for the link's work once per cycle: a pending command comes first, and only without one is
 * a request for initialisation passed to the idle task. Both rest while sysmod_dl_busy is set.
 */
#include "nc_manager/tasks/nc_link_task.h"

#include "nc_manager/nc_link/commands.h"
#include "nc_manager/tasks/idle_message.h"
#include "nc_manager/tasks/install.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

void post_init_request(nc_list& list)
{
    nc_link_area& area = list.nc_link;
    // The request stays at 1 until the idle task has finished, so without nclink_init_req it would
    // be posted again in each cycle.
    if (area.init_request != 1 || list.nclink_init_req)
        return;
    list.nclink_init_req = true;
    area.error_status = post_idle_message(list, {idle_code::nc_link_init});
    if (area.error_status != kx::ok) {
        area.error = raw(Status::ncLinkPostFailed);
        area.init_request = 0;
    }
}

} // namespace

void nc_link_task_TK_begin_funct(void* argument)
{
    nc_list& list = *static_cast<nc_list*>(argument);
    if (observe(list.sysmod_dl_busy))
        return;
    if (observe(list.nclink_work) != nullptr)
        nclink_cmd_tst(list);
    else
        post_init_request(list);
}

void nc_link_task_TK_begin(void* list)
{
    run_every_cycle(static_cast<nc_list*>(list)->nc_link_task, nc_link_task_TK_begin_funct, list);
}

} // namespace vrd7::man
