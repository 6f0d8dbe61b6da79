// The frame of the three blocks that command a trace: the trace record is their object, and ErrorRecord shows what
// the last failure of their command left in its status record.
#pragma once

#include "mc_library/core/runtime/block.h"
#include "mc_library/drive_services/trace/trace_service.h"

namespace vrd7::mc {

template <typename Instance, typename Steps>
struct TraceCommand : Block<Instance, Steps> {
    using Base = Block<Instance, Steps>;
    using Base::Base;
    using Base::fb;
    using Base::id;
    using typename Base::Next;

    static NcObjectView fixedObject(FbId block) { return TracePointers::of(block).object(); }

    // Outputs from the internal copies.
    void afterSteps()
    {
        if (fb.step == idleStep && !fb.Execute)
            fb.int_error_record = {};
        fb.int_busy = fb.Busy;
        fb.ErrorRecord = fb.int_error_record;
    }

    TracePointers trace() const { return TracePointers::of(id); }

    // Done, and the lock given back.
    Next done(Steps ended)
    {
        trace().lock().release(fb.trace_ticket);
        this->report(TraceEvent::blockDone);
        return this->finish(ended);
    }

    Next failWithStatusRecord(Error error)
    {
        fb.int_error_record = errorRecordOf(trace().statusRecord());
        return this->fail(error);
    }

    // The step that awaits a save or a load: busy, done or failed.
    Next awaitDataObject(Steps ended)
    {
        switch (GetTraceDatObjStatus(fb.int_error_record, id, fb.trace_ticket)) {
        case TraceAnswer::ok: return done(ended);
        case TraceAnswer::failed: return this->fail(Error::seeErrorRecord);
        case TraceAnswer::busy: break;
        }
        return Base::endCall;
    }

    Next submitted(Submission submission, Steps next)
    {
        switch (submission) {
        case Submission::submitted: return next;
        case Submission::busy: return Base::endCall;
        case Submission::refused: break;
        }
        return this->fail(Error::invalidInput);
    }
};

} // namespace vrd7::mc
