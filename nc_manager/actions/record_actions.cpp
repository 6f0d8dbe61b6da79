// The requests that concern no NC object and bring a record of their own.
#include "nc_manager/actions/dispatcher.h"
#include "nc_manager/actions/entries.h"
#include "nc_manager/dictionary/par_dictionary.h"
#include "nc_manager/errors/net_trace.h"
#include "shared/hand_over.h"
#include "shared/transfer_records.h"

namespace vrd7::man {
namespace {

Status save_data_module(nc_list& list, ParStructReq& request)
{
    // Only the address of the record is queued, so the caller must keep it alive until the results
    // have arrived. They are cleared first, since the idle task may write them as soon as the
    // message is posted.
    request.clearResults();
    return post_request(list, {idle_code::create_data_module, &request});
}

Status describe_par_id(ParIdInfoRequest& request)
{
    const par_info info = info_par_dat(request.par_id);
    request.type = info.type;
    request.length = info.length;
    return ncOK;
}

Status tell_task_class(const nc_list& list, u8& answer)
{
    const u32 task_class = task_class_of_caller(list);
    // In this case the caller's byte is left as it was, so it must look at the status before it
    // uses the answer.
    if (task_class == 0)
        return Status::badData;
    answer = static_cast<u8>(task_class);
    return ncOK;
}

// A task class has room for one function. A second one is not installed, and its caller is not told so.
Status install_function(nc_list& list, TaskClassFunctionRequest& request, void* error_record)
{
    // Classes count from 1. The check must come before `slot_of` below, which would otherwise be
    // asked for class 0 or for one beyond `taskClassCount`.
    if (request.task_class < 1 || request.task_class > kx::taskClassCount)
        return Status::wrongIndexOrVersion;
    if (error_record == nullptr)
        return Status::missingRecord;
    if (request.function.get() == nullptr || request.argument.get() == nullptr)
        return Status::badData;
    if (observe(list.slot_of(request.task_class).function) != nullptr) {
        request.status = TaskClassFunctionRequest::installed;
        return ncOK;
    }
    // Set before the message is posted: written afterwards, it could overwrite the final status of
    // an idle task that was quicker.
    request.status = TaskClassFunctionRequest::pending;
    return post_request(list, {idle_code::install_task_class_function, &request, error_record});
}

Status McNcaction_pParStruct_execute(nc_list& list, void* record, void* value, u16 subject, u16 action)
{
    // Checked ahead of the codes, so a null record is answered with `missingRecord` even when the
    // subject is unknown too. The branches below may therefore dereference it.
    if (record == nullptr)
        return Status::missingRecord;
    if (subject == ncDATA_MODULE && action == ncSAVE)
        return save_data_module(list, *static_cast<ParStructReq*>(record));
    if (subject == ncPAR_ID_INFO && action == ncGET_INFO)
        return describe_par_id(*static_cast<ParIdInfoRequest*>(record));
    // Here the record is a single byte that receives the answer.
    if (subject == ncTASK_CLASS && action == ncGET_TASK_CLASS)
        return tell_task_class(list, *static_cast<u8*>(record));
    // The only request that uses `value`; it takes it as the error record.
    if (subject == ncTASK_CLASS && action == ncINSTALL_FUNCTION)
        return install_function(list, *static_cast<TaskClassFunctionRequest*>(record), value);

    // Reached when no pair matched. The set tells which half was wrong: ncDATA_MODULE with
    // ncGET_INFO gives `actionNotAllowed`, a subject outside the set gives `subjectNotAllowed`. A
    // new subject above must be added here as well.
    constexpr code_set subjects{ncDATA_MODULE, ncPAR_ID_INFO, ncTASK_CLASS};
    return subjects.has(subject) ? Status::actionNotAllowed : Status::subjectNotAllowed;
}

} // namespace

Status McNcaction_pParStruct(nc_list_head* list, void* record, void* value, u16 subject, u16 action, u16 tag)
{
    nc_list& manager = *static_cast<nc_list*>(list);
    // A tag of 0 keeps the request out of the trace. There is no object to name, so the entries
    // are written as global ones.
    const bool traced = manager.net_trace.fb_events_on && tag != 0;
    if (traced)
        write_global_info_net_trace(manager, {TraceEvent::libraryAction, tag, subject, action});
    const Status status = McNcaction_pParStruct_execute(manager, record, value, subject, action);
    if (traced && status != ncOK)
        write_global_info_net_trace(manager, {TraceEvent::actionStatus, status});
    return status;
}

} // namespace vrd7::man
