#include "mc_library/drive_services/trace/trace_block.h"
#include "shared/actions.h"
#include "shared/hand_over.h"

namespace vrd7::mc {
namespace {

bool isCommand(ParTraceCommand command)
{
    switch (command) {
    case ParTraceCommand::start:
    case ParTraceCommand::stop:
    case ParTraceCommand::save:
    case ParTraceCommand::startAndSave: return true;
    }
    return false;
}

bool starts(ParTraceCommand command)
{
    return command == ParTraceCommand::start || command == ParTraceCommand::startAndSave;
}

// From its start to its end a trace shows 20, and then 2 to 19 while it records and 1 when it has finished; 0 when it
// did not start or was reset.
bool hasStarted(u8 status)
{
    return status != traceStatus::off && status < traceStatus::startRequested;
}

enum class ParTraceStep : u8 {
    idle,
    acknowledge = 10,
    submit = 20,
    await = 30,
    done = 40,
    unsaved = 41, // the trace of a start-and-save has ended without a save
    error = errorStep
};

struct ParTrace : TraceCommand<MC_QV_ParTrace_typ, ParTraceStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock; // the trace's drives are the manager's concern

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute ? begin() : endCall;
        case Step::acknowledge: return acknowledge();
        case Step::submit: return submit();
        case Step::await: return await();
        case Step::done: return holdResult();
        case Step::unsaved: return awaitFall();
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    ncMULTI_AX_TRACE& record() const { return *trace().object().record().as<ncMULTI_AX_TRACE>(); }
    u8 status() const { return observe(record().status); }
    // The stops, by this block, another or another client of the manager, that cancelled the save at the end of the
    // trace that ran.
    u8 stopsTaken() const { return observe(record().stops); }

    Next begin()
    {
        fb.int_error_record = {};
        if (!startOn(trace().object()))
            return endCall;
        if (!isCommand(fb.Command))
            return fail(Error::invalidInput);
        if (starts(fb.Command) && status() > traceStatus::finished)
            return fail(Error::commandNotPossibleNow);
        if (fb.Configuration.Reserved != 0)
            return fail(Error::invalidInput);
        fb.command_latched = fb.Command;
        fb.config_latched = fb.Configuration;
        fb.save_seen = false;
        return Step::acknowledge;
    }

    Next acknowledge()
    {
        fb.Busy = true;
        return AckTraceErrors(id) == TraceAnswer::ok ? Next{Step::submit} : endCall;
    }

    // A start that has waited for another block may find the trace recording by now, and would then take that trace
    // for its own.
    Next submit()
    {
        fb.Busy = true;
        const ParTraceCfg& config = fb.config_latched;
        if (starts(fb.command_latched) && status() > traceStatus::finished)
            return fail(Error::commandNotPossibleNow);
        switch (fb.command_latched) {
        case ParTraceCommand::startAndSave:
            fb.stops_latched = stopsTaken();
            return submitted(submitLocked(id, fb.trace_ticket, ncPARAMETER_TRACE, ncSTART_AND_UPLOAD,
                                          [&config](const TracePointers& trace) {
                                              trace.writeDataObject(config.SaveConfig);
                                              configure(trace, config);
                                          }),
                             Step::await);
        case ParTraceCommand::start:
            return submitted(submitLocked(id, fb.trace_ticket, ncPARAMETER_TRACE, ncSTART,
                                          [&config](const TracePointers& trace) { configure(trace, config); }),
                             Step::await);
        case ParTraceCommand::stop: return submitStop();
        case ParTraceCommand::save:
            return SaveTrace(config.SaveConfig, id, fb.trace_ticket) == TraceAnswer::ok ? Next{Step::await} : endCall;
        }
        return endCall;
    }

    static void configure(const TracePointers& trace, const ParTraceCfg& config)
    {
        trace.object().record().as<ncMULTI_AX_TRACE>()->config = config.TraceConfiguration;
    }

    // A stop goes out without the lock, so that it reaches a trace whose start another block holds it for.
    Next submitStop()
    {
        switch (McNcaction(trace().object(), ncPARAMETER_TRACE, ncSTOP, id)) {
        case Status::ok: return Step::await;
        case Status::busy: return endCall;
        default: return fail(Error::invalidInput);
        }
    }

    Next await()
    {
        fb.Busy = true;
        const u8 shown = status();
        switch (fb.command_latched) {
        case ParTraceCommand::start: return awaitStart(shown);
        case ParTraceCommand::stop: return shown <= traceStatus::finished ? done(Step::done) : endCall;
        case ParTraceCommand::save: return awaitDataObject(Step::done);
        case ParTraceCommand::startAndSave: return awaitSave(shown);
        }
        return endCall;
    }

    Next awaitStart(u8 shown)
    {
        if (hasStarted(shown))
            return done(Step::done);
        return shown == traceStatus::off ? failWithStatusRecord(Error::invalidInput) : endCall;
    }

    // A new edge of Execute gives the trace up and starts anew. A trace that ends without a save, because it did not
    // record or was stopped, leaves the block Busy until Execute falls, but the trace free for other blocks.
    Next awaitSave(u8 shown)
    {
        if (newEdge())
            return Step::idle;
        if (shown >= traceStatus::startRequested)
            return endCall;
        if (hasStarted(shown))
            fb.save_seen = true;
        if (!fb.save_seen)
            return failWithStatusRecord(Error::invalidInput);
        switch (GetTraceDatObjStatus(fb.int_error_record, id, fb.trace_ticket)) {
        case TraceAnswer::ok: return done(Step::done);
        case TraceAnswer::failed: return fail(Error::seeErrorRecord);
        case TraceAnswer::busy: break;
        }
        if (!endedUnsaved(shown))
            return endCall;
        trace().lock().release(fb.trace_ticket);
        return nextCall(Step::unsaved);
    }

    bool endedUnsaved(u8 shown) const
    {
        return shown == traceStatus::off || (shown == traceStatus::finished && stopsTaken() != fb.stops_latched);
    }

    Next awaitFall()
    {
        if (!fb.Execute)
            return Step::idle;
        fb.Busy = true;
        return endCall;
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_ParTrace(MC_QV_ParTrace_typ* instance)
{
    mc::callBlock<mc::ParTrace>(*instance, FbId::qvParTrace);
}
