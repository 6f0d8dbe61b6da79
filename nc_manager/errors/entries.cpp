/*
 * Checks what other modules pass in, turns raw handles and mode numbers into objects and scopes,
 * and hands the work on to the manager's error, trace and text code. Errors are answered with a
 * Status, failed text requests go through fail_message_request, and trace calls report nothing
 * back. A trace call that finds no usable object falls back to the global event code, so a bad
 * handle does not lose the event.
 */
#include "nc_manager/errors/entries.h"

#include "nc_manager/dictionary/message_text.h"
#include "nc_manager/errors/error_records.h"
#include "nc_manager/errors/net_trace.h"
#include "nc_manager/objects/records.h"
#include "nc_manager/tasks/idle_message.h"
#include "shared/message_text.h"

namespace vrd7::man {
namespace {

void post_text_request(nc_list& list, msg_text_req& request)
{
    if (list.idle_fifo_id == 0)
        return fail_message_request(request, "NcIdleTask ID zero: Text not possible");
    // The idle message carries only the address of the request, so the request must stay alive
    // until the idle task has worked on it.
    const kx::Status status = post_idle_message(list, {idle_code::message_text, &request});
    if (status != kx::ok)
        fail_message_request(request, "NcIdleTask message error: %u", status);
}

} // namespace

Status EnterErrorRecord(nc_list_head* /*list*/, const void* handle, const err_rec* record)
{
    const found_object found = object_of_handle(handle);
    if (found.object == nullptr)
        return found.status;
    // Tested here so that the caller gets a status; enqueue would drop the record silently for an
    // object without a message record.
    if (!found.object->p_msg)
        return Status::objectTypeNotAllowed;
    if (record == nullptr)
        return Status::missingRecord;
    // Such a record would raise a counter without reporting an error.
    if (record->number == Error::none)
        return Status::badData;
    write_err_rec(*found.object, *record);
    return Status::ok;
}

void NetTraceInfo_MC_FB(nc_list_head* list, const void* handle, u16 mode, u16 event, u16 a, u16 b, u16 c)
{
    auto* const manager = static_cast<nc_list*>(list);
    const auto scope = static_cast<TraceScope>(mode);
    if (manager == nullptr || !manager->net_trace.fb_events_on || scope > TraceScope::global)
        return;

    const trace_words words{event, a, b, c};
    // The handle is not looked up for the global scope, so its value does not matter there.
    const nc_obj* object = scope == TraceScope::global ? nullptr : object_of_handle(handle).object;
    if (object == nullptr)
        write_global_info_net_trace(*manager, words);
    else if (scope == TraceScope::module)
        write_global_info_net_trace(object->mod(), words);
    else
        write_info_net_trace(*object, words);
}

void NetTraceInfo_pardat6B(const void* handle, u16 mode, u8 third, u8 fourth, ParId parId, const u8* sixBytes)
{
    // A null pointer gives an empty value, which is traced as six zero bytes. Any other pointer
    // must lead to six readable bytes.
    const Bytes value{sixBytes, sixBytes != nullptr ? 6U : 0U};
    const auto scope = static_cast<TraceScope>(mode);
    const nc_obj* object = scope == TraceScope::global ? nullptr : object_of_handle(handle).object;
    // An object of other hardware is traced globally too, with `third` and `fourth` in place of
    // its tag. No list is passed in, hence the global pointer.
    if (object != nullptr && object->hw_id == HardwareId::vrd7)
        write_info_net_trace_pardat6B(object->mod(), scope, tag_of(*object), parId, value);
    else if (p_nc_list_GLOBAL != nullptr)
        trace_global_bytes(*p_nc_list_GLOBAL, parId, value, {third, fourth});
}

void message_text_export(nc_list_head* list, msg_text_req* request, u16 mode)
{
    if (list == nullptr || request == nullptr || !accept_message_request(*request))
        return;
    auto& manager = static_cast<nc_list&>(*list);
    switch (mode) {
    case messageText::atOnce: return message_text(manager.texts, *request);
    case messageText::inIdleTask: return post_text_request(manager, *request);
    default: return fail_message_request(*request, "Invalid mode: %u", mode);
    }
}

} // namespace vrd7::man
