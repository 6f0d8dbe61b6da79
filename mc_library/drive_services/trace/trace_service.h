// What the blocks of the two traces share: the records of a trace, found by the id of the block, and the four steps of
// a command on them. A command area is guarded by its trace's lock from the moment a command is written into it until
// that command is done; the block keeps the ticket.
#pragma once

#include "mc_library/core/runtime/nc_object.h"

#include <vrd7/trace.h>

namespace vrd7::mc {

// What a trace service answers.
enum class TraceAnswer : u16 {
    ok = 0,        // submitted, or done
    busy = 0xFFFE, // call again
    failed = 0xFFFF,
};

// The record of the trace that a block commands: the network trace of the manager object for MC_QV_NetTrace, the
// multi-axis trace for MC_QV_ParTrace and MC_QV_ParTraceConfig. Empty for other blocks and for a record that the
// library did not obtain.
class TracePointers {
public:
    static TracePointers of(FbId id);

    explicit operator bool() const { return static_cast<bool>(object_); }
    NcObjectView object() const { return object_; }
    KeyedLock& lock() const { return *object_.traceLock(); }
    const msg_text_req& message() const { return object_.message(); }
    // The error record of the last save or command.
    const err_rec& statusRecord() const;
    bool isDone() const;
    bool hasFailed() const;

    // Into the command area: name and device, cut to their fields, target and format.
    void writeDataObject(const TraceSaveCfg& config) const;

private:
    NcObjectView object_;
    ncNET_GLOBAL* net_ = nullptr;
    ncMULTI_AX_TRACE* multi_ = nullptr;
};

// Takes the lock, writes the data object and submits the save of the trace's data. The lock stays taken when the
// save has gone out; else it is given back, and the answer is busy.
TraceAnswer SaveTrace(const TraceSaveCfg& config, FbId id, Ticket& ticket);

// Whether the command in the command area is done. The lock is given back when it is done or has failed; a failure
// fills `shown` with the status record.
TraceAnswer GetTraceDatObjStatus(ErrorRecord& shown, FbId id, Ticket& ticket);

// Acknowledges a message of the trace. Busy while any stays unacknowledged.
TraceAnswer AckTraceErrors(FbId id);

enum class Submission : u8 { submitted, busy, refused };

// Takes the lock, has `prepare` write the command area, and submits the action. The lock stays taken only when the
// action has gone out.
template <typename Prepare>
Submission submitLocked(FbId id, Ticket& ticket, u16 subject, u16 action, Prepare prepare)
{
    const TracePointers trace = TracePointers::of(id);
    if (!trace.lock().take(ticket))
        return Submission::busy;
    prepare(trace);
    switch (McNcaction(trace.object(), subject, action, id)) {
    case Status::ok: return Submission::submitted;
    case Status::busy: trace.lock().release(ticket); return Submission::busy;
    default: trace.lock().release(ticket); return Submission::refused;
    }
}

} // namespace vrd7::mc
