// The steps that MC_QV_LimitLoad and MC_QV_LimitLoadCam share. Each points the drive's torque limiter at instances of
// the drive's own function blocks, and its instance record is the record of what it holds:
//
//   holds_limiter  the axis' load limiter is this block's, from the acceptance of its first list (a switch-on, or the
//                  switch-off after an input error) until its switch-off list is done; the mask bits go with it
//   next_step      what follows the list under way: the status read or the active step after a switch-on or an
//                  update, the idle or the error step after a switch-off
//
// A block derives from LoadLimiter<Block> and gives its claims, its checks and its two lists; see limit_load.cpp.
#pragma once

#include "mc_library/core/cyclic/setup.h"
#include "mc_library/core/torque/limiter.h"
#include "mc_library/core/torque/torque_mode.h"

#include <vrd7/torque.h>

#include <algorithm>

namespace vrd7::mc {

enum class LoadLimitStep : u8 {
    idle = 0,
    send = 1,
    awaitList = 2,
    setUpStatus = 6,
    active = 15,
    switchOff = 18,
    error = errorStep
};

// A load limiter in force holds every input of the limiter, so MC_LimitLoad cannot start beside it.
inline constexpr u8 loadLimiterBits = limiterBit::inputs;

template <typename Derived, typename Instance>
struct LoadLimiter : Block<Instance, LoadLimitStep> {
    using Base = Block<Instance, LoadLimitStep>;
    using Step = LoadLimitStep;
    using Next = typename Base::Next;
    using Base::axis;
    using Base::Base;
    using Base::endCall;
    using Base::fb;
    using Base::id;

    static constexpr NetworkCheck networkCheck = NetworkCheck::beforeSteps;

    // The standard links come back with the channel's next set-up.
    void beforeSteps()
    {
        fb.Limiting = fb.UpdateDone = false;
        if (fb.int_ErrorID == Error::communicationLost && this->isNetworkLost())
            leaveLimiterToChannel(axis);
    }

    Next run(Step step)
    {
        fb.Busy = step != Step::idle && step != Step::error;
        switch (step) {
        case Step::idle: return fb.Enable ? begin() : endCall;
        case Step::send: return send();
        case Step::awaitList: return awaitList();
        case Step::setUpStatus: return setUpStatus();
        case Step::active: return fb.Enable ? watch() : switchOffAfter(Step::idle);
        case Step::switchOff: return switchOff();
        case Step::error: return this->holdError();
        }
        return endCall;
    }

    void afterSteps()
    {
        // Idle, the block has no update to be done: a switch-off that ends while Update is held shows none.
        const bool failed = fb.step == raw(Step::error);
        if (failed || fb.step == raw(Step::idle))
            fb.int_update_done = false;
        fb.UpdateDone = fb.int_update_done;
        fb.int_busy = fb.Busy && !failed;
        fb.int_limiting = fb.Limiting = fb.Limiting && !failed;
    }

protected:
    // The first list has not yet been done: the status read follows it.
    bool isFirstSwitchOn() const { return fb.next_step == raw(Step::setUpStatus); }
    bool isUpdate() const { return fb.next_step == raw(Step::active); }

    static std::span<const FbLink, 4> limiterInputs()
    {
        // In the order in which the lists enter them.
        static constexpr FbLink inputs[] = {positiveLimiter.acceleration, positiveLimiter.deceleration,
                                            negativeLimiter.acceleration, negativeLimiter.deceleration};
        return inputs;
    }

    // The pair that has the limiter add the feed-forward current to its output, and the pair that stops it.
    static void addFeedForward(ListBuilder& list)
    {
        list.add(ParId::torqueLimiterFeedForwardSource, ParId::none);
        list.add(ParId::torqueLimiterAdditiveSource, ParId::feedForwardCurrent);
    }
    static void removeFeedForward(ListBuilder& list)
    {
        list.add(ParId::torqueLimiterFeedForwardSource, ParId::feedForwardCurrent);
        list.add(ParId::torqueLimiterAdditiveSource, ParId::none);
    }

private:
    Derived& self() { return static_cast<Derived&>(*this); }

    Next begin()
    {
        fb.holds_limiter = fb.int_update_done = false;
        fb.PendingErrorID = Error::none;
        fb.changes = 0;
        self().forgetShadows();
        fb.Busy = true;
        if (!this->start() || !this->require(Check::initialised))
            return endCall;
        if (!hasTorqueLimiter(axis))
            return this->fail(Error::wrongAxisType);
        if (axis->load_limit_mask != 0)
            return this->fail(Error::instanceAlreadyActive);
        if (fb.Mode > 1)
            return this->fail(Error::invalidInput);
        fb.LatchedMode = fb.Mode;
        fb.update_mem = fb.Update;
        fb.next_step = raw(Step::setUpStatus);
        self().prepareFirstSwitchOn();
        return Step::send;
    }

