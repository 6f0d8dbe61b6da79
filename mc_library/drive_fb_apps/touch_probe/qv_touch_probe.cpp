// MC_QV_TouchProbe: a LATCH instance of the drive latches a parameter at the trigger events that it accepts, and a BIT
// instance packs the LATCH's error and status counters into one word, which the block reads in every cycle. When the
// status counter has moved, the block reads the result with a list and reduces it to its interval. The interval grid
// starts where the start value of the latched parameter lies, and moves on with every result.
//
// The LATCH keeps latching when Enable falls: the next enabling sets it up again, with both counters 0.
#include "mc_library/core/cyclic/setup.h"
#include "mc_library/core/resources/packed_word.h"
#include "mc_library/sync_motion/coupling/master.h"

#include <vrd7/touch_probe.h>

namespace vrd7::mc {
namespace {

enum class QvProbeStep : u8 {
    idle = 0,
    setUp = 2,
    setUpRead = 6,
    askStartValue = 10,
    takeStartValue = 30,
    enable = 40,
    measure = 50,
    readResult = 60,
    newInterval = 70,
    awaitList = 150,
    error = errorStep
};

// The bits of Mode that the block reads. The others, and these below bit 14, are the LATCH's own mode.
namespace ProbeMode {
constexpr u16 noWindow = 0x0004;
constexpr u16 keepWindow = 0x0040;
constexpr u16 axisPeriod = 0x4000;
constexpr u16 trackInterval = 0x8000;
constexpr u16 latchBits = 0x3FFF;
} // namespace ProbeMode

// What "Interval of window position" says when there is no interval.
constexpr i32 noIntervalEntry = 0x7FFFFFFF;
// How far a result may lie from the start of its interval, so that the distance is unambiguous in 32 bits.
constexpr i32 farthestResult = 0x3FFFFFFF;
// A signal width below this is none.
constexpr f32 noWidth = 1.1920929e-7F;

// In the word that the BIT instance packs: the LATCH's error counter in the low byte, its status counter in the high.
constexpr PackedField errorCounter{0xFF, 0};
constexpr PackedField statusCounter{0xFF, 8};

// The trigger event types that the program names, and those of the drive that measure the signal's widths.
enum class TriggerEvent : u8 { rising = 0, falling = 1, pulse = 5 };
enum class LatchEvent : u8 { rising = 0, falling = 1, risingWithin = 2, fallingWithin = 3, risingLonger = 4 };

bool isValidTrigger(u8 type, f32 minWidth, f32 maxWidth)
{
    if (!isAnyOf(type, raw(TriggerEvent::rising), raw(TriggerEvent::falling), raw(TriggerEvent::pulse)))
        return false;
    const auto event = static_cast<TriggerEvent>(type);
    if (event != TriggerEvent::rising && minWidth > maxWidth)
        return false;
    if (event == TriggerEvent::pulse && minWidth < noWidth && maxWidth < noWidth)
        return false;
    // A maximal width of 0 leaves the minimal one free.
    return !(event == TriggerEvent::rising && minWidth > maxWidth && maxWidth > noWidth);
}

// The event type that the LATCH is given, and which of the widths go with it.
struct LatchTrigger {
    u8 type;
    bool minimal = false;
    bool maximal = false;
};

LatchTrigger latchTriggerOf(u8 type, f32 minWidth, f32 maxWidth)
{
    if (minWidth < noWidth && maxWidth < noWidth)
        return {type};
    if (minWidth > noWidth && maxWidth < noWidth)
        return {raw(LatchEvent::risingLonger), true};
    switch (static_cast<TriggerEvent>(type)) {
    case TriggerEvent::rising: return {raw(LatchEvent::risingWithin), true, true};
    case TriggerEvent::falling: return {raw(LatchEvent::fallingWithin), true, true};
    case TriggerEvent::pulse: break;
    }
    return {type, true, true};
}

// x + 0.5 cut toward zero, whatever the sign, as the drive's latch counts; nothing for NaN or beyond 32 bits. The half
// is added in double precision, since a float above 2^23 has no room for it.
std::optional<i32> halfUp(f32 value)
{
    return truncated<i32>(f64{value} + 0.5);
}

// A whole value in 32 bits, or nothing.
std::optional<i32> fitting(i64 value)
{
    if (value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return static_cast<i32>(value);
}

// The start of the interval that holds v, the remainder taking the sign of v. Values of the drive wrap modulo 2^32,
// and so does the grid.
i32 baseOf(i32 value, i32 interval)
{
    const i32 base = static_cast<i32>(value - i64{value} % interval);
    return base < 0 ? wrappingSub(base, interval) : base;
}

struct QvTouchProbe : Block<MC_QV_TouchProbe_typ, QvProbeStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::beforeSteps;

    Next run(Step step)
    {
        // Enable falling ends every step in which nothing of the block is under way, also while the axis initialises.
        if (!fb.Enable && endsWithEnable(step))
            return Step::idle;
        if (!isAnyOf(step, Step::idle, Step::takeStartValue, Step::error)) {
            const Check checks = step == Step::setUp ? Check::sameAxis | Check::initialised : Check::sameAxis;
            if (!require(checks))
                return endCall;
        }
        switch (step) {
        case Step::idle: return fb.Enable ? begin() : endCall;
        case Step::setUp: return setUp();
        case Step::awaitList: return awaitList();
        case Step::setUpRead: return setUpRead();
        case Step::askStartValue: return askStartValue();
        case Step::takeStartValue: return takeStartValue();
        case Step::enable: return enable();
        case Step::measure: return measure();
        case Step::readResult: return readResult();
        case Step::newInterval: return sendInterval();
        case Step::error: return holdError();
        }
        return endCall;
    }

    void afterSteps()
    {
        if (fb.step == raw(Step::idle) || fb.step == raw(Step::error))
            forgetResults();
        fb.Valid = fb.int_valid;
        fb.Busy = fb.int_busy;
        fb.RecordedValue = fb.recorded_value;
        fb.LatchedValue = fb.latched_value;
        fb.WindowDifference = fb.window_difference;
        fb.ValidCount = fb.valid_count;
        fb.MissedCount = fb.missed_count;
    }

private:
    static bool endsWithEnable(Step step)
    {
        return isAnyOf(step, Step::setUp, Step::askStartValue, Step::enable, Step::measure, Step::readResult,
                       Step::newInterval);
    }

    void forgetResults()
    {
        fb.int_valid = fb.int_busy = fb.read_pending = false;
        fb.recorded_value = fb.window_difference = 0.0F;
        fb.latched_value = 0;
        fb.valid_count = fb.missed_count = 0;
    }

    Next begin()
    {
        if (!start())
            return endCall;
        if (!isValidTrigger(fb.TriggerEventType, fb.MinWidth, fb.MaxWidth))
            return fail(Error::invalidTriggerInput);
        fb.trigger_par_id = fb.TriggerParID;
        fb.latch_par_id = fb.LatchParID;
        fb.event_type = fb.TriggerEventType;
        fb.min_width = fb.MinWidth;
        fb.max_width = fb.MaxWidth;
        fb.delay_time = fb.DelayTime;
        if (!takeRounded())
            return fail(Error::invalidInput);
        const u16 mode = fb.Mode;
        const bool window = (mode & ProbeMode::noWindow) == 0;
        fb.tracking = window && (mode & ProbeMode::trackInterval) != 0;
        fb.period_mode = window && (mode & ProbeMode::axisPeriod) != 0;
        if (fb.period_mode) {
            const std::optional<i32> period = axisPeriod();
            if (!isPositionOfAxis(fb.latch_par_id) || !period)
                return fail(Error::invalidInput);
            fb.interval = *period;
        }
        if (!intervalEntry())
            return fail(Error::invalidInput);
        fb.mode_copy = mode & ProbeMode::latchBits;
        if (window && fb.interval == 0)
            return fail(Error::noPeriod);
        fb.int_busy = true;
        return Step::setUp;
    }

    // The whole values of the window and the interval, and whether the widths become whole values too. An interval
    // below 0 would make the remainders meaningless.
    bool takeRounded()
    {
        const std::optional<i32> interval = halfUp(fb.Interval);
        const std::optional<i32> position = halfUp(fb.WindowPosition);
        const std::optional<i32> window1 = halfUp(fb.Window1);
        const std::optional<i32> window2 = halfUp(fb.Window2);
        const std::optional<i32> elongation = roundedToWhole(fb.IntervalElongation);
        if (!interval || !position || !window1 || !window2 || !elongation || !halfUp(fb.min_width) ||
            !halfUp(fb.max_width) || *interval < 0 || !fitting(-i64{*elongation}))
            return false;
        fb.interval = *interval;
        fb.window_position = *position;
        fb.window1 = *window1;
        fb.window2 = *window2;
        fb.elongation = *elongation;
        return true;
    }

    // In axis-period mode the latched value must be a position of the axis, whose period is the interval.
    bool isPositionOfAxis(ParId latched) const
    {
        if (axis.user().header.obj_type == ncV_AXIS)
            return latched == ParId::positionVirtual;
        if (axis.isReal())
            return isAnyOf(latched, ParId::actualPosition, ParId::setPosition, ParId::inputSetPosition);
        return true;
    }

    // The axis' period as the interval; nothing for one that is no distance in 32 bits.
    std::optional<i32> axisPeriod() const
    {
        const u32 period = axis->modulo.period;
        return ModuloRec::admitsPeriod(period) ? std::optional{static_cast<i32>(period)} : std::nullopt;
    }

    // "Interval of window position", with the elongation.
    std::optional<i32> intervalEntry() const
    {
        return fb.interval == 0 ? std::optional{noIntervalEntry} : fitting(i64{fb.interval} + fb.elongation);
    }

    Next setUp()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const ZknOwner owner{id, &fb.owner_tag};
        const ZknClaim claims[] = {{ZknType::latch, 1, owner, &fb.latch_instance},
                                   {ZknType::bit, 1, owner, &fb.bit_instance}};
        const ClaimResult claim = claimInstances(axis, claims);
        if (claim.outcome == ClaimOutcome::busy)
            return endCall;
        if (claim.outcome == ClaimOutcome::refused)
            return fail(claim.error);
        addSetUp(list);
        return sendThenAwait(list, {.reserved = true}, Step::setUpRead);
    }

