// The actions that are answered inside the call, or handed straight to the idle task.
#include "nc_manager/actions/request.h"
#include "nc_manager/boot/requests.h"
#include "nc_manager/dictionary/par_dictionary.h"
#include "nc_manager/errors/entries.h"
#include "nc_manager/errors/error_records.h"
#include "nc_manager/errors/net_trace_control.h"
#include "shared/hand_over.h"
#include "shared/message_text.h"
#include "shared/transfer_records.h"

namespace vrd7::man {
namespace {

Status acknowledge(const action_request& request)
{
    // An object without a message record cannot serve ncMESSAGES at all, so the subject is refused
    // and not the action.
    if (request.object.p_msg.get() == nullptr)
        return Status::subjectNotAllowed;
    acknowledge_err_rec(request.object);
    return ncOK;
}

Status read_message_text(const action_request& request)
{
    if (request.object.p_msg.get() == nullptr)
        return Status::subjectNotAllowed;
    // The text is produced later by the idle task, so ncOK does not mean that it can be read
    // already.
    message_text_export(&request.object.list(), request.object.p_msg, messageText::inIdleTask);
    return ncOK;
}

Status describe_parameter(const action_request& request)
{
    // Question and answer share the axis' service interface: the ParID is read from it, and type
    // and length are written back beside it. The status is ncOK for every ParID, so the caller
    // must judge by the type and length it finds.
    AxisService& service = request.object.axis().service;
    const par_info info = info_par_dat(service.par_id);
    service.answer = info.type;
    service.data_length = info.length;
    return ncOK;
}

Status save_data_module(const action_request& request)
{
    nc_obj& axis = request.object;
    auto* module = axis.axis().service.data_address.as<ParStructReq>();
    if (module == nullptr)
        return Status::missingRecord;
    // Cleared before the message is queued, because the idle task may write its results at any
    // time after that and a later clearing could wipe them out.
    module->clearResults();
    return post_request(axis.list(), {idle_code::create_data_module, module, &axis});
}

Status acknowledge_restart(const action_request& request)
{
    AxisNetwork& network = request.object.axis().network;
    // A restart can be acknowledged only on an initialised network. Otherwise the flag stays set,
    // and the caller gets an error record in addition to the refusal.
    if (network.init == 0) {
        write_err_rec(request.object, Error::networkNotInitialized);
        return Status::refused;
    }
    network.restart = 0;
    return ncOK;
}

Status init_all_drives(const action_request& request)
{
    // Only ncINIT_RESET asks for a reset; ncINIT and ncBASIS_INIT both arrive here and pass false.
    return request_basis_init(request.object, request.action == ncINIT_RESET);
}

Status init_drive(const action_request& request)
{
    // The counterpart of `init_all_drives` for the single drive of a real axis; ncINIT passes
    // false, ncINIT_RESET true.
    return request_network_init(request.object, request.action == ncINIT_RESET);
}

Status skip_basis_init(const action_request& request)
{
    return withdraw_from_basis_init(request.object);
}

// The number travels in place of a status.
Status tell_bus_number(const action_request& request)
{
    // A caller must not take the result for an error code: bus number 3 comes back as a status
    // with the value 3.
    return static_cast<Status>(request.object.mod().plk.bus_nr);
}

Status read_hardware_info(const action_request& request)
{
    // The result is that of the queuing alone; the hardware is read later, in the idle task.
    return post_request(request.object.list(), {idle_code::read_hardware_info});
}

Status switch_download_trace(const action_request& request)
{
    // The request names the manager object, but the switch is kept in each module, so all modules
    // of the list are set alike.
    for (nc_mod& mod : request.object.list().modules())
        mod.trace_downloads = request.action == ncTRACE_DOWNLOADS_ON;
    return ncOK;
}

Status switch_trace(const action_request& request)
{
    nc_list& list = request.object.list();
    // Whatever is not ncSWITCH_ON switches off; the table admits only ncSWITCH_OFF besides it.
    switch_net_trace(list, list.net_global(), request.action == ncSWITCH_ON);
    return ncOK;
}

Status hold_trace(const action_request& request)
{
    nc_list& list = request.object.list();
    hold_net_trace(list, list.net_global());
    return ncOK;
}

Status release_trace(const action_request& request)
{
    nc_list& list = request.object.list();
    release_net_trace(list, list.net_global());
    return ncOK;
}

Status reset_trace(const action_request& request)
{
    nc_list& list = request.object.list();
    ncNET_GLOBAL& global = list.net_global();
    // Published before the message is queued, so that the request is already visible when the idle
    // task takes the message up.
    publish(global.net_trace.reset_requested, 1);
    const Status status = post_request(list, {idle_code::reset_network_trace, &request.object.mod(), &global});
    // Without a queued message no reset will follow, so the request is withdrawn again.
    if (status != ncOK)
        global.net_trace.reset_requested = 0;
    return status;
}

Status save_trace(const action_request& request)
{
    nc_obj& manager = request.object;
    NetTraceSave& save = manager.list().net_global().net_trace.save;
    // Results of an earlier save must be gone before the message is queued; otherwise a caller
    // that polls `done` or `error` could take the old outcome for the new one.
    save.ident = 0;
    save.done = 0;
    save.error = 0;
    return post_request(manager.list(), {idle_code::save_network_trace, &manager.mod(), &manager, &save});
}

// The object type is part of the match, so one code can mean different things: ncNETWORK_CONTROL
// with ncINIT initialises one drive on a real axis and all drives on the manager object, while a
// virtual axis can only ask for the bus number. No row names a command state, so nothing is queued
// for the cyclic task.
constexpr action_row actions[] = {
    {{ncMESSAGES}, {ncACKNOWLEDGE}, on_any_object, acknowledge},
    {{ncMESSAGES}, {ncREAD_TEXT}, on_any_object, read_message_text},
    {{ncPARAMETER}, {ncGET_INFO, ncREAD_INFO}, on_axes, describe_parameter},
    {{ncOBJECT_DATA_MODULE}, {ncSAVE}, on_axes, save_data_module},
    {{ncSYSTEM_RESTART}, {ncACKNOWLEDGE}, on_axes, acknowledge_restart},

    {{ncNETWORK_CONTROL}, {ncINIT, ncINIT_RESET}, on_real_axis, init_drive},
    {{ncNETWORK_CONTROL}, {ncSKIP_BASIS_INIT}, on_real_axis, skip_basis_init},
    {{ncNETWORK_CONTROL}, {ncGET_BUS_NUMBER}, on_axes, tell_bus_number},
    {{ncNETWORK_CONTROL}, {ncINIT, ncINIT_RESET, ncBASIS_INIT}, on_manager, init_all_drives},
    {{ncNETWORK_CONTROL}, {ncREAD_INFO}, on_manager, read_hardware_info},
    {{ncNETWORK_CONTROL}, {ncTRACE_DOWNLOADS_ON, ncTRACE_DOWNLOADS_OFF}, on_manager, switch_download_trace},

    {{ncNET_TRACE}, {ncSWITCH_ON, ncSWITCH_OFF}, on_manager, switch_trace},
    {{ncNET_TRACE}, {ncHOLD}, on_manager, hold_trace},
    {{ncNET_TRACE}, {ncRELEASE_HOLD}, on_manager, release_trace},
    {{ncNET_TRACE}, {ncCLEAR}, on_manager, reset_trace},
    {{ncNET_TRACE}, {ncSAVE}, on_manager, save_trace},
};

} // namespace

action_table immediate_actions()
{
    // The view refers to a table of static storage duration, so it stays valid for the life of the
    // program.
    return actions;
}

} // namespace vrd7::man
