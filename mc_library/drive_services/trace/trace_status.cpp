#include "mc_library/core/runtime/block.h"
#include "mc_library/drive_services/trace/trace_service.h"
#include "shared/hand_over.h"

namespace vrd7::mc {
namespace {

u8 statusOf(NcObjectView trace)
{
    if (trace.isManager())
        return observe(trace.netGlobal().net_trace.on);
    return observe(trace.record().as<ncMULTI_AX_TRACE>()->status);
}

enum class TraceStatusStep : u8 { idle, read = 10, error = errorStep };

// While enabled, shows the state of the trace of the block: of the network trace, or of the multi-axis trace.
template <typename Instance, FbId commanding>
struct TraceStatus : Block<Instance, TraceStatusStep> {
    using Base = Block<Instance, TraceStatusStep>;
    using typename Base::Next;
    using Step = TraceStatusStep;
    using Base::fb;

    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock; // no drive

    static NcObjectView fixedObject(FbId /*block*/) { return TracePointers::of(commanding).object(); }

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Enable ? begin() : Base::endCall;
        case Step::read: return read();
        case Step::error: return this->holdError();
        }
        return Base::endCall;
    }

    void afterSteps()
    {
        if (fb.step != raw(Step::read))
            fb.Status = 0;
    }

private:
    Next begin()
    {
        if (fb.Configuration.Reserved != 0)
            return this->fail(Error::invalidInput);
        fb.Busy = true;
        return this->accept(Step::read);
    }

    Next read()
    {
        if (!fb.Enable)
            return Step::idle;
        if (!this->object)
            return this->fail(Error::libraryInitFailed);
        fb.Busy = true;
        fb.Valid = true;
        fb.Status = statusOf(this->object);
        return Base::endCall;
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_ReadNetTraceStatus(MC_QV_ReadNetTraceStatus_typ* instance)
{
    mc::callBlock<mc::TraceStatus<MC_QV_ReadNetTraceStatus_typ, FbId::qvNetTrace>>(*instance,
                                                                                   FbId::qvReadNetTraceStatus);
}

void vrd7::MC_QV_ReadParTraceStatus(MC_QV_ReadParTraceStatus_typ* instance)
{
    mc::callBlock<mc::TraceStatus<MC_QV_ReadParTraceStatus_typ, FbId::qvParTrace>>(*instance,
                                                                                   FbId::qvReadParTraceStatus);
}