    // The LATCH off, with its counters 0 and its configuration, and the BIT that packs the counters.
    void addSetUp(ListBuilder& list) const
    {
        const DriveFb latch = this->latch();
        latch.create(list, ParId::latchMode);
        list.add(latch[ParId::latchMode], u16{0});
        list.add(latch[ParId::latchErrorCount], u8{0});
        list.add(latch[ParId::latchStatusCount], u8{0});
        list.add(latch[ParId::latchInput], fb.latch_par_id);
        list.add(latch[ParId::latchTriggerInput], fb.trigger_par_id);
        list.add(latch[ParId::latchDelayTime], fb.delay_time);
        const LatchTrigger trigger = latchTriggerOf(fb.event_type, fb.min_width, fb.max_width);
        list.add(latch[ParId::latchTriggerType], trigger.type);
        if (trigger.minimal)
            list.add(latch[ParId::latchMinWidth], *halfUp(fb.min_width));
        if (trigger.maximal)
            list.add(latch[ParId::latchMaxWidth], *halfUp(fb.max_width));
        if ((fb.mode_copy & ProbeMode::noWindow) == 0) {
            list.add(latch[ParId::latchWindow1], fb.window1);
            list.add(latch[ParId::latchWindow2], fb.window2);
            list.add(latch[ParId::latchInterval], *intervalEntry());
            list.add(latch[ParId::latchElongation], static_cast<i32>(-i64{fb.elongation}));
        }
        list.add(latch[ParId::latchResult], i32{0});

        const PackedWord counters{
            {{latch[ParId::latchErrorCount], errorCounter}, {latch[ParId::latchStatusCount], statusCounter}}};
        const InstanceGroup packing[] = {{bit(), ParId::bitMode, counters.entries()}};
        addNetwork(list, packing);
    }

