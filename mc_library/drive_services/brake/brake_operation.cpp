/*
 * Sends a single apply or release command to the brake of an axis whose controller is off, and
 * reports done once the drive has taken the list. accept() checks and latches the command, send()
 * repeats until the list goes out, and awaitList() turns its outcome into done or an error.
 */
#include "mc_library/drive_services/brake/brake_commands.h"

namespace vrd7::mc {
namespace {

enum class BrakeOperationStep : u8 { idle, send, awaitList, done = 5, error = errorStep };

struct BrakeOperation : Block<MC_QV_BrakeOperation_typ, BrakeOperationStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute && start() ? accept() : endCall;
        // A new edge starts over from idle as long as the command has not gone out; awaitList no
        // longer looks for one.
        case Step::send: return newEdge() ? Step::idle : send();
        case Step::awaitList: return awaitList();
        case Step::done: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    // The tests come before the wait for the axis' initialisation.
    Next accept()
    {
        if (axis.isVirtual())
            return fail(Error::wrongAxisType);
        // Stops a number above the last command here, since brakeCommandCode() would turn anything
        // that is not apply into a release.
        if (raw(fb.Command) > raw(BrakeCommand::release))
            return fail(Error::invalidInput);
        // errorStop is named apart because the comparison goes by the order of the state values
        // and would refuse it.
        if (!axis.isIn(AxisState::errorStop) && axis->state_word > AxisState::disabled)
            return fail(Error::wrongState);
        if (axis.isControllerOn())
            return fail(Error::brakeWithControllerOn);
        // send() may run in many calls before the list goes out, so it works on this copy and not
        // on the input.
        fb.command_latched = fb.Command;
        fb.Busy = true;
        return Step::send;
    }

    Next send()
    {
        fb.Busy = true;
        if (!require(Check::sameAxis | Check::initialised))
            return endCall;
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        list.add(ParId::brakeCommand, brakeCommandCode(fb.command_latched));
        return list.send(id, {.heldBack = 1}) ? nextCall(Step::awaitList) : endCall;
    }

    Next awaitList()
    {
        fb.Busy = true;
        if (!require(Check::sameAxis | Check::initialised))
            return endCall;
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::done: return finish(Step::done);
        case ListOutcome::failed:
        case ListOutcome::refused: break;
        }
        return fail(Error::listTransferFailed);
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_BrakeOperation(MC_QV_BrakeOperation_typ* instance)
{
    mc::callBlock<mc::BrakeOperation>(*instance, FbId::qvBrakeOperation);
}
