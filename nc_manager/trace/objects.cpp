/*
 * Finds the NC objects behind references and names, for the recorders and for the ".mtc" reader
 * and writer. Lookups by name go through the deployment, lookups by reference through the
 * manager's object list. The trace of the diagnostics service is set up here too, as an altered
 * copy of the user's trace object.
 */
#include "nc_manager/trace/objects.h"

#include "nc_manager/objects/user_records.h"
#include "shared/hand_over.h"
#include "shared/text.h"

namespace vrd7::man {

nc_obj* active_trace_object(const nc_list& list)
{
    switch (list.mutrc.active) {
    case active_trace::user: return &list.trace_object();
    case active_trace::diagnostics: return list.mutrc.diagnostics_object;
    case active_trace::none: break;
    }
    return nullptr;
}

void init_diagnostics_trace(nc_list& list, nc_obj& trace, ncMULTI_AX_TRACE& record)
{
    // The copy still has the self pointer and the channel of the user's object. The raised
    // channel, 1 after the user's 0, selects the second work area and the diagnostics identity.
    trace = list.trace_object();
    trace.self = &trace;
    ++trace.channel;
    attach_user_record(trace, record);
    // Comes last, so that whoever finds the pointer finds a finished object.
    publish(list.mutrc.diagnostics_object, &trace);
}

nc_obj* traced_object(const nc_list& list, const void* reference)
{
    if (reference == nullptr)
        return nullptr;
    // The word is compared, never followed: it can hold anything.
    const auto named = load<Addr32<nc_obj_head>>({static_cast<const u8*>(reference), sizeof(Addr32<nc_obj_head>)});
    for (nc_obj& object : list.objects()) {
        // An object in the manager's own module belongs to no drive, so a match with it gives null
        // too.
        if (&object == named.get())
            return &object.mod() != &list.manager_mod ? &object : nullptr;
    }
    return nullptr;
}

void* deployed_names::NcObject_for_NcObjectName(std::string_view name) const
{
    const nc_depl_rec* const record = find_deployed(list_.cfg.deployment, name);
    if (record == nullptr || record->object == nullptr)
        return nullptr;
    // During an NC test the object works on a copy of the variable, which is not to be kept.
    return record->variable != nullptr ? record->variable : record->object->p_user.get();
}

std::optional<std::string_view> deployed_names::name_of_axis(const void* reference) const
{
    const nc_obj* const object = traced_object(list_, reference);
    if (object == nullptr || !object->is_axis())
        return std::nullopt;
    return textOf(object->user_header().name);
}

} // namespace vrd7::man
