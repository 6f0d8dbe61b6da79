#include "nc_manager/boot/requests.h"

#include "nc_manager/boot/drives.h"
#include "nc_manager/boot/phase.h"
#include "nc_manager/errors/error_records.h"
#include "nc_manager/objects/critical_section.h"
#include "shared/hand_over.h"
#include "shared/net_global.h"

namespace vrd7::man {
namespace {

bool basis_init_runs(const nc_list& list)
{
    const manager_state state = observe(list.cyc_state);
    return state != manager_state::idle && state != manager_state::running;
}

bool epilogue_is_ahead(const nc_list& list)
{
    const manager_state state = observe(list.cyc_state);
    return basis_init_runs(list) && state != manager_state::reporting_network_errors &&
           state != manager_state::checking_objects;
}

Status refuse_second_init(nc_obj& object)
{
    write_err_rec(object, Error::networkInitActive);
    return Status::refused;
}

} // namespace

Status request_basis_init(nc_obj& manager, bool with_reset)
{
    nc_list& list = manager.list();
    const critical_section guard{list.cs_glvar};
    if (list.has_init_error())
        return Status::objectNotReady;
    if (basis_init_runs(list))
        return refuse_second_init(manager);

    NetGlobalNetwork& shown = list.net_global().network;
    shown.init = 0;
    shown.requested = 1;
    set_manager_phase(list, net_phase::started);
    list.cyc_target = with_reset ? manager_state::init_with_reset : manager_state::init_without_reset;
    publish(list.cyc_state, manager_state::preparing_init);
    return ncOK;
}

Status request_network_init(nc_obj& axis, bool with_reset)
{
    nc_mod& mod = axis.mod();
    network_monitor& monitor = mod.net.monitor;
    const critical_section guard{mod.list->cs_glvar};
    // Before the first basis initialisation no interface is up, and no monitor runs that could serve the request.
    if (mod.has_init_error() || observe(mod.list->cyc_state) == manager_state::idle)
        return Status::objectNotReady;
    if (basis_init_runs(*mod.list) || monitor.request != init_request::none)
        return refuse_second_init(axis);
    if (monitor.state == monitor_state::initialising && observe(monitor.idle) == idle_request::posted)
        return Status::busy;

    monitor.request = init_request::made;
    monitor.with_reset = with_reset;
    monitor.was_initialised = mod.net.init;
    mod.net.last_final_phase = net_phase::started;
    SetAxObjectUserStatus_NETPHASE_INIT_STARTED(mod);
    return ncOK;
}

Status withdraw_from_basis_init(nc_obj& axis)
{
    nc_mod& mod = axis.mod();
    const critical_section guard{mod.list->cs_glvar};
    if (epilogue_is_ahead(*mod.list) && basis_init_on(mod) && !mod.has_init_error() && !mod.net.init)
        mod.net.withdrawn = true;
    return ncOK;
}

} // namespace vrd7::man
