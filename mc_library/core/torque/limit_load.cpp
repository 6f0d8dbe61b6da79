// MC_LimitLoad writes its limit cyclically into a variable in the drive, and points the torque limiter at that. The
// instance's `held_bits` are its share of the axis' `load_limit_mask`; every way out leads through giving them back.
#include "mc_library/core/cyclic/setup.h"
#include "mc_library/core/torque/limiter.h"
#include "mc_library/core/torque/torque_mode.h"

#include <vrd7/torque.h>

namespace vrd7::mc {
namespace {

// Positive gives 0x03 and negative 0x0C; the default stands for both directions, 0x0F. begin() has
// turned away values above `both` before this is asked.
constexpr u8 bitsOf(LoadDirection direction)
{
    switch (direction) {
    case LoadDirection::positive: return limiterBit::positive;
    case LoadDirection::negative: return limiterBit::negative;
    default: return limiterBit::inputs;
    }
}

// The order counts: run() compares steps with `limiting` to tell those that a changed Axis input
// may still interrupt from those that already give back.
enum class LimitLoadStep : u8 {
    idle,
    takeVariable,
    awaitVariable,
    setUpRead,
    setUpWrite,
    switchOn,
    awaitSwitchOn,
    limiting,
    giveBack,
    awaitGiveBack,
    error = errorStep
};

struct LimitLoad : Block<MC_LimitLoad_typ, LimitLoadStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::beforeSteps;

    void beforeSteps()
    {
        // Only limit() sets this again, so the output drops in the first call that does not get
        // there.
        fb.Limiting = false;
        // With the network gone no list can restore the limiter, so the channel is asked to do it
        // at its next set-up.
        if (fb.int_ErrorID == Error::communicationLost && isNetworkLost())
            leaveLimiterToChannel(axis);
    }

    Next run(Step step)
    {
        fb.Busy = step != Step::idle && step != Step::error;
        // The list that switches the limiter on must end before it can be undone.
        if (fb.Busy && step <= Step::limiting && step != Step::awaitSwitchOn && fb.Axis != fb.axis_latched)
            return giveUp(Error::axisChanged);
        switch (step) {
        case Step::idle: return fb.Enable ? begin() : endCall;
        case Step::takeVariable: return fb.Enable ? takeVariable() : Step::idle;
        case Step::awaitVariable: return awaitVariable();
        case Step::setUpRead: return setUpRead();
        case Step::setUpWrite: return setUpWrite();
        case Step::switchOn: return fb.Enable ? switchOn() : Step::giveBack;
        case Step::awaitSwitchOn: return awaitList(Step::limiting);
        case Step::limiting: return fb.Enable ? limit() : Step::giveBack;
        // Holding direction bits means that a list to switch on was accepted and must be undone by
        // another list. Otherwise at most a variable bit is held, which the drive need not hear
        // about.
        case Step::giveBack: return holdsInputs() ? switchOff() : giveVariableBack();
        case Step::awaitGiveBack: return awaitSwitchOff();
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    Next begin()
    {
        fb.held_bits = 0;
        fb.PendingErrorID = Error::none;
        fb.Busy = true;
        if (!start() || !require(Check::initialised))
            return endCall;
        if (!hasTorqueLimiter(axis))
            return fail(Error::wrongAxisType);
        if (fb.Direction > LoadDirection::both)
            return fail(Error::invalidInput);
        fb.LatchedDirection = fb.Direction;
        // An early answer only, as nothing is reserved yet. takeVariable() and switchOn() ask
        // again inside their list transactions.
        if (isTaken(directionBits()))
            return fail(Error::instanceAlreadyActive);
        return isLoadValid() ? Step::takeVariable : fail(Error::invalidInput);
    }

    Next takeVariable()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        ZknClaims claims{axis, limiterVariables};
        if (!claims)
            return endCall;
        if (!claims.take(ZknType::var, fb.VarSlot))
            return fail(claims.error());
        // A limiter that has come into force since the start shares the variables, which the write slot would
        // overwrite for good.
        const u8 variableBit = isTaken(limiterBit::variable0) ? limiterBit::variable1 : limiterBit::variable0;
        // With a mask of 0x13 and a negative direction the variable bit is 0x20 and the test
        // covers 0x2C, so both instances can limit side by side. If 0x10 and 0x20 are both taken,
        // the test fails on 0x20.
        if (isTaken(variableBit | directionBits()))
            return fail(Error::instanceAlreadyActive);
        variables().create(list, ParId::var0F32);
        if (!list.send(id, {.reserved = true}))
            return endCall;
        // Marked only once the list is accepted. A bit set earlier would look like another
        // instance's when a refused send is tried again in the next call.
        hold(variableBit);
        return Step::awaitVariable;
    }

    Next awaitVariable()
    {
        if (listOutcome(axis) == ListOutcome::done)
            variables().markCreated();
        return awaitList(Step::setUpRead);
    }

    Next setUpRead()
    {
        const SetupResult setup = CyclicReadInit(*this, {{ParId::torqueLimiterStatus, sizeof(u16), &fb.ResultPos}});
        return setup.done() ? Step::setUpWrite : awaitSetup(setup);
    }

    Next setUpWrite()
    {
        // Load is not latched and may have changed since begin(). The variable bit is held by now,
        // so the way out is giveUp() and not fail().
        if (!isLoadValid())
            return giveUp(Error::invalidInput);
        const SetupResult setup = CyclicWriteInit(*this, {{variable(), sizeof(f32), &fb.WriteSlot}});
        if (!setup.done())
            return awaitSetup(setup);
        cyclic().send(fb.WriteSlot, fb.Load);
        // Taken after the load has been handed over, so that the renewal switchOn() waits for is
        // counted from data that includes it.
        fb.frame_mark = cyclic().renewalMark();
        return Step::switchOn;
    }

    Next switchOn()
    {
        // Until the drive has the load, the variable holds 0 or the limit of its last user.
        if (!cyclic().isRenewed(fb.frame_mark))
            return endCall;
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        // The variable bit does not reserve a direction. Two instances for the positive one can
        // get this far with 0x10 and 0x20; the first to send takes 0x03 and the other gives up
        // here.
        if (isTaken(directionBits()))
            return giveUp(Error::instanceAlreadyActive);
        // Kept in the instance so that limit() and switchOff() work on the same sides of the
        // limiter that were pointed at the variable here.
        fb.inverted = countsInversely(axis);
        forEachSide([&](const LimiterSide& side) { side.acceleration.pointAt(list, variable()); });
        // Entered after the sources, so that the inputs already point at the variable when the
        // mode makes them count.
        list.add(ParId::torqueLimiterMode, LimiterMode::byInputs);
        if (!list.send(id, {.reserved = true}))
            return endCall;
        hold(directionBits());
        return nextCall(Step::awaitSwitchOn);
    }

    Next limit()
    {
        if (!isLoadValid())
            return giveUp(Error::invalidInput);
        cyclic().send(fb.WriteSlot, fb.Load);
        const auto status = cyclic().received<u16>(fb.ResultPos);
        // For the positive direction on an axis that is not inverted the bits are 0b0101: a status
        // of 0b0100 sets Limiting, 0b0010 does not. With both directions either side is enough.
        forEachSide([&](const LimiterSide& side) { fb.Limiting |= (status & side.statusBits) != 0; });
        fb.Active = true;
        return endCall;
    }

    Next switchOff()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        forEachSide([&](const LimiterSide& side) { side.acceleration.restore(list); });
        // The mode is shared. With 0x13 held and a mask of 0x3F the test finds 0x0C of another
        // instance and leaves the mode alone; the last holder of an input puts the standard back.
        if (!isTaken(limiterBit::inputs & ~fb.held_bits))
            list.add(ParId::torqueLimiterMode, LimiterMode::standard);
        if (!list.send(id, {.reserved = true}))
            return endCall;
        // Not before the list is accepted: while the bits are held, run() comes back to this
        // method and tries again.
        releaseBits();
        return nextCall(Step::awaitGiveBack);
    }