    Next send()
    {
        if (!fb.Enable)
            return isFirstSwitchOn() ? Step::idle : switchOffAfter(Step::idle);
        if (isUpdate())
            showActive();
        if (const Error error = this->check(Check::sameAxis).error; error != Error::none)
            return isFirstSwitchOn() ? this->fail(error) : switchOffAfter(Step::error, error);
        if (const Error error = self().inputError(); error != Error::none)
            return isFirstSwitchOn() && !Derived::switchesOffAfterInputError ? this->fail(error)
                                                                             : switchOffAfter(Step::error, error);

        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        if (!fb.holds_limiter && axis->load_limit_mask != 0)
            return this->fail(Error::instanceAlreadyActive);
        if (isFirstSwitchOn()) {
            const ClaimResult claim = claimInstances(axis, self().claims());
            if (claim.outcome == ClaimOutcome::busy)
                return endCall;
            if (claim.outcome == ClaimOutcome::refused)
                return this->fail(claim.error);
            addNetwork(list, self().network());
        }
        self().addSwitchOn(list);
        if (!list.send(id, {.reserved = true}))
            return endCall;
        self().accepted();
        holdLimiter();
        return nextCall(Step::awaitList);
    }

    Next awaitList()
    {
        if (isUpdate())
            showActive();
        // The mask changes under it, and the list's end must not be seen before the record is held.
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        const ListOutcome outcome = pollList(axis, fb.list_ticket);
        if (outcome == ListOutcome::pending)
            return endCall;
        if (outcome != ListOutcome::done)
            return switchOffAfter(Step::error, Error::listTransferFailed);
        const auto next = static_cast<Step>(fb.next_step);
        if (next == Step::idle || next == Step::error) {
            axis->load_limit_mask &= static_cast<u8>(~loadLimiterBits);
            fb.holds_limiter = false;
        } else {
            markCreated(self().network());
        }
        if (fb.update_mem)
            fb.int_update_done = true;
        if (fb.PendingErrorID != Error::none)
            return this->fail(fb.PendingErrorID);
        return next;
    }

    Next setUpStatus()
    {
        if (const Error error = this->check(Check::sameAxis).error; error != Error::none)
            return giveUp(error);
        const SetupResult setup = CyclicReadInit(*this, {{ParId::torqueLimiterStatus, sizeof(u16), &fb.ResultPos}});
        switch (setup.outcome) {
        case SetupOutcome::pending: return endCall;
        case SetupOutcome::done: return Step::active;
        case SetupOutcome::failed: return giveUp(setup.error);
        default: return giveUp(Error::none);
        }
    }

    Next watch()
    {
        if (const Error error = this->check(Check::sameAxis).error; error != Error::none)
            return switchOffAfter(Step::error, error);
        showActive();
        if (!fb.Update) {
            fb.update_mem = fb.int_update_done = false;
            return endCall;
        }
        if (fb.update_mem)
            return endCall;
        fb.update_mem = true;
        if (!self().takeUpdate()) {
            fb.int_update_done = true;
            return endCall;
        }
        fb.next_step = raw(Step::active);
        return Step::send;
    }

    // A switch-off list that fails is sent again until it is done.
    Next switchOff()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        if (!fb.holds_limiter && axis->load_limit_mask != 0)
            return this->fail(Error::instanceAlreadyActive);
        self().addSwitchOff(list);
        if (!list.send(id, {.reserved = true}))
            return endCall;
        holdLimiter();
        return nextCall(Step::awaitList);
    }

    // After an error the switch-off list restores the standard limits before the error shows.
    Next switchOffAfter(Step next, Error error = Error::none)
    {
        if (error != Error::none)
            fb.PendingErrorID = error;
        fb.next_step = raw(next);
        return Step::switchOff;
    }

    // The set-up of the status read may hold the list and the cyclic data.
    Next giveUp(Error error)
    {
        abandonCyclicData(axis, fb.data_ticket);
        this->releaseLocks();
        return switchOffAfter(error != Error::none ? Step::error : Step::idle, error);
    }

    // Wants lockMcObj held, as a ListTransaction does.
    void holdLimiter()
    {
        axis->load_limit_mask |= loadLimiterBits;
        fb.holds_limiter = true;
    }

    void showActive()
    {
        constexpr u16 firstByte = 0x00FF;
        fb.Active = true;
        fb.Limiting = (axis.channel().cyclic.template received<u16>(fb.ResultPos) & firstByte) != 0;
    }
};

} // namespace vrd7::mc