    Next sendThenAwait(ListTransaction& list, ListOptions options, Step after)
    {
        if (!list.send(id, options))
            return endCall;
        fb.step_after = raw(after);
        return nextCall(Step::awaitList);
    }

    Next awaitList()
    {
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::failed:
        case ListOutcome::refused: return fail(Error::invalidInput);
        case ListOutcome::done: break;
        }
        const auto after = static_cast<Step>(fb.step_after);
        if (after == Step::setUpRead) {
            latch().markCreated();
            bit().markCreated();
            // The cyclic value may still show the counters from before they were zeroed.
            fb.renewal_mark = cyclic().renewalMark();
        }
        return after;
    }

    Next setUpRead()
    {
        const SetupResult setup = CyclicReadInit(
            *this, {{packedWord(bit()), sizeof(u16), &fb.counters_offset, &fb.read_group, &fb.read_index}});
        return afterSetup(*this, setup, Step::askStartValue);
    }

    // The start value places the grid, and the window on it.
    Next askStartValue()
    {
        switch (MasterValueRead::request({axis, fb.latch_par_id}, fb.list_ticket, fb.data_type, id)) {
        case MasterValueRead::pending: return endCall;
        case MasterValueRead::failed: return fail(Error::invalidInput);
        case MasterValueRead::done: break;
        }
        return nextCall(Step::takeStartValue);
    }

