// The actions that become commands, and what their acceptance does inside the caller's call.
#include "nc_manager/actions/dispatcher.h"
#include "nc_manager/actions/request.h"
#include "nc_manager/commands/movement_slot.h"
#include "nc_manager/commands/moves.h"
#include "nc_manager/commands/par_groups.h"
#include "nc_manager/commands/setup_kinds.h"
#include "nc_manager/commands/setup_run.h"
#include "nc_manager/commands/single_requests.h"
#include "shared/coupling_records.h"
#include "shared/transfer_records.h"

namespace vrd7::man {
namespace {

Status reserve(const action_request& request)
{
    nc_obj& axis = request.object;
    return post_request(axis.list(), {idle_code::reserve_object, &axis, idle_argument{request.action}});
}

Status accept_command_error(const action_request& request)
{
    AxisCommandError& command = request.object.axis().command_error;
    request.object.cmd.value = command.value;
    command.done = 0;
    command.error = 0;
    return ncOK;
}

Status accept_group(const action_request& request)
{
    nc_obj& axis = request.object;
    mark_uninitialised(axis, par_group_of(axis.cmd.state));
    axis.cfg().command.error = 0;
    return ncOK;
}

Status accept_global(const action_request& request)
{
    nc_obj& axis = request.object;
    if ((request.action & ncINIT) != 0) {
        DeleteInitStatusAxObj(axis);
        axis.cfg().command.error = 0;
    }
    if (request.action != ncINIT) {
        AxisInitPar& module = axis.axis().init_par;
        module.done = 0;
        module.error = 0;
        module.ident = 0;
    }
    return ncOK;
}

Status switch_virtual_controller(const action_request& request)
{
    switch_controller(request.object, request.action);
    return ncOK;
}

Status accept_init_switch_on(const action_request& request)
{
    request.object.axis().controller.init = 0;
    return ncOK;
}

Status accept_trigger_stop(const action_request& request)
{
    request.object.axis().trigger_stop.init = 0;
    request.object.cfg().command.error = 0;
    return ncOK;
}

Status accept_simulation(const action_request& request)
{
    nc_obj& axis = request.object;
    axis.cfg().command = {};
    if (axis.cmd.state == command_state::simulation_init)
        axis.axis().simulation.init = 0;
    return ncOK;
}

bool take_movement_slot(nc_obj& axis, AxisMove shown)
{
    movement_slot slot{axis};
    if (slot.held())
        return false;
    slot.accept_start(shown);
    axis.cmd.moves = true;
    return true;
}

Status accept_start(const action_request& request, AxisMove shown)
{
    nc_obj& axis = request.object;
    if (!take_movement_slot(axis, shown))
        return Status::busy;
    if ((request.action & ncINIT) != 0) {
        par_group_of(group_of_start(axis.cmd.state)).result(axis.axis()) = 0;
        if ((request.subject & ncAFTER_TRIGGER) != 0)
            axis.axis().trigger_stop.init = 0;
    }
    return ncOK;
}

Status accept_move(const action_request& request)
{
    return accept_start(request, {MoveMode::basis, request.subject});
}

// The drive goes on reporting the last homing until it has the start, so its status must not count before that.
Status accept_homing(const action_request& request)
{
    if (const Status status = accept_start(request, {MoveMode::homing, request.action}); status != ncOK)
        return status;
    nc_obj& axis = request.object;
    axis.axis().homing.homed = 0;
    // A virtual axis is homed with the start itself, and has no results to read.
    axis.cfg().homing_status_request = axis.is_real_axis() ? HomingStatusRequest::accepted : HomingStatusRequest::none;
    return ncOK;
}

Status accept_service(const action_request& request)
{
    request.object.axis().service.answer = AxisService::waiting;
    return ncOK;
}

// A missing record is the command's to report, here and for a sequence.
Status accept_list(const action_request& request)
{
    nc_obj& axis = request.object;
    auto* header = axis.axis().service.data_address.as<ParListHeader>();
    if (header == nullptr)
        return ncOK;

    const bool moves = axis.cmd.state == command_state::write_list && (header->flags & ParListHeader::movement) != 0;
    if (moves && !take_movement_slot(axis, {MoveMode::list, request.action}))
        return Status::busy;
    header->sent_cnt = 0;
    header->done = 0;
    header->unanswered = 0;
    header->error = 0;
    header->refused = 0;
    return ncOK;
}

Status accept_sequence_init(const action_request& request)
{
    auto* sequence = request.object.axis().service.data_address.as<datbl_user>();
    if (sequence != nullptr)
        sequence->clearResults();
    xfer_req& xfer = request.object.cfg().xfer;
    xfer.sequence_record = sequence;
    xfer.sequence_busy = 1;
    request.object.sequence_watch = false;
    return ncOK;
}

Status accept_coupling(const action_request& request)
{
    if (auto* record = request.object.axis().service.data_address.as<NwcActionRec>()) {
        record->done = 0;
        record->error = 0;
        record->result = ParId::none;
    }
    return ncOK;
}

Status accept_broadcast_point(const action_request& request)
{
    auto* record = request.object.axis().service.data_address.as<brc_dp_rec>();
    if (record == nullptr)
        return ncOK;
    const brc_dp_rec before = *record;
    *record = {.dp_task_class = before.dp_task_class};
    if (before.dp_task_class == 0)
        record->dp_task_class = static_cast<u8>(task_class_of_caller(request.object.list()));
    if (before.data != nullptr) {
        record->node = before.node;
        record->data = before.data;
        record->bit_offset = before.bit_offset;
    }
    return ncOK;
}

// Null when the request names a second record and there is none.
AxisSetup* bind_setup_area(const action_request& request, nc_command& command)
{
    command.setup_link = struct_link_of(request);
    return command.setup_link != nullptr ? &setup_record_of(command).setup : nullptr;
}

Status accept_setup_start(const action_request& request)
{
    AxisSetup* setup = bind_setup_area(request, request.object.cmd);
    if (setup == nullptr)
        return Status::missingRecord;
    const setup_kind& kind = setup_kind_of_subject(request.subject);
    kind.result(*setup).done = 0;
    kind.result(*setup).error = 0;
    setup->active = 1;
    setup->kind = kind.id;
    movement_slot{request.object}.accept_setup();
    return ncOK;
}

Status accept_setup_save(const action_request& request)
{
    AxisSetup* setup = bind_setup_area(request, request.object.cmd);
    if (setup == nullptr)
        return Status::missingRecord;
    setup->ident = 0;
    setup->done = 0;
    setup->error = 0;
    return ncOK;
}

Status accept_setup_stop(const action_request& request)
{
    AxisSetup* setup = bind_setup_area(request, request.object.hprio);
    if (setup == nullptr)
        return Status::missingRecord;
    setup->active = 1;
    setup->kind = setupKind::stopping;
    movement_slot{request.object}.accept_setup_stop();
    return ncOK;
}

Status report_not_implemented(const action_request& request)
{
    request.object.cmd.value = errorNumber(Error::notImplementedForObjectType);
    return ncOK;
}

Status accept_stop(const action_request& request)
{
    movement_slot{request.object}.accept_stop({MoveMode::stop, ncSTOP});
    return ncOK;
}

Status accept_halt(const action_request& request)
{
    movement_slot{request.object}.accept_stop({MoveMode::basis, ncHALT_MOVE});
    return ncOK;
}

constexpr code_set move_subjects{
    ncMOVE_RELATIVE, ncMOVE_RELATIVE | ncAFTER_TRIGGER, ncMOVE_RELATIVE | ncAFTER_TRIGGER | ncBEYOND_TARGET,
    ncMOVE_ABSOLUTE, ncMOVE_ABSOLUTE | ncAFTER_TRIGGER, ncMOVE_ABSOLUTE | ncAFTER_TRIGGER | ncBEYOND_TARGET,
    ncMOVE_NEGATIVE, ncMOVE_NEGATIVE | ncAFTER_TRIGGER, //
    ncMOVE_POSITIVE, ncMOVE_POSITIVE | ncAFTER_TRIGGER,
};
constexpr code_set setup_subjects{
    ncSETUP,           ncSETUP_CONTROLLER, ncSETUP_MOTOR_INDUCTION, ncSETUP_MOTOR_SYNCHRON, ncSETUP_MOTOR_PHASING,
    ncSETUP_ISQ_RIPPLE};
constexpr code_set controller_commands{ncSWITCH_ON, ncSWITCH_OFF, ncCONTROLLER_COMMAND};
constexpr code_set starts{ncSTART, ncINIT_START};

using state = command_state;

constexpr action_row commands[] = {
    {{ncPARAMETER_LIST}, any_par_ids(ncINIT), on_axes, accept_list, state::write_list},
    {{ncPARAMETER_LIST}, any_par_ids(ncGET_PAR), on_axes, accept_list, state::read_list},
    {{ncPARAMETER}, any_par_ids(ncSET_PAR), on_axes, accept_service, state::service},
    {{ncPARAMETER}, any_par_ids(ncGET_PAR), on_axes, accept_service, state::service},
    {{ncPARAMETER}, any_par_ids(ncSET_PAR | ncAS_TEXT), on_axes, accept_service, state::service_text},
    {{ncPARAMETER}, any_par_ids(ncGET_PAR | ncAS_TEXT), on_axes, accept_service, state::service_text},
    {{ncPARAMETER_SEQUENCE}, {ncINIT}, on_axes, accept_sequence_init, state::par_sequ_init},
    {{ncNETWORK_COUPLING}, {ncCOUPLING_SEND, ncCOUPLING_RECEIVE}, on_axes, accept_coupling, state::network_coupling},
    {{ncNETWORK_COUPLING}, {ncBROADCAST_POINT}, on_axes, accept_broadcast_point, state::broadcast_point},

    {{ncCONTROLLER}, controller_commands, on_real_axis, nullptr, state::switch_controller},
    {{ncCONTROLLER}, controller_commands, on_virtual_axis, switch_virtual_controller},
    {{ncCONTROLLER}, {ncINIT_SWITCH_ON}, on_axes, accept_init_switch_on, state::controller_init_switch_on},
    {{ncHOMING}, starts, on_axes, accept_homing, state::start_homing},
    {move_subjects, starts, on_axes, accept_move, state::start_move},

    {{ncLIMITS}, {ncINIT}, on_axes, accept_group, state::limits_init},
    {{ncCONTROLLER}, {ncINIT}, on_axes, accept_group, state::controller_init},
    {{ncENCODER_IF}, {ncINIT}, on_axes, accept_group, state::encoder_init},
    {{ncDIG_IN}, {ncINIT}, on_axes, accept_group, state::dig_in_init},
    {{ncBASIS_MOVE}, {ncINIT}, on_axes, accept_group, state::basis_move_init},
    {{ncSTOP_CONF}, {ncINIT}, on_axes, accept_group, state::stop_conf_init},
    {{ncHOMING}, {ncINIT}, on_axes, accept_group, state::homing_init},
    {{ncGLOBAL}, {ncINIT, ncLOAD, ncINIT_LOAD}, on_axes, accept_global, state::global_init},
    {{ncGLOBAL}, {ncSAVE}, on_axes, accept_global, state::global_save},
    {{ncTRG_STOP}, {ncINIT}, on_real_axis, accept_trigger_stop, state::write_trigger_stop},

    {{ncRESERVATION}, {ncSWITCH_ON, ncSWITCH_OFF}, on_axes, reserve},
    {{ncMESSAGES}, {ncCOMMAND_ERROR}, on_axes, accept_command_error, state::command_error},
    {{ncDIG_IN}, {ncFORCE_INPUTS}, on_real_axis, nullptr, state::force_inputs},
    {{ncDRIVE_SIMULATION}, {ncSWITCH_ON, ncSWITCH_OFF}, on_axes, accept_simulation, state::switch_simulation},
    {{ncDRIVE_SIMULATION}, {ncGET_PAR, ncINIT, ncINIT_SWITCH_ON}, on_axes, accept_simulation, state::simulation_init},

    {setup_subjects, {ncSTART}, on_real_axis, accept_setup_start, state::setup_run},
    {setup_subjects, {ncSAVE}, on_real_axis, accept_setup_save, state::setup_save},
    {setup_subjects, {ncSTART, ncSAVE}, on_virtual_axis, report_not_implemented, state::action_error},
};

constexpr action_row stops[] = {
    {{ncMOVE_STOP}, {ncSTOP}, on_axes, accept_stop, state::stop},
    {{ncBASIS_MOVE}, {ncHALT_MOVE}, on_real_axis, accept_halt, state::halt},
    {setup_subjects, {ncSTOP}, on_real_axis, accept_setup_stop, state::stop_setup},
};

} // namespace

Addr32<void>* struct_link_of(const action_request& request)
{
    if ((request.flags & actionFlag::secondStruct) == 0)
        return &request.object.p_user;
    auto* link = request.object.axis().link.second_struct.as<Addr32<void>>();
    return link != nullptr && link->get() != nullptr ? link : nullptr;
}

action_table command_actions()
{
    return commands;
}

action_table stop_actions()
{
    return stops;
}

} // namespace vrd7::man