    Next awaitSwitchOff()
    {
        const ListOutcome outcome = pollList(axis, fb.list_ticket);
        if (outcome == ListOutcome::pending)
            return endCall;
        if (outcome == ListOutcome::done)
            return conclude();
        // The bits are already given up, so this instance cannot try again, and the limiter may
        // still point at the variable.
        leaveLimiterToChannel(axis);
        return fail(Error::listTransferFailed);
    }

    Next giveVariableBack()
    {
        // No list is needed here, but the mask is shared with other blocks and changes under this
        // lock alone. If it is taken, the step repeats.
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        releaseBits();
        return conclude();
    }

    // PendingErrorID is still `none` when Enable was simply withdrawn, which ends in idle.
    Next conclude() { return fb.PendingErrorID != Error::none ? fail(fb.PendingErrorID) : Step::idle; }

    Next awaitList(Step next)
    {
        const ListOutcome outcome = pollList(axis, fb.list_ticket);
        if (outcome == ListOutcome::pending)
            return endCall;
        return outcome == ListOutcome::done ? next : giveUp(Error::listTransferFailed);
    }

    // A set-up that Enable has withdrawn ends without an error.
    Next awaitSetup(SetupResult setup)
    {
        return setup.outcome == SetupOutcome::pending ? endCall : giveUp(setup.error);
    }

    // Puts the error off instead of showing it at once: the block stays busy until its bits are
    // given back, and conclude() then reports it. Cyclic data and locks go first, as switchOff()
    // needs a list transaction of its own.
    Next giveUp(Error error)
    {
        abandonCyclicData(axis, fb.data_ticket);
        releaseLocks();
        fb.PendingErrorID = error;
        return Step::giveBack;
    }

    // These two want lockMcObj held.
    void hold(u8 bits)
    {
        axis->load_limit_mask |= bits;
        fb.held_bits |= bits;
    }

    void releaseBits()
    {
        // The complement is computed as an int, hence the cast. Held bits of 0x13 give 0xEC, which
        // turns a mask of 0x3F into 0x2C and leaves the other instance's share.
        axis->load_limit_mask &= static_cast<u8>(~fb.held_bits);
        fb.held_bits = 0;
    }

    template <typename Visit>
    void forEachSide(Visit visit) const
    {
        forEachLimiterSide(directionBits(), fb.inverted, visit);
    }

    bool isTaken(u8 bits) const { return (axis->load_limit_mask & bits) != 0; }
    bool holdsInputs() const { return (fb.held_bits & limiterBit::inputs) != 0; }
    // A comparison with NaN is false, so NaN is refused along with negative loads, while 0 is
    // accepted.
    bool isLoadValid() const { return fb.Load >= 0.0F; }
    u8 directionBits() const { return bitsOf(fb.LatchedDirection); }

    DriveFb variables() const { return {axis, ZknType::var, fb.VarSlot}; }
    ParId variable() const
    {
        // Read from the held bits, so it is meaningful only between takeVariable() and
        // releaseBits(); with none held it would name the first variable.
        return variables()[(fb.held_bits & limiterBit::variable1) != 0 ? ParId::var1F32 : ParId::var0F32];
    }
    CyclicData& cyclic() const { return axis.channel().cyclic; }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_LimitLoad(MC_LimitLoad_typ* instance)
{
    mc::callBlock<mc::LimitLoad>(*instance, FbId::limitLoad);
}
