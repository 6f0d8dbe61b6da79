#include "mc_library/drive_services/trace/trace_block.h"
#include "shared/actions.h"
#include "shared/hand_over.h"

namespace vrd7::mc {
namespace {

// A command other than a save is done when the manager object shows its effect.
struct NetTraceEffect {
    NetTraceCommand command;
    u8 NetGlobalTrace::*shows;
    u8 value;
};

constexpr NetTraceEffect effects[] = {
    {NetTraceCommand::on, &NetGlobalTrace::on, 1},
    {NetTraceCommand::off, &NetGlobalTrace::on, 0},
    {NetTraceCommand::reset, &NetGlobalTrace::reset_requested, 0},
    {NetTraceCommand::hold, &NetGlobalTrace::hold_set, 1},
    {NetTraceCommand::release, &NetGlobalTrace::hold_set, 0},
};

enum class NetTraceStep : u8 { idle, submit = 20, await = 30, done = 40, error = errorStep };

struct NetTrace : TraceCommand<MC_QV_NetTrace_typ, NetTraceStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock; // no drive

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute ? begin() : endCall;
        case Step::submit: return submit();
        case Step::await: return await();
        case Step::done: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    bool isSave() const { return fb.command_latched == NetTraceCommand::save; }

    Next begin()
    {
        fb.int_error_record = {};
        if (!startOn(trace().object()))
            return endCall;
        if (fb.Configuration.Reserved != 0)
            return fail(Error::invalidInput);
        fb.command_latched = fb.Command;
        fb.config_latched = fb.Configuration;
        return Step::submit;
    }

    Next submit()
    {
        fb.Busy = true;
        if (isSave())
            return SaveTrace(fb.config_latched.SaveConfig, id, fb.trace_ticket) == TraceAnswer::ok ? Step::await
                                                                                                   : endCall;
        const Submission submission =
            submitLocked(id, fb.trace_ticket, ncNET_TRACE, raw(fb.command_latched), [](const TracePointers&) {});
        return submitted(submission, Step::await);
    }

    // Also when Execute has fallen.
    Next await()
    {
        fb.Busy = true;
        if (isSave())
            return awaitDataObject(Step::done);
        const NetGlobalTrace& shown = trace().object().netGlobal().net_trace;
        for (const NetTraceEffect& effect : effects)
            if (effect.command == fb.command_latched && observe(shown.*effect.shows) != effect.value)
                return endCall;
        return done(Step::done);
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_NetTrace(MC_QV_NetTrace_typ* instance)
{
    mc::callBlock<mc::NetTrace>(*instance, FbId::qvNetTrace);
}
