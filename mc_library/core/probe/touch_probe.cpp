// MC_TouchProbe presets the result of a latch in the drive to a position where the axis cannot be, and reads the result
// cyclically until it changes.
#include "mc_library/core/cyclic/setup.h"
#include "mc_library/core/module/mc_list.h"
#include "mc_library/core/resources/drive_fb.h"
#include "shared/hand_over.h"

#include <vrd7/touch_probe.h>

namespace vrd7::mc {
namespace {

// The latch is switched off for wiring and then to the mode that lets awaitLatch() pass over a
// result outside the window and wait for the next.
enum class LatchMode : u16 { off = 0, everyEdge = 4 };

// As far from a position as 32 bits allow.
constexpr i32 farAway = INT32_MIN + 1;

bool isValid(ProbeTrigger trigger)
{
    return isAnyOf(trigger.EventSource, TriggerSource::trigger1, TriggerSource::trigger2) &&
           trigger.Edge <= TriggerEdge::falling &&
           isAnyOf(trigger.ValueSource, ProbedValue::setPosition, ProbedValue::actualPosition) &&
           TriggerSlots::isNumber(trigger.TriggerNumber);
}

// Order counts: run() takes takeNumber to awaitLatch as busy, so a further step of a running probe
// belongs between them.
enum class TouchProbeStep : u8 {
    idle,
    takeNumber,
    configure,
    awaitList,
    setUpRead,
    awaitFrame,
    awaitLatch,
    ended,
    error = errorStep
};

// A step returns the next step, or endCall to stay. The probe takes its trigger number, has a list
// wire and preset the latch, sets up the cyclic read and waits for a result other than the preset.
// The number's owner_tag is shared with other probes and MC_AbortTrigger: whoever writes it takes
// the number away.
struct TouchProbe : Block<MC_TouchProbe_typ, TouchProbeStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    Next run(Step step)
    {
        if (step != Step::idle && step != Step::error && !require(Check::sameAxis))
            return endCall;
        fb.Busy = step >= Step::takeNumber && step <= Step::awaitLatch;
        // In takeNumber the tag is not written yet. Later a foreign tag means that another probe
        // has the number, and `nobody` that it was freed, which is put down to MC_AbortTrigger.
        if (fb.Busy && step != Step::takeNumber && observe(slot().owner_tag) != fb.OwnerTag)
            return abort(Step::ended, slot().owner_tag == TriggerSlot::nobody ? FbId::abortTrigger : id);
        switch (step) {
        case Step::idle: return fb.Execute ? begin() : endCall;
        case Step::takeNumber: return newEdge() ? Step::idle : takeNumber();
        case Step::configure: return newEdge() ? Step::idle : configure();
        // These two steps take no new edge: the outcome of a list under way has to be collected,
        // or the latch would not be marked as created.
        case Step::awaitList: return awaitList();
        case Step::setUpRead: return setUpRead();
        case Step::awaitFrame: return newEdge() ? Step::idle : hasFrameArrived() ? Step::awaitLatch : endCall;
        case Step::awaitLatch: return newEdge() ? Step::idle : awaitLatch();
        case Step::ended: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

    void afterSteps()
    {
        // Results outside the window also land in RecordedDrv, so the position is shown only with
        // Done.
        fb.RecordedPosition = fb.Done ? axis->modulo.toUser(fb.RecordedDrv) : 0.0F;
        // After an error it is open how much of the wiring the drive has, so the next start sends
        // all of it.
        if (fb.step == errorStep)
            setChanged(true);
    }

private:
    Next begin()
    {
        if (fb.Axis != fb.axis_latched)
            setChanged(true);
        if (!start())
            return endCall;
        const ProbeTrigger trigger = fb.TriggerInput;
        ProbeTrigger& latched = fb.LatchedTriggerInput;
        // The first start that passes ties the instance to its number: after a start with 3, one
        // with 5 fails.
        if (!isValid(trigger) || !isAnyOf(latched.TriggerNumber, 0, trigger.TriggerNumber))
            return fail(Error::invalidTriggerInput);
        // The flags add up over starts: a change that an interrupted start never sent is still
        // due, until a finished list clears them.
        fb.SourceChanged |= trigger.EventSource != latched.EventSource;
        fb.EdgeChanged |= trigger.Edge != latched.Edge;
        fb.ValueSourceChanged |= trigger.ValueSource != latched.ValueSource;
        latched = trigger;
        fb.LatchedWindowOnly = fb.WindowOnly;
        const Error error = fb.WindowOnly ? latchWindow() : Error::none;
        return error == Error::none ? Step::takeNumber : fail(error);
    }

    Error latchWindow()
    {
        const ModuloRec& modulo = axis->modulo;
        const std::optional<i32> first = modulo.toDrive(fb.FirstPosition);
        const std::optional<i32> last = modulo.toDrive(fb.LastPosition);
        if (!first || !last)
            return Error::invalidInput;
        fb.DriveFirst = *first;
        fb.DriveLast = *last;
        // The cast checks both limits at once: with a period of 3600, -1 becomes 4294967295 and
        // fails. First may lie above last, for a window across the period's end.
        const bool inPeriod = static_cast<u32>(*first) < modulo.period && static_cast<u32>(*last) < modulo.period;
        return inPeriod || !modulo.isPeriodic() ? Error::none : Error::invalidProbeWindow;
    }

    // Not before the axis is initialised, since the set-up of its channel frees all numbers.
    Next takeNumber()
    {
        if (!require(Check::initialised))
            return endCall;
        // An earlier holder is overwritten without asking; it finds the foreign tag in its next
        // call and ends as aborted.
        publish(slot().owner_tag, fb.OwnerTag);
        return Step::configure;
    }

    // Takes the list before the pools. If either is not to be had or the sending fails, the next
    // call repeats the whole step, which works because the claim finds its latch again and the
    // change flags stay in the instance record.
    Next configure()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        ZknClaims claims{axis, {id, &fb.OwnerTag}};
        if (!claims)
            return endCall;
        if (!claimLatch(claims)) {
            freeNumber();
            return fail(claims.error());
        }
        // The claim may just have drawn the instance's first tag. With the 0 from takeNumber()
        // left in the slot, the next call would take the number for lost.
        publish(slot().owner_tag, fb.OwnerTag);
        addLatchEntries(list);
        return list.send(id, {.reserved = true}) ? nextCall(Step::awaitList) : endCall;
    }

