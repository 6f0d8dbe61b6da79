#include "mc_library/drive_services/trace/trace_block.h"
#include "shared/actions.h"
#include "shared/hand_over.h"

namespace vrd7::mc {
namespace {

// A configuration can be loaded while no trace of the program records.
bool admitsLoad(u8 status)
{
    return status <= traceStatus::finished || status == traceStatus::heldByDiagnostics;
}

enum class ParTraceConfigStep : u8 { idle, acknowledge = 10, submit = 20, await = 30, done = 40, error = errorStep };

struct ParTraceConfig : TraceCommand<MC_QV_ParTraceConfig_typ, ParTraceConfigStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock; // no drive

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute ? begin() : endCall;
        case Step::acknowledge: return acknowledge();
        case Step::submit: return submit();
        case Step::await: return await();
        case Step::done: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    ncMULTI_AX_TRACE& record() const { return *trace().object().record().as<ncMULTI_AX_TRACE>(); }

    Next begin()
    {
        fb.int_error_record = {};
        if (!startOn(trace().object()))
            return endCall;
        if (fb.Command != TraceConfigCommand::save && fb.Command != TraceConfigCommand::load)
            return fail(Error::invalidInput);
        if (fb.DataAddress == nullptr)
            return fail(Error::invalidDataAddress);
        fb.command_latched = fb.Command;
        fb.address_latched = fb.DataAddress;
        fb.data_latched = *fb.DataAddress;
        fb.save_config_latched = fb.SaveConfig;
        return Step::acknowledge;
    }

    // One acknowledge, whatever is left.
    Next acknowledge()
    {
        fb.Busy = true;
        AckTraceErrors(id);
        return Step::submit;
    }

    Next submit()
    {
        fb.Busy = true;
        const TraceSaveCfg& target = fb.save_config_latched;
        if (fb.command_latched == TraceConfigCommand::load) {
            if (!admitsLoad(observe(record().status)))
                return fail(Error::commandNotPossibleNow);
            return submitted(submitLocked(id, fb.trace_ticket, ncTRACE_CONF, ncLOAD,
                                          [&target](const TracePointers& trace) { trace.writeDataObject(target); }),
                             Step::await);
        }
        const TraceConfiguration& config = fb.data_latched.TraceConfiguration;
        return submitted(submitLocked(id, fb.trace_ticket, ncTRACE_CONF, ncSAVE,
                                      [&target, &config](const TracePointers& trace) {
                                          trace.writeDataObject(target);
                                          trace.object().record().as<ncMULTI_AX_TRACE>()->config = config;
                                      }),
                         Step::await);
    }

    Next await()
    {
        fb.Busy = true;
        if (fb.command_latched == TraceConfigCommand::load)
            return awaitLoad();
        // A new edge of Execute gives the save up and starts anew.
        if (newEdge())
            return Step::idle;
        return awaitDataObject(Step::done);
    }

    Next awaitLoad()
    {
        const Next next = awaitDataObject(Step::done);
        if (fb.Done) {
            ParTraceConfigData& data = *fb.address_latched;
            data.TraceConfiguration = record().config;
            data.Word0 = 0;
        }
        return next;
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_ParTraceConfig(MC_QV_ParTraceConfig_typ* instance)
{
    mc::callBlock<mc::ParTraceConfig>(*instance, FbId::qvParTraceConfig);
}
