// The trace objects, and the NC objects that a trace configuration refers to.
#pragma once

#include "nc_manager/objects/records.h"
#include "nc_manager/trace/mtc.h"

namespace vrd7::man {

// These three take a trace object.

inline ncMULTI_AX_TRACE& trace_record_of(const nc_obj& trace)
{
    return *trace.p_user.as<ncMULTI_AX_TRACE>();
}

inline mutrc_work& trace_work_of(const nc_obj& trace)
{
    return trace.list().mutrc.work[trace.channel];
}

// What `mutrc_state::active` holds while it runs.
inline active_trace identity_of(const nc_obj& trace)
{
    return trace.channel == 0 ? active_trace::user : active_trace::diagnostics;
}

// Null when no trace is active.
nc_obj* active_trace_object(const nc_list& list);

// At start-up: makes the diagnostics service's trace of an object and a record that live as long as the manager. The
// NC task carries its commands out from then on.
void init_diagnostics_trace(nc_list& list, nc_obj& trace, ncMULTI_AX_TRACE& record);

// The object of a drive that a reference from the user leads to; null when it leads to none.
nc_obj* traced_object(const nc_list& list, const void* reference);

// The names of the deployment, for the ".mtc" reader and writer.
class deployed_names final : public object_names {
public:
    explicit deployed_names(const nc_list& list) : list_{list} {}

    void* NcObject_for_NcObjectName(std::string_view name) const override;
    std::optional<std::string_view> name_of_axis(const void* reference) const override;

private:
    const nc_list& list_;
};

} // namespace vrd7::man
