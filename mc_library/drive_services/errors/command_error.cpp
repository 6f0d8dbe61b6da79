/*
 * Passes a command error value for an axis to the manager and waits for the drive's answer. The
 * value is latched at the rising Execute, then the block waits for the initialisation, submits
 * until the manager accepts, and reads the answer bytes in the axis record. That record belongs to
 * the axis, not to the block instance.
 */
#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/nc_action.h"
#include "shared/hand_over.h"

#include <vrd7/axis_errors.h>

namespace vrd7::mc {
namespace {

enum class CommandErrorStep : u8 { idle, awaitInit, submit, awaitDrive, done = 200, error = errorStep };

struct CommandError : Block<MC_QV_CommandError_typ, CommandErrorStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute ? begin() : endCall;
        case Step::awaitInit: return awaitInit() ? Next{Step::submit} : endCall;
        case Step::submit: return submit();
        case Step::awaitDrive: return awaitDrive();
        case Step::done: return holdResult();
        // A new edge also leaves the error, by way of idle, so that begin() starts the next run.
        case Step::error: return !fb.Execute || newEdge() ? Next{Step::idle} : endCall;
        }
        return endCall;
    }

private:
    Next begin()
    {
        if (!start())
            return endCall;
        fb.command_latched = fb.Command;
        fb.Busy = true;
        return Step::awaitInit;
    }

    // The manager takes the value from the axis record, and clears the done and failed bytes when it accepts.
    Next submit()
    {
        fb.Busy = true;
        // Written before each try, as the record must hold this block's value at the moment the
        // manager accepts.
        axis.user().command_error.value = fb.command_latched;
        return McNcaction(axis, ncMESSAGES, ncCOMMAND_ERROR, id) == Status::ok ? Step::awaitDrive : endCall;
    }

    Next awaitDrive()
    {
        fb.Busy = true;
        const AxisCommandError& answer = axis.user().command_error;
        if (observe(answer.done) != 0)
            return finish(Step::done);
        // Done is looked at first; with neither byte set, the block asks again in the next call.
        return observe(answer.error) != 0 ? fail(Error::invalidInput) : endCall;
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_CommandError(MC_QV_CommandError_typ* instance)
{
    mc::callBlock<mc::CommandError>(*instance, FbId::qvCommandError);
}
