/*
 * Carries a diagnostics request from its message to its published status. The action id selects a
 * row of a table; row and object ident together give the axes concerned and the slot for the
 * answer. The handler writes into the shared work buffer, and the text is then copied to the slot.
 * With the release bit set, the slot is freed instead and no handler runs. A failure on the way
 * ends in an error answer, and the status is published last in both cases.
 */
#include "nc_manager/diagnostics/execution.h"

#include "nc_manager/config/text_helpers.h"
#include "nc_manager/diagnostics/answer_slot.h"
#include "nc_manager/diagnostics/axis_requests.h"
#include "nc_manager/diagnostics/error_xml.h"
#include "nc_manager/diagnostics/trace_requests.h"
#include "nc_manager/errors/error_records.h"
#include "nc_manager/errors/net_trace.h"
#include "nc_manager/objects/critical_section.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

// Checked and answered, but nothing is registered: an address out of a request text must never be called.
bool XtvMotionAction_DefineExitFunction(const xtv_request& request)
{
    const std::optional<nc_xml> element = XtvMotionAction_InitParseXmlInput(request, "XTV_Motion_DefineExitFunction");
    if (!element)
        return false;
    // An address that reads as 0 is refused; beyond that its value is not used.
    if (nc_text_to_ulong(attribute_of(*element, "PtrFunction")) == 0)
        return fail(request.err, Error::xtvExitFunctionMissing);
    if (nc_text_to_ulong(attribute_of(*element, "PtrFunctionPar")) == 0)
        return fail(request.err, Error::xtvExitArgumentsMissing);
    return true;
}

enum class object_list : u8 { optional, required };

// One row of the table. The slots are pointers to members, so a row can be constant and is applied
// to the service or to an entry only when a request comes.
struct request_kind {
    XtvAction action{};
    bool (*handler)(const xtv_request& request) = nullptr;
    nc_xml_txt_mem xtv_nc_list::*slot = nullptr; // null for a request without an answer
    // With required, the request is refused while the list has no entries.
    object_list list = object_list::optional;
    nc_xml_txt_mem xtv_nc_obj_entry::*axis_slot = nullptr; // null unless it may name an axis
};

constexpr request_kind request_kinds[] = {
    {XtvAction::defineExitFunction, XtvMotionAction_DefineExitFunction},
    {XtvAction::createObjectList, XtvMotionAction_CreateNcObjList, &xtv_nc_list::object_list},
    {XtvAction::axisInfo, XtvMotionAction_GetAxisInfo, &xtv_nc_list::axis_info, object_list::required,
     &xtv_nc_obj_entry::axis_info},
    {XtvAction::errorList, XtvMotionAction_GetErrorList, &xtv_nc_list::error_lists, object_list::required,
     &xtv_nc_obj_entry::error_list},
    {XtvAction::saveNetTrace, XtvMotionAction_SaveNetTrace},
    {XtvAction::createParTraceConfig, XtvMotionAction_CreateParTraceConfig},
    {XtvAction::loadParTraceConfig, XtvMotionAction_LoadParTraceConfig},
    {XtvAction::startParTrace, XtvMotionAction_StartParTrace},
    {XtvAction::stopParTrace, XtvMotionAction_StopParTrace},
    {XtvAction::parTraceInfo, XtvMotionAction_GetParTraceInfo, &xtv_nc_list::trace_info},
    {XtvAction::objectList, XtvMotionAction_GetNcObjList, &xtv_nc_list::object_list},
    {XtvAction::basicInfo, XtvMotionAction_GetBasicInfo, &xtv_nc_list::basic_info, object_list::required},
};

const request_kind* find_kind(u32 action_id)
{
    for (const request_kind& kind : request_kinds) {
        // The release bit is masked out, so a request and the release of its answer find the same
        // row and thus the same slot.
        if (raw(kind.action) == (action_id & ~xtvRelease))
            return &kind;
    }
    return nullptr;
}

// What a request is about, and where its answer is kept.
struct request_target {
    Error fault = Error::none;
    std::span<const xtv_nc_obj_entry> axes;
    nc_xml_txt_mem* slot = nullptr;
};

request_target find_target(xtv_nc_list& service, const request_kind& kind, u32 ident)
{
    if (ident != 0 && kind.axis_slot == nullptr)
        return {Error::xtvObjectIdentNotZero};
    // Checked before the ident is searched, so that a lacking list is reported as such and not as
    // an invalid ident.
    if (kind.list == object_list::required && service.entries.empty())
        return {Error::xtvObjectListMissing};
    // Ident 0 means all listed axes, with the answer in the service's own slot.
    if (ident == 0)
        return {.axes = service.entries, .slot = kind.slot != nullptr ? &(service.*kind.slot) : nullptr};

    xtv_nc_obj_entry* const entry = find_listed_axis(service, ident);
    if (entry == nullptr)
        return {Error::xtvObjectIdentInvalid};
    // axis_slot is not null here, because the first check turned away an ident for kinds without
    // one.
    return {.axes = {entry, 1}, .slot = &(entry->*kind.axis_slot)};
}