    bool claimLatch(ZknClaims& claims)
    {
        // A latch stays with its trigger number, so a later probe takes it over. If it was
        // another's, its wiring is unknown and is sent anew.
        if (const std::optional<u8> known = slot().latch_slot) {
            if (claims.takeOver(ZknType::latch, *known))
                setChanged(true);
        } else if (u8 taken = 0; claims.take(ZknType::latch, taken)) {
            slot().latch_slot = taken;
        }
        return claims.error() == Error::none;
    }

    // The latch is off while it is wired.
    void addLatchEntries(ListBuilder& list)
    {
        const DriveFb latch = driveLatch();
        const ProbeTrigger trigger = fb.LatchedTriggerInput;
        if (latch.create(list, ParId::latchMode))
            setChanged(true);
        else if (hasChanges())
            list.add(latch[ParId::latchMode], LatchMode::off);

        const bool actual = trigger.ValueSource == ProbedValue::actualPosition;
        const bool first = trigger.EventSource == TriggerSource::trigger1;
        if (fb.ValueSourceChanged)
            list.add(latch[ParId::latchInput], actual ? axis.parIds().actualPosition : axis.parIds().setPosition);
        if (fb.SourceChanged)
            list.add(latch[ParId::latchTriggerInput], first ? ParId::trigger1Status : ParId::trigger2Status);
        if (fb.EdgeChanged)
            list.add(latch[ParId::latchTriggerType], trigger.Edge);
        // At position 1000 the preset is 1000 - 2147483647 = -2147482647. It goes out at every
        // start, and ahead of the mode, so that it cannot overwrite the first edge of a newly
        // wired latch.
        fb.LastResult = wrappingAdd(axis.user().monitor.position, farAway);
        list.add(latch[ParId::latchResult], fb.LastResult);
        if (hasChanges())
            list.add(latch[ParId::latchMode], LatchMode::everyEdge);
    }

    Next awaitList()
    {
        const ListOutcome outcome = pollList(axis, fb.list_ticket);
        if (outcome == ListOutcome::pending)
            return endCall;
        if (outcome != ListOutcome::done) {
            freeNumber();
            return fail(Error::listTransferFailed);
        }
        driveLatch().markCreated();
        setChanged(false);
        return Step::setUpRead;
    }

    Next setUpRead()
    {
        const bool waitedForFrames = fb.data_ticket != Ticket::none;
        const SetupResult setup =
            CyclicReadInit(*this, {{driveLatch()[ParId::latchResult], sizeof(i32), &fb.ResultPos, &fb.ResultInfo}});
        if (!setup.done() || (waitedForFrames && !axis.isOnCan()))
            return afterSetup(*this, setup, Step::awaitLatch);
        // The buffer may still hold the result from before the preset.
        fb.ExpectedCount = axis.isOnCan() ? static_cast<u8>(canRequestCount() + 1) : cyclic().renewalMark();
        return Step::awaitFrame;
    }

