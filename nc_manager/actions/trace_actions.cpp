// The actions on the multi-axis trace objects.
#include "nc_manager/actions/request.h"
#include "nc_manager/trace/objects.h"
#include "shared/hand_over.h"

#include <utility>

namespace vrd7::man {
namespace {

Status refuse_while_active(const action_request& request)
{
    only_report(request.object.cmd, Error::traceActive);
    return ncOK;
}

void clear_results(nc_obj& trace)
{
    TraceDataObject& shown = trace_record_of(trace).data_object;
    shown.ident = 0;
    shown.done = 0;
    shown.error = 0;
}

Status accept_start(const action_request& request)
{
    nc_obj& trace = request.object;
    mutrc_state& traces = trace.list().mutrc;
    if (traces.active != active_trace::none)
        return refuse_while_active(request);

    traces.active = identity_of(trace);
    traces.stopping = false;
    traces.upload_at_end = request.action == ncSTART_AND_UPLOAD;
    if (traces.upload_at_end)
        clear_results(trace);
    trace_record_of(trace).status = traceStatus::startRequested;
    if (traces.active == active_trace::diagnostics)
        trace_record_of(trace.list().trace_object()).status = traceStatus::heldByDiagnostics;
    return ncOK;
}

// Also a stop through the other trace object stops the trace that runs. It is counted only when it cancels the save at
// the end: once the save has begun, the trace ends with its done or error byte all the same.
Status accept_stop(const action_request& request)
{
    nc_list& list = request.object.list();
    mutrc_state& traces = list.mutrc;
    if (traces.active == active_trace::none)
        return ncOK;
    traces.stopping = true;
    const bool cuts_save_short = std::exchange(traces.upload_at_end, false);
    if (nc_obj* const active = active_trace_object(list); active != nullptr && cuts_save_short) {
        u8& stops = trace_record_of(*active).stops;
        publish(stops, static_cast<u8>(stops + 1));
    }
    return ncOK;
}

// Whatever keeps the command from succeeding, also a refusal, it ends with the error byte.
Status accept_data_object_command(const action_request& request)
{
    clear_results(request.object);
    trace_work_of(request.object).result = data_object_result::error;
    return ncOK;
}

// The save lists the drives anew, and a running trace needs its list to give them back.
Status accept_save_data(const action_request& request)
{
    accept_data_object_command(request);
    return request.object.list().mutrc.active == identity_of(request.object) ? refuse_while_active(request) : ncOK;
}

Status accept_load_config(const action_request& request)
{
    accept_data_object_command(request);
    const u8 status = trace_record_of(request.object).status;
    const bool records = traceStatus::isActive(status) && status != traceStatus::heldByDiagnostics;
    return records ? refuse_while_active(request) : ncOK;
}

constexpr code_set on_trace{ncMULTI_AX_TRACE_OBJECT};

constexpr action_row actions[] = {
    {{ncPARAMETER_TRACE}, {ncSTART, ncSTART_AND_UPLOAD}, on_trace, accept_start, command_state::trace_start},
    {{ncPARAMETER_TRACE}, {ncSTOP}, on_trace, accept_stop, command_state::trace_stop},
    {{ncPARAMETER_TRACE}, {ncSAVE, ncSAVE_TRACE_DATA}, on_trace, accept_save_data, command_state::trace_save_data},
    {{ncTRACE_CONF}, {ncLOAD}, on_trace, accept_load_config, command_state::trace_load_config},
    {{ncTRACE_CONF}, {ncSAVE}, on_trace, accept_data_object_command, command_state::trace_save_config},
};

} // namespace

action_table trace_object_actions()
{
    return actions;
}

} // namespace vrd7::man
