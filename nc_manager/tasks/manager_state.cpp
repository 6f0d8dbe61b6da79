/*
 * Moves `cyc_state` on by at most one step per call and answers who may use the drives in that
 * cycle. A request for a basis initialisation is posted to the idle task, and until that task is
 * done the state is only watched. From reporting_network_errors on, the steps are taken here
 * again, until running is reached. The NC task has the drives in running and preparing_init alone.
 */
#include "nc_manager/tasks/manager_state.h"

#include "nc_manager/boot/basis_init.h"
#include "nc_manager/boot/phase.h"
#include "nc_manager/errors/error_records.h"
#include "nc_manager/errors/net_trace.h"
#include "nc_manager/errors/net_trace_control.h"
#include "nc_manager/objects/records.h"
#include "nc_manager/tasks/idle_message.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

// A FIFO that is full leaves the request standing for the next cycle.
void post_basis_init(nc_list& list, manager_state request)
{
    // Set before the message goes out: the idle task writes init_running when it takes the
    // message, and a later init_posted could overwrite that.
    publish(list.cyc_state, manager_state::init_posted);
    if (post_idle_message(list, {idle_code::basis_init, idle_argument{u32{raw(request)}}}) != kx::ok)
        publish(list.cyc_state, request);
}

void report_network_error(nc_mod& mod)
{
    if (mod.net.phase != net_phase::none)
        set_net_phase(mod, net_phase::none);
    if (!mod.net.failure_reported)
        write_err_rec_all(mod, mod.net_err);
    write_ncman_err_net_trace(mod, {.number = Error::basisInitAborted});
    // The error and its mark are cleared together, as a leftover failure_reported would keep the
    // module's next error out of the records.
    mod.net_err = {};
    mod.net.failure_reported = false;
}

void report_network_errors(nc_list& list)
{
    for (nc_mod& mod : list.modules()) {
        if (mod.has_net_error())
            report_network_error(mod);
    }
    publish(list.cyc_state, manager_state::checking_objects);
}

// A variable that is declared with an initial value is overwritten after the manager has bound it.
void report_overwritten_records(const nc_mod& mod)
{
    for (nc_obj& object : mod.objects()) {
        if (!object.user_record_intact())
            write_err_rec(object, Error::objectDataInvalid);
    }
}

void finish_basis_init(nc_list& list)
{
    for (const nc_mod& mod : list.modules())
        report_overwritten_records(mod);
    ncNET_GLOBAL& global = list.net_global();
    hold_startup_net_trace(list, global);
    global.network.phase = raw(net_phase::initialised);
    publish(global.network.init, u8{1});
    // Comes last, so that the user records are checked and the global phase and init flag are set
    // before the NC task gets the drives back in its next cycle.
    publish(list.cyc_state, manager_state::running);
}

void prepare_basis_init(nc_list& list)
{
    bool waiting = false;
    // The `|=` does not short-circuit as `||` would: the prologue has to run for each module, even
    // when an earlier one is still waiting.
    for (nc_mod& mod : list.modules())
        waiting |= BasisInitPrologue(mod, list.cyc_target);
    if (!waiting)
        publish(list.cyc_state, list.cyc_target);
}

} // namespace

drives_belong_to advance_manager_state(nc_list& list)
{
    // Read once, so the case that is chosen and the request that is posted cannot differ.
    switch (const manager_state state = observe(list.cyc_state)) {
    case manager_state::running: return drives_belong_to::nc_task;
    // If the prologue ends in this call, the drives still belong to the NC task for this cycle;
    // the new state counts from the next one.
    case manager_state::preparing_init: prepare_basis_init(list); return drives_belong_to::nc_task;
    case manager_state::init_without_reset:
    case manager_state::init_with_reset:
    case manager_state::init_after_startup: post_basis_init(list, state); break;
    case manager_state::reporting_network_errors: report_network_errors(list); break;
    case manager_state::checking_objects: finish_basis_init(list); break;
    case manager_state::idle:
    case manager_state::init_posted:
    case manager_state::init_running: break;
    }
    return drives_belong_to::basis_init;
}

} // namespace vrd7::man