    Next takeStartValue()
    {
        i32 value = 0;
        switch (MasterValueRead::poll({axis, fb.latch_par_id}, fb.list_ticket, fb.data_type, value)) {
        case MasterValueRead::pending: return endCall;
        case MasterValueRead::failed: return fail(Error::invalidInput);
        case MasterValueRead::done: break;
        }
        fb.start_value = value;
        return Step::enable;
    }

    Next enable()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        if (fb.period_mode)
            fb.base = axis->modulo.period_offset;
        else if (fb.interval != 0)
            fb.base = baseOf(fb.start_value, fb.interval);
        if ((fb.mode_copy & ProbeMode::keepWindow) == 0)
            list.add(latch()[ParId::latchWindowPosition],
                     fb.interval != 0 ? wrappingAdd(fb.window_position, fb.base) : fb.window_position);
        list.add(latch()[ParId::latchMode], fb.mode_copy);
        return sendThenAwait(list, {.reserved = true, .heldBack = 1}, Step::measure);
    }

    // One result at most in each call: of events that came between two reads, the latest is taken once for each.
    Next measure()
    {
        fb.int_valid = true;
        if (cyclic().isRenewed(fb.renewal_mark)) {
            const auto counters = cyclic().received<u16>(fb.counters_offset);
            if (static_cast<u8>(fb.missed_count) != errorCounter.of(counters))
                ++fb.missed_count;
            if (static_cast<u8>(fb.valid_count) != statusCounter.of(counters)) {
                if (!fb.read_pending)
                    return Step::readResult;
                if (!takeOverResult())
                    return fail(Error::outputNotCalculable);
                Next next = trackInterval();
                next.runsNow = false;
                return next;
            }
        }
        return trackInterval();
    }

    // The result within its interval, from the start of the interval on. The distance and the grid wrap modulo 2^32,
    // as the drive's values do.
    bool takeOverResult()
    {
        const i32 result = fb.result;
        if (fb.interval != 0) {
            const i32 distance = wrappingSub(result, fb.base);
            if (distance > farthestResult || distance < -farthestResult)
                return false;
            const i64 interval = fb.interval;
            const i64 remainder = i64{distance} % interval;
            fb.base = wrappingAdd(result, static_cast<i32>(static_cast<u32>(interval - remainder)));
            fb.recorded_value = static_cast<f32>(remainder < 0 ? remainder + interval : remainder);
        } else {
            fb.recorded_value = static_cast<f32>(result);
        }
        fb.latched_value = result;
        fb.window_difference = static_cast<f32>(fb.difference);
        ++fb.valid_count;
        fb.read_pending = false;
        return true;
    }

    Next trackInterval()
    {
        if (!fb.tracking)
            return endCall;
        // A period or an interval that is refused leaves the LATCH with the one in force.
        if (fb.period_mode) {
            const std::optional<i32> period = axisPeriod();
            if (!period)
                return fail(Error::invalidInput);
            if (*period == fb.interval)
                return endCall;
            if (*period == 0)
                return fail(Error::noPeriod);
            fb.interval = *period;
            fb.base = axis->modulo.period_offset;
        } else {
            const std::optional<i32> interval = halfUp(fb.Interval);
            if (!interval || *interval < 0)
                return fail(Error::invalidInput);
            if (*interval == fb.interval)
                return endCall;
            // The window needs an interval, as at the start.
            if (*interval == 0)
                return fail(Error::noPeriod);
            fb.interval = *interval;
        }
        return intervalEntry() ? Next{Step::newInterval} : fail(Error::invalidInput);
    }

    Next readResult()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        list.addRead(latch()[ParId::latchResult], &fb.result);
        list.addRead(latch()[ParId::latchDifference], &fb.difference);
        list.setWhenSent(fb.read_pending, true);
        return sendThenAwait(list, {.reserved = true}, Step::measure);
    }

    Next sendInterval()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        list.add(latch()[ParId::latchInterval], *intervalEntry());
        return sendThenAwait(list, {.reserved = true}, Step::measure);
    }

    DriveFb latch() const { return {axis, ZknType::latch, fb.latch_instance}; }
    DriveFb bit() const { return {axis, ZknType::bit, fb.bit_instance}; }
    const CyclicData& cyclic() const { return axis.channel().cyclic; }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_TouchProbe(MC_QV_TouchProbe_typ* instance)
{
    mc::callBlock<mc::QvTouchProbe>(*instance, FbId::qvTouchProbe);
}