    // On CAN the signed difference copes with the counter's wrap. Noted at 255, the expected count
    // is 0: a count of 255 gives -1, not yet, and 0 gives 0, arrived. This holds while the count
    // is less than 128 past the expected one.
    bool hasFrameArrived() const
    {
        if (!axis.isOnCan())
            return cyclic().isRenewed(fb.ExpectedCount);
        return cyclic().mux_idx == fb.ResultInfo && static_cast<i8>(canRequestCount() - fb.ExpectedCount) >= 0;
    }

    Next awaitLatch()
    {
        const auto result = cyclic().received<i32>(fb.ResultPos);
        if (result == fb.LastResult)
            return endCall;
        // Remembered even when it lies outside the window, so that the same result is not judged
        // again while the wait goes on.
        fb.LastResult = result;
        fb.RecordedDrv = positionOf(result);
        if (fb.LatchedWindowOnly && !isInWindow(fb.RecordedDrv))
            return endCall;
        freeNumber();
        return finish(Step::ended);
    }

    // The axis may have gone on into a neighbouring period since the edge.
    i32 positionOf(i32 latched) const
    {
        // With period 3600 and offset 7200, a latched 7190 gives -10 and becomes 3590, and 10850
        // gives 3650 and becomes 50. At most one period is corrected; without a period the
        // corrections add 0.
        const auto period = static_cast<i32>(axis->modulo.period);
        const i32 position = wrappingSub(latched, axis->modulo.period_offset);
        return position > period ? position - period : position < 0 ? position + period : position;
    }

    bool isInWindow(i32 position) const
    {
        // Both ends belong to the window. With first 3500 and last 100 it runs across the period's
        // end: 3550 and 50 lie inside, 2000 outside.
        if (fb.DriveFirst <= fb.DriveLast)
            return position >= fb.DriveFirst && position <= fb.DriveLast;
        return position >= fb.DriveFirst || position <= fb.DriveLast;
    }

    void freeNumber() const
    {
        // Another probe may hold the number by now, and its tag has to stay.
        if (slot().owner_tag == fb.OwnerTag)
            publish(slot().owner_tag, TriggerSlot::nobody);
    }

    void setChanged(bool changed) { fb.SourceChanged = fb.EdgeChanged = fb.ValueSourceChanged = changed; }
    bool hasChanges() const { return fb.SourceChanged || fb.EdgeChanged || fb.ValueSourceChanged; }

    TriggerSlot& slot() const { return axis.channel().triggers[fb.LatchedTriggerInput.TriggerNumber]; }
    DriveFb driveLatch() const { return {axis, ZknType::latch, slot().latch_slot.value_or(0)}; }
    const CyclicData& cyclic() const { return axis.channel().cyclic; }
    u8 canRequestCount() const { return axis->mc_list->can_ifs[axis.user().header.if_idx].send_req_cnt; }
};

// The latch stays as it is; the probe finds its number gone.
enum class AbortTriggerStep : u8 { idle, freeNumber, ended, error = errorStep };

struct AbortTrigger : Block<MC_AbortTrigger_typ, AbortTriggerStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute && start() ? Step::freeNumber : endCall;
        case Step::freeNumber: return freeNumber();
        case Step::ended: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    Next freeNumber()
    {
        fb.Busy = true;
        if (!require(Check::sameAxis | Check::initialised))
            return endCall;
        // The slot table folds numbers into its range, so without this check 9 would free number
        // 1.
        if (!TriggerSlots::isNumber(fb.TriggerInput.TriggerNumber))
            return fail(Error::invalidTriggerInput);
        TriggerSlot& slot = axis.channel().triggers[fb.TriggerInput.TriggerNumber];
        if (observe(slot.owner_tag) == TriggerSlot::nobody)
            return fail(Error::touchProbeNotEnabled);
        publish(slot.owner_tag, TriggerSlot::nobody);
        report(TraceEvent::blockDone);
        return finish(Step::ended);
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_TouchProbe(MC_TouchProbe_typ* instance)
{
    mc::callBlock<mc::TouchProbe>(*instance, FbId::touchProbe);
}

void vrd7::MC_AbortTrigger(MC_AbortTrigger_typ* instance)
{
    mc::callBlock<mc::AbortTrigger>(*instance, FbId::abortTrigger);
}
