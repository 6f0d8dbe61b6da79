/*
 * Wraps the calls of the different clients into one `action_request` and passes it to the
 * dispatcher. Entries that receive an object head downcast it; the two that receive a user record
 * first look up the object and answer busy while its `takenByNcTest` flag is set. All of them end
 * in `execute_traced`, so they differ only in the request flags, the trace event and the checks
 * made beforehand.
 */
#include "nc_manager/actions/entries.h"

#include "nc_manager/actions/dispatcher.h"
#include "nc_manager/errors/error_records.h"
#include "nc_manager/errors/net_trace.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

nc_obj& object_of(nc_obj_head* head)
{
    return *static_cast<nc_obj*>(head);
}

// Announces the request in the network trace, and adds its status unless that is ncOK.
Status execute_traced(const action_request& request, trace_words announcement)
{
    // Decided once, before the dispatch, so that a status entry never appears without its
    // announcement, even if `fb_events_on` changes during the call.
    const bool traced = request.object.list().net_trace.fb_events_on && (request.flags & actionFlag::untraced) == 0;
    if (traced)
        write_info_net_trace(request.object, announcement);
    const Status status = ncaction_hw_execute(request);
    if (traced && status != ncOK)
        write_info_net_trace(request.object, {TraceEvent::actionStatus, status});
    return status;
}

Status execute_as(TraceEvent client, const action_request& request)
{
    return execute_traced(request, {client, request.subject, request.action});
}

Status execute_for_package(TraceEvent client, void* user_record, u16 subject, u16 action, u16 flags)
{
    const found_object found = object_of_user_record(user_record);
    if (found.object == nullptr)
        return found.status;
    // Tested only on the way in through a user record; the entries that are given an object do not
    // look at this flag.
    if ((observe(found.object->obj_flags) & nc_obj::takenByNcTest) != 0)
        return Status::busy;
    return execute_as(client, {*found.object, subject, action, flags});
}

} // namespace

Status ncaction_hw(nc_obj_head* object, u16 subject, u16 action)
{
    return execute_as(TraceEvent::ncAction, {object_of(object), subject, action, 0});
}

Status MC_ncaction_hw(nc_obj_head* object, u16 subject, u16 action, u16 fb_id)
{
    // With an FB id of 0 neither the announcement nor a bad status reaches the trace.
    const u16 flags = fb_id == 0 ? actionFlag::untraced : 0;
    return execute_traced({object_of(object), subject, action, flags},
                          {TraceEvent::libraryAction, fb_id, subject, action});
}

Status QLW_ncaction_hw(void* user_record, u16 subject, u16 action, u16 option)
{
    // Of the caller's option only the `untraced` part gets through; other bits are dropped, and
    // `passesGate` is set in any case.
    const u16 flags = actionFlag::passesGate | (option & actionFlag::untraced);
    return execute_for_package(TraceEvent::otherPackageAction, user_record, subject, action, flags);
}

Status CNC_ncaction_hw(void* user_record, u16 subject, u16 action, u16 flags)
{
    // Here the caller's flags go through unfiltered, unlike the option of `QLW_ncaction_hw`.
    return execute_for_package(TraceEvent::cncAction, user_record, subject, action, flags);
}

Status XtvMotion_ncaction_hw(nc_obj_head* object, u16 subject, u16 action)
{
    constexpr u16 flags = actionFlag::neverInline | actionFlag::passesGate;
    return execute_as(TraceEvent::xtvAction, {object_of(object), subject, action, flags});
}

// The error about a damaged user record can itself still be acknowledged.
Status MotionComp_ncaction_hw(nc_obj_head* object, u16 subject, u16 action)
{
    nc_obj& target = object_of(object);
    // Only this one pair of codes is exempt: reading the message text of such an object is still
    // answered with busy.
    if (!target.user_record_intact() && !(subject == ncMESSAGES && action == ncACKNOWLEDGE)) {
        write_err_rec(target, Error::objectDataInvalid);
        return Status::busy;
    }
    return execute_as(TraceEvent::motionCompAction, {target, subject, action, actionFlag::neverInline});
}

} // namespace vrd7::man
