#include "mc_library/drive_services/trace/trace_service.h"

#include "mc_library/core/runtime/report.h"
#include "shared/actions.h"
#include "shared/hand_over.h"
#include "shared/text.h"

namespace vrd7::mc {
namespace {

template <typename CommandArea>
void writeInto(CommandArea& area, const TraceSaveCfg& config)
{
    copyText(area.name, textOf(config.Name));
    copyText(area.device, textOf(config.Device));
    area.target = static_cast<decltype(area.target)>(raw(config.Type));
    area.format = static_cast<decltype(area.format)>(raw(config.Format));
}

} // namespace

TracePointers TracePointers::of(FbId id)
{
    TracePointers trace;
    if (id == FbId::qvNetTrace)
        trace.object_ = NcObjectView::manager();
    else if (id == FbId::qvParTrace || id == FbId::qvParTraceConfig)
        trace.object_ = NcObjectView::multiAxisTrace();
    if (trace.object_.isManager())
        trace.net_ = &trace.object_.netGlobal();
    else if (trace.object_)
        trace.multi_ = trace.object_.record().as<ncMULTI_AX_TRACE>();
    return trace;
}

// Of the multi-axis trace, the record that its message record shows.
const err_rec& TracePointers::statusRecord() const
{
    return net_ != nullptr ? net_->net_trace.save.error_record : multi_->message.shown;
}

bool TracePointers::isDone() const
{
    return observe(net_ != nullptr ? net_->net_trace.save.done : multi_->data_object.done) != 0;
}

bool TracePointers::hasFailed() const
{
    return observe(net_ != nullptr ? net_->net_trace.save.error : multi_->data_object.error) != 0;
}

void TracePointers::writeDataObject(const TraceSaveCfg& config) const
{
    if (net_ != nullptr)
        writeInto(net_->net_trace.save, config);
    else
        writeInto(multi_->data_object, config);
}

TraceAnswer SaveTrace(const TraceSaveCfg& config, FbId id, Ticket& ticket)
{
    const u16 subject = id == FbId::qvNetTrace ? ncNET_TRACE : ncPARAMETER_TRACE;
    const Submission submission = submitLocked(
        id, ticket, subject, ncSAVE, [&config](const TracePointers& trace) { trace.writeDataObject(config); });
    return submission == Submission::submitted ? TraceAnswer::ok : TraceAnswer::busy;
}

// A set failed byte ends the command whatever the status record shows: another block may have acknowledged the
// message that it is the shown record of.
TraceAnswer GetTraceDatObjStatus(ErrorRecord& shown, FbId id, Ticket& ticket)
{
    const TracePointers trace = TracePointers::of(id);
    if (trace.isDone()) {
        trace.lock().release(ticket);
        return TraceAnswer::ok;
    }
    if (!trace.hasFailed())
        return TraceAnswer::busy;
    shown = errorRecordOf(trace.statusRecord());
    trace.lock().release(ticket);
    return TraceAnswer::failed;
}

TraceAnswer AckTraceErrors(FbId id)
{
    const TracePointers trace = TracePointers::of(id);
    McNcaction(trace.object(), ncMESSAGES, ncACKNOWLEDGE, FbId::none);
    const msg_text_req& message = trace.message();
    const bool allAcknowledged =
        observe(message.error_count) == 0 && observe(message.warning_count) == 0 && observe(message.library_count) == 0;
    return allAcknowledged ? TraceAnswer::ok : TraceAnswer::busy;
}

} // namespace vrd7::mc
