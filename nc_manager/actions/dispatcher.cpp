#include "nc_manager/actions/dispatcher.h"

#include "nc_manager/commands/queue.h"
#include "nc_manager/objects/critical_section.h"
#include "nc_manager/transfer/channel_object.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

// These subjects never become a command, so a wrong action is refused whatever state the object is in.
constexpr code_set immediate_subjects{ncNETWORK_CONTROL, ncNET_TRACE, ncSYSTEM_RESTART, ncOBJECT_DATA_MODULE};

const action_row* find_row(action_table table, const action_request& request)
{
    for (const action_row& row : table) {
        if (row.subjects.has(request.subject) && row.actions.has(request.action) &&
            row.types.has(request.object.obj_type))
            return &row;
    }
    return nullptr;
}

bool is_stop(const action_request& request)
{
    for (const action_row& row : stop_actions()) {
        if (row.subjects.has(request.subject) && row.actions.has(request.action))
            return true;
    }
    return false;
}

bool is_immediate(const action_request& request)
{
    return immediate_subjects.has(request.subject) ||
           (request.subject == ncMESSAGES && request.action != ncCOMMAND_ERROR);
}

// For a request that has no row.
Status refusal_of(const action_request& request)
{
    for (const action_table table :
         {immediate_actions(), stop_actions(), command_actions(), channel_object_actions(), trace_object_actions()}) {
        for (const action_row& row : table) {
            if (row.subjects.has(request.subject) && row.types.has(request.object.obj_type))
                return Status::actionNotAllowed;
        }
    }
    return Status::subjectNotAllowed;
}

bool held_by_other_package(const action_request& request)
{
    const nc_obj& object = request.object;
    return object.list().mc_lib_mode == motion_library::other_package &&
           (request.flags & actionFlag::passesGate) == 0 && object.is_axis() && object.mc_disabled == 0;
}

// Only a caller that runs in step with the cyclic NC task may make a command's first step itself.
bool caller_at_nc_level(const action_request& request)
{
    if ((request.flags & actionFlag::neverInline) != 0)
        return false;
    if ((request.flags & actionFlag::atNcLevel) != 0)
        return true;

    const nc_list& list = request.object.list();
    const u32 task_class = task_class_of_caller(list);
    if (observe(list.in_mc_hook))
        return task_class == 0 || task_class >= list.nc_tc;
    return task_class == list.nc_tc;
}

void note_first_action(nc_mod& mod)
{
    if (!mod.net.live_sign_on) {
        mod.net.live_sign_on = true;
        mod.network_control_requested = true;
    }
}

// On ncOK the slot stays taken for the command, if there is one.
Status accept(const action_row& row, const action_request& request, nc_command& slot)
{
    if (!take_slot(slot, row.state, request.action, request.subject))
        return Status::busy;
    const Status status = row.accept != nullptr ? row.accept(request) : ncOK;
    if (status != ncOK || slot.state == command_state::none)
        release_slot(slot);
    return status;
}

Status dispatch_stop(const action_request& request, first_step when)
{
    nc_obj& object = request.object;
    if (!object.is_axis())
        return object.obj_type == ncMODULE ? Status::subjectNotAllowed : Status::objectTypeNotAllowed;
    const action_row* row = find_row(stop_actions(), request);
    if (row == nullptr)
        return Status::actionNotAllowed;
    if (!object.used)
        return Status::busy;

    const Status status = accept(*row, request, object.hprio);
    if (status == ncOK)
        queue_hprio_command(object, when);
    return status;
}

// The command works from a copy, so that the next caller can fill the service area. The text may fill its field.
void copy_service_area(nc_obj& axis)
{
    axis.cfg().service_request = axis.axis().service;
}

Status dispatch_to_channel_object(const action_row& row, const action_request& request, first_step when)
{
    nc_obj& object = request.object;
    const Status status = accept(row, request, object.cmd);
    object.cmd.queued = object.cmd.taken;
    if (status == ncOK && when == first_step::at_once)
        step_channel_object_commands(object.channel_object());
    return status;
}

Status dispatch_command(const action_request& request, first_step when)
{
    nc_obj& object = request.object;
    if (!object.used)
        return object.chan().enabled ? Status::objectNotReady : Status::channelDisabled;
    if (object.cmd.taken)
        return Status::busy;
    const bool is_trace = object.obj_type == ncMULTI_AX_TRACE_OBJECT;
    const action_row* row = find_row(is_trace ? trace_object_actions() : command_actions(), request);
    if (row == nullptr) {
        row = find_row(channel_object_actions(), request);
        return row != nullptr ? dispatch_to_channel_object(*row, request, when) : refusal_of(request);
    }

    const Status status = accept(*row, request, object.cmd);
    if (!object.cmd.taken)
        return status;
    if (is_trace) {
        object.cmd.queued = true; // the step of the trace object looks for this itself
    } else {
        copy_service_area(object);
        queue_command(object, when);
    }
    return ncOK;
}

} // namespace

u32 task_class_of_caller(const nc_list& list)
{
    kx::ProgramId program = 0;
    return list.os_fn._TcGetCurrentProgramId(&program) == kx::ok ? list.os_fn._cypGetTcNo(program) : 0;
}

Status ncaction_hw_execute(const action_request& request)
{
    if (held_by_other_package(request))
        return Status::heldByOtherPackage;
    if (const action_row* row = find_row(immediate_actions(), request))
        return row->accept(request);
    if (is_immediate(request))
        return refusal_of(request);

    const first_step when = caller_at_nc_level(request) ? first_step::at_once : first_step::in_nc_task;
    const critical_section guard{request.object.list().cs_glvar};
    note_first_action(request.object.mod());
    return is_stop(request) ? dispatch_stop(request, when) : dispatch_command(request, when);
}

} // namespace vrd7::man
