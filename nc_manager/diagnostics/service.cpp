#include "nc_manager/diagnostics/service.h"

#include "nc_manager/diagnostics/axis_requests.h"
#include "nc_manager/diagnostics/execution.h"
#include "nc_manager/startup/element.h"
#include "nc_manager/startup/logbook.h"
#include "nc_manager/tasks/install.h"
#include "nc_manager/trace/objects.h"
#include "shared/hand_over.h"
#include "shared/text.h"

#include <algorithm>

namespace vrd7::man {
namespace {

constexpr const char* task_name = "Vrd7XtvTask";
constexpr const char* fifo_name = "Vrd7XtvFifo";
constexpr kx::Priority task_priority = 9;
constexpr u32 stack_size = 0x1000;
constexpr u32 fifo_size = 20 * sizeof(xtv_message);

void XtvMotionIdleTask(void* argument)
{
    nc_list& list = *static_cast<nc_list*>(argument);
    for (;;) {
        xtv_message message;
        if (RtkReadFifo(list.xtv.fifo, &message, sizeof message, kx::waitForever) != kx::ok)
            RtkSleepTaskUsec(kx::tickMicroseconds);
        else if (message.code == xtv_message::request_code)
            XtvMotionAction_Execute(list, message);
    }
}

// An earlier load of the manager may have left the object behind.
kx::Status delete_if_present(const char* name, kx::Status (*remove)(kx::Ident))
{
    kx::Ident ident = 0;
    return RtkGetIdent(name, &ident) == kx::ok ? remove(ident) : kx::ok;
}

struct install_step {
    kx::Status (*run)(nc_list& list);
    const char* function;
    const char* failure_text;
    Error failure;
};

constexpr install_step install_steps[] = {
    {[](nc_list&) { return delete_if_present(task_name, RtkDeleteTask); }, "RtkDeleteTask",
     "Error deleting XTV Motion Task", Error::xtvTaskDeleteFailed},
    {[](nc_list&) { return delete_if_present(fifo_name, RtkDeleteFifo); }, "RtkDeleteFifo",
     "Error deleting XTV Motion Fifo", Error::xtvFifoDeleteFailed},
    {[](nc_list& list) { return RtkCreateFifo(fifo_name, fifo_size, 0, &list.xtv.fifo); }, "RtkCreateFifo",
     "Error creating XTV Motion Fifo", Error::xtvFifoCreateFailed},
    {[](nc_list& list) {
         return RtkCreateTask(task_name, task_priority, stack_size, stack_size, 0, XtvMotionIdleTask, &list,
                              &list.xtv.task.ident);
     },
     "RtkCreateTask", "Error creating XTV Motion Task", Error::xtvTaskCreateFailed},
};

void set_init_error(xtv_nc_list& service, Error error, std::string_view cause, std::string_view consequence)
{
    service.init_error = error;
    copyText(service.init_error_texts[0], cause);
    copyText(service.init_error_texts[1], consequence);
}

void XtvMotionIdleTaskInstall(nc_list& list)
{
    copyText(list.xtv.task.name, task_name);
    for (const install_step& step : install_steps) {
        if (const kx::Status status = step.run(list); status != kx::ok) {
            char field[sizeof list.xtv.init_error_texts[0]];
            TextBuilder cause{field};
            cause.format("Error of %s(): %u", step.function, status);
            return set_init_error(list.xtv, step.failure, cause.text(), step.failure_text);
        }
    }
}

void log_init_error_once(xtv_nc_list& service)
{
    for (auto& text : service.init_error_texts) {
        if (text[0] != '\0')
            log_error(0, "%s", text);
        text[0] = '\0';
    }
}

Status XtvMotionAction_SendMsg(nc_list& list, const xtv_message& message)
{
    xtv_action_rec& record = *message.record;
    record.answer = {};
    record.error = {};
    publish(record.status, XtvStatus::inWork);
    XtvMotionAction_NetTrace(list, message, TraceEvent::xtvRequestPosted);

    const kx::Status status = RtkWriteFifo(list.xtv.fifo, &message, sizeof message);
    if (status == kx::ok)
        return ncOK;
    XtvMotionAction_NetTrace(list, message, TraceEvent::xtvRequestFailed, {.number = Error::xtvFifoWriteFailed});
    publish(record.status, XtvStatus::done); // `failed` would promise an error text
    return Status{static_cast<u16>(status)};
}

} // namespace

void XtvMotionInit(nc_list& list)
{
    constexpr std::string_view function_missing = "XTV Motion: KX function missing";
    init_diagnostics_trace(list, *list.xtv.trace_object, *list.xtv.trace_record);
    if (list.os_fn._siosClockGetTime == nullptr)
        set_init_error(list.xtv, Error::xtvOsFunctionMissing, "XTV Motion: siosClockGetTime()", function_missing);
    else if (list.os_fn.DT_TO_DTStructure == nullptr)
        set_init_error(list.xtv, Error::xtvOsFunctionMissing, "XTV Motion: DT_TO_DTStructure()", function_missing);
    publish(list.xtv.initialised, true);
}

bool has_diagnostics_axis(const nc_list& list)
{
    return std::any_of(list.cfg.deployment.begin(), list.cfg.deployment.end(), XtvMotion_Axis);
}

Status XtvMotionAction_Frame(u32 object_ident, u32 action_id, xtv_action_rec* record)
{
    if (p_nc_list_GLOBAL == nullptr || !observe(p_nc_list_GLOBAL->xtv.initialised))
        return Status::emptyChain;
    if (record == nullptr)
        return Status::missingRecord;

    nc_list& list = *p_nc_list_GLOBAL;
    const xtv_message message{.object_ident = object_ident, .action_id = action_id, .record = record};
    if (list.xtv.init_error == Error::none && list.xtv.task.ident == 0)
        XtvMotionIdleTaskInstall(list);
    if (list.xtv.init_error == Error::none)
        return XtvMotionAction_SendMsg(list, message);

    log_init_error_once(list.xtv);
    answer_with_error(list, message, {.record = {.number = list.xtv.init_error}});
    return ncOK;
}

void end_diagnostics_service(nc_list& list)
{
    publish(list.xtv.initialised, false);
    nc_task_delete(list.os_fn, list.xtv.task);
    if (XtvExitFunction* const function = observe(list.xtv.exit_function))
        function(list.xtv.exit_argument);
}

} // namespace vrd7::man

void XtvMotion_RegisterExitFunction(vrd7::XtvExitFunction* function, void* argument)
{
    if (vrd7::man::nc_list* const list = vrd7::man::get_p_nc_list().list) {
        list->xtv.exit_argument = argument;
        vrd7::publish(list->xtv.exit_function, function);
    }
}
