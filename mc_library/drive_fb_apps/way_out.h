// A block's one way out once it has changed the drive: if the block says so, a stop of the axis by its stop
// configuration and the wait until it stands; then the list that gives the drive back (its halt, switch-off or restore
// list), each sent again until it is done; then, if the block says so, a wait until the drive has settled; and only
// then the error that made it leave, or the step it left for. Every error and every end of such a block goes this way;
// a lost drive cannot take a list, and the frame fails the block before its steps.
//
// The block's Step names `leave = firstWayOutStep` and leaves the four steps after it free. The block gives
//   WayOutState<...> wayOut()            the members of its instance that keep the error and the step to go to
//   void addWayOut(ListBuilder& list)    the entries that give the drive back; none, and the list is done at once
//   ListOptions wayOutOptions() const    optional: how the list goes (plain by default)
//   std::optional<f32> stopDeceleration()  optional: the deceleration, in drive units, of a stop before the list; none
//                                        when no stop is to go out, as when another block has taken the axis
//   bool maySettleStop()                 optional: false while the block cannot yet tell whether to stop, as while
//                                        another block's movement list is under way
//   std::optional<Step> resumeAfterStop()  optional: once the axis stands, a step at which the block goes on instead
//   bool hasSettled()                    optional: the drive is where the list puts it, such as at a standstill
//   void leftDrive()                     optional: under the axis record, when the list is done
//   void wayOutFailed()                  optional: the list has failed, before it goes out again
// and runs `return runWayOut(*this, step)` for every step that WayOutSteps contains.
#pragma once

#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/list_transaction.h"
#include "mc_library/core/runtime/nc_action.h"

#include <optional>

namespace vrd7::mc {

enum class WayOutStep : u8 { begin = 240, awaitStop, send, awaitList, settle };

using WayOutSteps = SubSteps<WayOutStep, WayOutStep::begin, WayOutStep::settle>;

inline constexpr u8 firstWayOutStep = raw(WayOutStep::begin);

// Members of the block's instance: the first error since the block began to leave, and the step after the way out, in
// a byte or a word.
template <typename StepMember>
struct WayOutState {
    Error& deferred;
    StepMember& after;
};

template <typename StepMember>
WayOutState(Error&, StepMember&) -> WayOutState<StepMember>;

// Whether the block is on its way out.
template <typename Step>
constexpr bool isLeaving(Step step)
{
    return WayOutSteps::contains(step);
}

// Sends the block out by its way, to the step `after`, and keeps the error that is to show then. On the way out already
// the block goes on where it is, and an error shows only if none was kept: it may no longer leave by another step, nor
// give its list up half sent.
template <typename B>
typename B::Next leaveBy(B& block, typename B::Step after, Error error = Error::none)
{
    const auto state = block.wayOut();
    if (state.deferred == Error::none)
        state.deferred = error;
    if (isLeaving(static_cast<typename B::Step>(block.fb.step)))
        return B::endCall;
    state.after = raw(after);
    return WayOutSteps::in<typename B::Step>(WayOutStep::begin);
}

namespace detail {

// The stop goes out with the deceleration given, under the lock of the stop configuration, which the manager gives
// back once it has carried the stop out. False: not now; try again in the next call.
inline bool submitWayOutStop(AxisView axis, FbId id, f32 deceleration)
{
    const LockGuard record{axis->lockMcObj};
    return record && submitStopWithDeceleration(axis, id, deceleration);
}

} // namespace detail

// The steps of the way out. A list that fails, or that a stop refuses, is sent again until it is done.
template <typename B>
typename B::Next runWayOut(B& block, typename B::Step step)
{
    using Step = typename B::Step;
    using Next = typename B::Next;
    switch (static_cast<WayOutStep>(raw(step))) {
    case WayOutStep::begin: {
        if constexpr (requires { block.maySettleStop(); })
            if (!block.maySettleStop())
                return B::endCall;
        if constexpr (requires { block.stopDeceleration(); }) {
            if (const std::optional<f32> deceleration = block.stopDeceleration(); deceleration) {
                if (!detail::submitWayOutStop(block.axis, block.id, *deceleration))
                    return B::endCall;
                return nextCall(WayOutSteps::in<Step>(WayOutStep::awaitStop));
            }
        }
        return WayOutSteps::in<Step>(WayOutStep::awaitStop);
    }
    case WayOutStep::awaitStop: {
        if constexpr (requires { block.stopDeceleration(); }) {
            if (block.stopDeceleration()) {
                // A stop that the drive has not taken goes out again.
                if (wasStopRefused(block.axis))
                    return WayOutSteps::in<Step>(WayOutStep::begin);
                if (block.axis.isMoving())
                    return B::endCall;
            }
        }
        if constexpr (requires { block.resumeAfterStop(); })
            if (const std::optional<Step> resumed = block.resumeAfterStop(); resumed)
                return Next{*resumed};
        return WayOutSteps::in<Step>(WayOutStep::send);
    }
    case WayOutStep::send: {
        ListTransaction list{block.axis, block.fb.list_ticket};
        if (!list)
            return B::endCall;
        block.addWayOut(list);
        ListOptions options{};
        if constexpr (requires { block.wayOutOptions(); })
            options = block.wayOutOptions();
        if (!list.send(block.id, options))
            return B::endCall;
        return nextCall(WayOutSteps::in<Step>(WayOutStep::awaitList));
    }
    case WayOutStep::awaitList: {
        const LockGuard record{block.axis->lockMcObj};
        if (!record)
            return B::endCall;
        switch (pollList(block.axis, block.fb.list_ticket)) {
        case ListOutcome::pending: return B::endCall;
        case ListOutcome::failed:
            if constexpr (requires { block.wayOutFailed(); })
                block.wayOutFailed();
            return nextCall(WayOutSteps::in<Step>(WayOutStep::send));
        case ListOutcome::refused: return nextCall(WayOutSteps::in<Step>(WayOutStep::send));
        case ListOutcome::done: break;
        }
        if constexpr (requires { block.leftDrive(); })
            block.leftDrive();
        return Next{WayOutSteps::in<Step>(WayOutStep::settle)};
    }
    case WayOutStep::settle: {
        if constexpr (requires { block.hasSettled(); })
            if (!block.hasSettled())
                return B::endCall;
        const auto state = block.wayOut();
        const Error error = state.deferred;
        state.deferred = Error::none;
        if (error != Error::none)
            return block.fail(error);
        return Next{static_cast<Step>(state.after)};
    }
    }
    return B::endCall;
}

} // namespace vrd7::mc
