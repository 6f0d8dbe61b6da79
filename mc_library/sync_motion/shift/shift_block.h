// What the blocks that shift a running coupling share: the axis' shift lock of their kind, held from the start until
// the generator has been stopped; errors that wait for that stop; and the step that waits for the answer to a list.
//
// A shift block derives from ShiftBlock in place of Block. Its Step has `stop`, the step that sets the generator to
// mode 0, and `awaitAnswer`; its instance has `step_after`, the step to take when the list has been answered,
// `kept_error`, `int_busy`, `started` and `shift_ticket`:
//
//     case Step::watch: return passes(check(changeChecks)) ? watch() : Step::stop;
//     ...
//     Next stop()
//     {
//         ... send the list that sets mode 0 ...
//         concludeStop();
//         return Step::awaitAnswer;
//     }
//     case Step::awaitAnswer:
//         keepUntilAnswered(check(changeChecks));
//         return awaitAnswer([this](Step next) { ... });
#pragma once

#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/list_transaction.h"

namespace vrd7::mc {

template <typename Instance, typename Steps>
struct ShiftBlock : Block<Instance, Steps> {
    using Base = Block<Instance, Steps>;
    using Base::axis;
    using Base::Base;
    using Base::endCall;
    using Base::fb;
    using Base::id;
    using typename Base::Next;
    using typename Base::Step;

    static constexpr NetworkCheck networkCheck = NetworkCheck::beforeSteps;

    // The generator is stopped first, and the error shows when the drive has answered the stop. The first error counts.
    Next stopThenFail(Error error)
    {
        keep(error);
        fb.step_after = errorStep;
        return Step::stop;
    }

    // For the check with which a step begins: false when the step must give way to the stop. A step that an error
    // already leads to the stop goes on.
    bool passes(CheckResult result)
    {
        if (result.error == Error::none || hasError())
            return true;
        stopThenFail(result.error);
        return false;
    }

    // In the answer step, where the list must be answered, and its lock given back, before the generator can be
    // stopped. The step after the list stays the one it was sent for, so that its answer is taken as such.
    void keepUntilAnswered(CheckResult result)
    {
        if (result.error == Error::none || hasError())
            return;
        keep(result.error);
    }

    // When the list of the stop has been sent.
    void concludeStop()
    {
        if (fb.kept_error != Error::none)
            fb.step_after = errorStep;
    }

    // The answer to the list that was sent last. `onDone(next)` runs when the drive has taken it, with the step that
    // the list was sent for, also when an error that arose meanwhile leads to the stop in its place; otherwise the
    // block goes on to `next`, in its next call. A list that failed stops the generator, and a stop that failed shows
    // its error.
    template <typename OnDone>
    Next awaitAnswer(OnDone onDone)
    {
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::done: break;
        case ListOutcome::failed:
        case ListOutcome::refused:
            if (awaitsStop())
                return this->fail(keptOr(Error::invalidInput));
            return stopThenFail(Error::invalidInput);
        }
        const auto next = static_cast<Step>(fb.step_after);
        onDone(next);
        if (next == Step::error || (fb.kept_error != Error::none && awaitsStop()))
            return this->fail(keptOr(Error::invalidInput));
        if (fb.kept_error != Error::none) {
            fb.step_after = errorStep;
            return nextCall(Step::stop);
        }
        if (next == Step::idle) {
            fb.int_busy = fb.Enable;
            releaseOwnLocks();
        }
        return nextCall(next);
    }

    Next holdShiftError()
    {
        fb.started = 0;
        return this->holdError();
    }

    // The shift lock, which the frame gives back in the idle and in the error step. Releasing it ends the shift's
    // state in the axis record.
    void releaseOwnLocks()
    {
        if (axis && fb.shift_ticket != Ticket::none)
            unlockShiftFB(axis, fb.shift_ticket, id);
    }

private:
    bool hasError() const { return fb.int_ErrorID != Error::none || fb.kept_error != Error::none; }
    bool awaitsStop() const { return fb.step_after == idleStep || fb.step_after == errorStep; }
    Error keptOr(Error error) const { return fb.kept_error != Error::none ? fb.kept_error : error; }

    void keep(Error error)
    {
        if (fb.kept_error == Error::none)
            fb.kept_error = error;
    }
};

} // namespace vrd7::mc
