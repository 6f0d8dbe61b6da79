/*
 * Runs the manager's slow work in one endless loop: messages are put into a FIFO, and nc_man()
 * takes them out one by one and lets handle() choose the function by the message's code. Many
 * arguments are pointers, so what they point to must stay valid until the message has been
 * handled. Results go back through the request records or through fields of the nc_list that the
 * cyclic tasks watch.
 */
#include "nc_manager/tasks/idle_task.h"

#include "nc_manager/boot/basis_init.h"
#include "nc_manager/boot/monitor.h"
#include "nc_manager/dictionary/message_text.h"
#include "nc_manager/errors/error_records.h"
#include "nc_manager/errors/net_trace_control.h"
#include "nc_manager/hardware/hardware_info.h"
#include "nc_manager/nc_link/commands.h"
#include "nc_manager/nc_link/table.h"
#include "nc_manager/objects/critical_section.h"
#include "nc_manager/safety/logbook.h"
#include "nc_manager/startup/element.h"
#include "nc_manager/storage/requests.h"
#include "nc_manager/tasks/idle_message.h"
#include "nc_manager/tasks/task_class_task.h"
#include "nc_manager/trace/commands.h"
#include "nc_manager/transfer/drive_trace.h"
#include "nc_manager/transfer/hprio.h"
#include "nc_manager/transfer/setup_tables.h"
#include "shared/actions.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

constexpr u32 start_poll_ticks = 1000;

// Holds the task back until the anchor record is no longer passive and the published list reports
// Status::ok. Messages posted before that stay in the FIFO, as nothing reads it yet.
void await_published_manager()
{
    while (anchor_record().passive != 0 || get_p_nc_list().status != Status::ok)
        RtkSleepTaskUsec(start_poll_ticks * kx::tickMicroseconds);
}

// With a substitute, the text is put together there, and just the status and the lines are copied
// back to the request.
void answer_message_text(nc_list& list, msg_text_req& request, msg_text_req* substitute)
{
    message_text(list.texts, substitute != nullptr ? *substitute : request);
    if (substitute != nullptr) {
        publish(request.status, substitute->status);
        publish(request.lines, substitute->lines);
    }
}

// The state leaves init_posted before the work starts. In both states advance_manager_state()
// answers basis_init, so the NC task keeps off the drives meanwhile.
void run_basis_init(nc_list& list, manager_state request)
{
    publish(list.cyc_state, manager_state::init_running);
    BasisInitExecute(list, request);
    BasisInitEpilogue(list);
}

// Setting or clearing a bit reads and rewrites the whole flag byte, so it is done under the
// critical section. An action other than ncSWITCH_ON or ncSWITCH_OFF changes nothing.
void reserve_object(nc_obj& object, u32 action)
{
    const critical_section guard{object.list().cs_glvar};
    if (action == ncSWITCH_ON)
        object.obj_flags |= nc_obj::reservedAgainstLibrary;
    else if (action == ncSWITCH_OFF)
        object.obj_flags &= static_cast<u8>(~nc_obj::reservedAgainstLibrary);
}

void handle(nc_list& list, const nc_idle_msg& message)
{
    // The arguments carry no type, so each case has to read them just as the poster of that code
    // stored them: as<>() for a pointer, number() for a value.
    const auto& [code, first, second, third] = message;
    switch (code) {
    case idle_code::nc_link_init:
        nclink_init(list);
        // Cleared after the initialisation has run, so the request stays visible for as long as
        // the work lasts.
        list.nc_link.init_request = 0;
        break;
    case idle_code::nc_link_command: nclink_cmd_exe(list); break;
    case idle_code::message_text:
        // The substitute may be null and is therefore passed on as a pointer. Arguments that are
        // dereferenced in this switch must not be null.
        answer_message_text(list, *first.as<msg_text_req>(), second.as<msg_text_req>());
        break;
    // The number is the raw state that post_basis_init() packed, so 8, 9 or 10 arrives here and
    // becomes the kind of initialisation again.
    case idle_code::basis_init: run_basis_init(list, static_cast<manager_state>(first.number())); break;
    case idle_code::network_init:
        serve_network_init_request(*first.as<nc_mod>(), static_cast<init_step>(second.number()));
        break;
    case idle_code::read_boot_state: serve_boot_state_request(*first.as<nc_mod>()); break;
    case idle_code::reset_network_trace: rzt_cmd_reset_network_trace(list, list.net_global()); break;
    case idle_code::install_task_class_function:
        install_task_class_function(list, *first.as<TaskClassFunctionRequest>(), *second.as<err_rec>());
        break;
    // The object is the second argument here and for hprio_command, but the first for
    // multi_axis_trace_command.
    case idle_code::channel_object_command: rzt_command_execute(*second.as<nc_obj>()); break;
    case idle_code::multi_axis_trace_command: rzt_mutrc_command_execute(*first.as<nc_obj>()); break;
    case idle_code::hprio_fifo: rzt_hprio_command_execute(list, nullptr); break;
    case idle_code::hprio_command: rzt_hprio_command_not_in_fifo_execute(*second.as<nc_obj>()); break;
    case idle_code::load_init_par: serve_load_init_par(*first.as<nc_obj>()); break;
    case idle_code::save_init_par: serve_save_init_par(*first.as<nc_obj>()); break;
    case idle_code::setup_init_par:
        rzt_cmd_setup_ini_apt_par(*first.as<nc_obj>(), *second.as<AxisSetup>(), *third.as<par_init_list>());
        break;
    case idle_code::save_network_trace:
        serve_save_network_trace(*first.as<nc_mod>(), second.as<nc_obj>(), *third.as<NetTraceSave>());
        break;
    case idle_code::create_data_module:
        serve_create_data_module(list, *first.as<ParStructReq>(), second.as<nc_obj>());
        break;
    case idle_code::read_safety_logbook: read_safety_logger(list); break;
    case idle_code::read_hardware_info: rzt_read_drive_hw_info_all_ncmod(list); break;
    case idle_code::reserve_object: reserve_object(*first.as<nc_obj>(), second.number()); break;
    default: break;
    }
}

} // namespace

// The FIFO gets the message's address and size, so its entries must have room for a whole
// nc_idle_msg. The kernel's status is handed back, and the poster has to deal with a message that
// was not taken.
kx::Status post_idle_message(nc_list& list, const nc_idle_msg& message)
{
    return RtkWriteFifo(list.idle_fifo_id, &message, sizeof message);
}

void nc_man(void* argument)
{
    nc_list& list = *static_cast<nc_list*>(argument);
    await_published_manager();
    for (;;) {
        nc_idle_msg message;
        // After a failed read the task sleeps for a tick; if the read kept failing at once, the
        // loop would otherwise spin without a pause.
        if (RtkReadFifo(list.idle_fifo_id, &message, sizeof message, kx::waitForever) == kx::ok)
            handle(list, message);
        else
            RtkSleepTaskUsec(kx::tickMicroseconds);
    }
}

void write_err_rec_into_NcObjects_and_NetTrace(nc_mod& mod, const err_rec& record, nc_obj* object)
{
    if (object != nullptr)
        write_err_rec(*object, record);
    else
        write_err_rec_all(mod, record);
}

} // namespace vrd7::man