bool hand_out(err_rec& err, const xml_writer& answer, nc_xml_txt_mem& slot, xtv_action_rec& record)
{
    // Refused before the slot is touched, so the slot keeps its former answer.
    if (!answer.complete())
        return fail(err, Error::xtvAllocFailed);
    if (!XtvMotionAction_alloc_nc_xml_txt_mem(err, slot, answer.text()))
        return false;
    // Points into the slot, so the answer lasts until the slot is freed or filled again. The
    // length does not count the terminator.
    record.answer = {slot.block.data(), static_cast<u32>(answer.text().size())};
    return true;
}

bool run_request(nc_list& list, err_rec& err, const xtv_message& message)
{
    const request_kind* const kind = find_kind(message.action_id);
    if (kind == nullptr)
        return fail(err, Error::xtvActionIdInvalid);
    const request_target target = find_target(list.xtv, *kind, message.object_ident);
    if (target.fault != Error::none)
        return fail(err, target.fault);
    // Releasing a kind without an answer succeeds and does nothing.
    if ((message.action_id & xtvRelease) != 0)
        return target.slot == nullptr || XtvMotionAction_free_nc_xml_txt_mem(err, *target.slot);

    // The one work buffer serves all requests, so they must run one after another.
    xml_writer answer{list.xtv.work_buffer};
    if (!kind->handler({list, message.record->request, target.axes, answer, err}))
        return false;
    return target.slot == nullptr || hand_out(err, answer, *target.slot, *message.record);
}

// The entry is used only under the lock, since a new list may free it afterwards. What is returned
// is the manager's object, which is not part of the list.
const nc_obj* object_of_ident(const nc_list& list, u32 ident)
{
    const critical_section guard{list.cs_glvar};
    const xtv_nc_obj_entry* const entry = find_listed_axis(list.xtv, ident);
    return entry != nullptr ? entry->deployed->object : nullptr;
}

template <typename First, typename Second>
void trace_pair(nc_list& list, const nc_obj* object, TraceEvent event, First first, Second second)
{
    // Packed, so that no padding gets into the trace: a value of 2 bytes followed by one of 4
    // gives 6 bytes, not 8.
    const struct [[gnu::packed]] {
        First first;
        Second second;
    } data{first, second};
    // Without a listed axis, as for ident 0, the entry goes to the global trace.
    if (object != nullptr)
        write_info_net_trace_pardat6B(object->mod(), TraceScope::object, tag_of(*object), event, bytesOf(data));
    else
        trace_global_bytes(list, event, bytesOf(data));
}

} // namespace

void XtvMotionAction_Execute(nc_list& list, const xtv_message& message)
{
    if (err_rec err{}; !run_request(list, err, message))
        return answer_with_error(list, message, with_time_of_now(list, err));
    XtvMotionAction_NetTrace(list, message, TraceEvent::xtvRequestDone);
    // Published after the answer has been stored, so that a client that sees the status can read
    // it.
    publish(message.record->status, XtvStatus::done);
}

void answer_with_error(nc_list& list, const xtv_message& message, const error_fifo_entry& failure)
{
    XtvMotionAction_NetTrace(list, message, TraceEvent::xtvRequestFailed, failure.record);
    const std::string_view text = XtvMotion_CreateXmlErrorList(list, failure, message.action_id);
    // Cleared so that the record does not keep pointing to the answer of an earlier request.
    message.record->answer = {};
    message.record->error = {text.data(), static_cast<u32>(text.size())};
    publish(message.record->status, XtvStatus::failed);
}

void XtvMotionAction_NetTrace(nc_list& list, const xtv_message& message, TraceEvent event, const err_rec& failure)
{
    const bool failed = failure.number != Error::none;
    // Successes are traced only if the flag is set, failures in any case.
    if (!failed && !list.man_flags.has(man_flag::trace_diagnostics))
        return;
    const nc_obj* const object = object_of_ident(list, message.object_ident);
    trace_pair(list, object, event, message.action_id, failure.number);
    // The first entry ties the error number to the action, this one adds the error's info.
    if (failed)
        trace_pair(list, object, TraceEvent::errorRecord, failure.number, failure.info);
}

} // namespace vrd7::man
