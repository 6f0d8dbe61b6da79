// MC_QV_PowerMeter switches on the power meter of a drive and shows the results of each interval that it completes.
// The results come back through read slots that the block places itself: up to three values in a group, each group
// with a copy of the cycle counter, so that values show only when every group has come from the same interval. The
// instance record is the record of what the block holds and has placed:
//
//   meter_ticket  the channel's one power meter, from the set-up until the drive has taken the switch-off
//   data_ticket   the channel's cyclic tables, from placing the reads until they are valid
//   value_*, copy_*  the places of the seven values and of the cycle-counter copies; placed by this run unless
//                 `reused`, when a complete and valid set was found in the channel. They stay there after a normal
//                 end, and a later run finds them again.
#include "mc_library/core/cyclic/channel.h"
#include "mc_library/core/cyclic/setup.h"
#include "mc_library/core/resources/drive_fb.h"
#include "shared/hardware_type.h"

#include <vrd7/power_meter.h>

#include <algorithm>

namespace vrd7::mc {
namespace {

enum class PowerMeterStep : u8 {
    idle,
    setUp,
    measure,
    trigger,
    stop,
    place = 6,
    awaitSetUp = 9,
    release,
    awaitList,
    error = errorStep
};

// What the drive's power meter does: 1139.
enum class MeterMode : u16 { off = 0, overPeriod = 1, betweenTriggers = 2 };

struct ModeRow {
    u8 mode;
    MeterMode drive;
    bool reads;       // the block shows the results
    bool fixedPeriod; // of 600 s, in place of IntervalTime
};

constexpr ModeRow modeRows[] = {
    {1, MeterMode::overPeriod, true, false},  {2, MeterMode::betweenTriggers, true, false},
    {4, MeterMode::overPeriod, false, false}, {5, MeterMode::betweenTriggers, false, false},
    {9, MeterMode::overPeriod, true, true},   {10, MeterMode::betweenTriggers, true, true},
    {12, MeterMode::overPeriod, false, true}, {13, MeterMode::betweenTriggers, false, true},
};

constexpr u32 fixedPeriodUs = 600'000'000;
constexpr u16 shortestInterval = 20; // ms
constexpr u16 longestInterval = 60'000;
constexpr u32 usPerMs = 1000;

// The CMP modes by which a TriggerParID triggers, by TriggerType.
constexpr u16 cmpByTriggerType = 2;
constexpr u16 cmpAboveZero = 4;

// The results of an interval, in the order in which they are placed.
constexpr ParId meterValues[] = {ParId::powerMeterCycleTime, ParId::powerMeterMeanActive,   ParId::powerMeterMinActive,
                                 ParId::powerMeterMaxActive, ParId::powerMeterMeanReactive, ParId::powerMeterConsumed,
                                 ParId::powerMeterProduced};
constexpr u8 valueCount = std::size(meterValues);
enum ValueIndex : u8 { cycleTime, meanActive, minActive, maxActive, meanReactive, consumed, produced };
constexpr u8 mostValuesInAGroup = 3;
constexpr u8 valueBytes = 4;
constexpr u8 counterBytes = 2;

constexpr bool isMeterRead(ParId id)
{
    return id == ParId::powerMeterCycleCount || std::ranges::find(meterValues, id) != std::end(meterValues);
}

const ModeRow* rowOf(u8 mode)
{
    const auto* row = std::ranges::find(modeRows, mode, &ModeRow::mode);
    return row != std::end(modeRows) ? row : nullptr;
}

// The power-meter reads that a scan of the channel has found.
struct FoundReads {
    bool any = false;
    bool complete = false; // each value once and valid, and a valid copy of the counter in each group that has one
};

struct PowerMeter : Block<MC_QV_PowerMeter_typ, PowerMeterStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::beforeSteps;

    Next run(Step step)
    {
        fb.Busy = step != Step::idle && step != Step::error;
        switch (step) {
        case Step::idle: return begin();
        case Step::place: return fb.Enable ? place() : Step::idle;
        case Step::setUp: return fb.Enable ? setUp() : Step::release;
        case Step::awaitSetUp: return awaitSetUp();
        case Step::measure: return fb.Enable ? measure() : Step::stop;
        case Step::trigger: return fb.Enable ? sendTrigger() : Step::stop;
        case Step::stop: return sendStop();
        case Step::awaitList: return awaitList();
        case Step::release: return releaseReads();
        case Step::error: return holdError();
        }
        return endCall;
    }

    void afterSteps()
    {
        if (fb.int_ErrorID != Error::none) {
            fb.int_valid = false;
            clearValues();
        }
        fb.Valid = fb.int_valid;
    }

    void releaseOwnLocks()
    {
        if (axis)
            axis.channel().lockPowerMeter.release(fb.meter_ticket);
    }

private:
    const ModeRow& mode() const { return *rowOf(fb.mode_copy); }
    CyclicData& cyclic() const { return axis.channel().cyclic; }

    Next begin()
    {
        clearValues();
        fb.int_valid = fb.reused = fb.renewed = fb.trigger_level = false;
        fb.value_cnt = fb.copy_cnt = 0;
        fb.deferred_error = Error::none;
        if (!fb.Enable || !start() || !awaitInit())
            return endCall;
        if (!isAnyOf(axis.user().hardware.type, hardware_type::first_with_two_channels,
                     hardware_type::second_with_two_channels, meteringType))
            return fail(Error::wrongAxisType);
        const ModeRow* row = rowOf(fb.Mode);
        if (row == nullptr ||
            (!row->fixedPeriod && (fb.IntervalTime < shortestInterval || fb.IntervalTime > longestInterval)))
            return fail(Error::invalidInput);
        fb.mode_copy = fb.Mode;
        fb.interval_copy = fb.IntervalTime;
        fb.trigger_par_id_copy = fb.TriggerParID;
        fb.trigger_type_copy = fb.TriggerType;
        fb.exchange_us = taskClassCycleUs(exchangingTaskClass(axis));
        fb.Busy = true;
        return row->reads ? Step::place : Step::setUp;
    }

    // The third hardware type whose drives have a power meter.
    static constexpr u8 meteringType = 8;

    void clearValues()
    {
        fb.CycleCounter = 0;
        fb.CycleTime = fb.MeanActivePower = fb.MeanReactivePower = fb.MaxActivePower = fb.MinActivePower = 0;
        fb.ConsumedEnergy = fb.ProducedEnergy = fb.NetEnergy = 0.0F;
        fb.MissedIntervals = 0;
    }

    // An error before the set-up list has gone out: the reads that this run has placed go first.
    Next failAfterRelease(Error error)
    {
        fb.deferred_error = error;
        return Step::release;
    }

    Next place()
    {
        if (!require(Check::sameAxis))
            return endCall;
        if (!takeCyclicData(axis, fb.data_ticket))
            return endCall;
        const FoundReads found = findReads();
        if (found.complete) {
            fb.reused = true;
            return Step::setUp;
        }
        if (found.any)
            return fail(Error::cyclicReadFull);
        return placeReads();
    }

    // Takes the places of a complete set from the channel, for reuse.
    FoundReads findReads()
    {
        FoundReads found;
        bool complete = true;
        u8 seen[valueCount] = {};
        fb.value_cnt = fb.copy_cnt = 0;
        const u8 groups = axis->mc_node->profile->groups;
        for (u8 group = 0; group < groups; ++group) {
            bool hasValue = false;
            bool hasCopy = false;
            const std::span<CyclReadSlot> slots = readSlotsOf(axis, group);
            for (std::size_t place = 0; place < slots.size(); ++place) {
                const CyclReadSlot& slot = slots[place];
                const auto index = static_cast<u8>(place);
                if (!isMeterRead(slot.par_id))
                    continue;
                found.any = true;
                complete = complete && slot.valid;
                if (slot.par_id == ParId::powerMeterCycleCount) {
                    complete = complete && !hasCopy;
                    hasCopy = true;
                    if (fb.copy_cnt < std::size(fb.copy_off))
                        note(fb.copy_cnt++, {.buf_off = slot.buf_off, .group = group, .index = index}, fb.copy_off,
                             fb.copy_group, fb.copy_index);
                    continue;
                }
                hasValue = true;
                const auto value = static_cast<u8>(std::ranges::find(meterValues, slot.par_id) - meterValues);
                complete = complete && ++seen[value] == 1;
                note(value, {.buf_off = slot.buf_off, .group = group, .index = index}, fb.value_off, fb.value_group,
                     fb.value_index);
            }
            complete = complete && hasValue == hasCopy;
        }
        found.complete = complete && std::ranges::all_of(seen, [](u8 count) { return count == 1; });
        fb.value_cnt = found.complete ? valueCount : 0;
        if (!found.complete)
            fb.copy_cnt = 0;
        return found;
    }

    static void note(u8 at, const ReadPlace& place, u16* offsets, u8* groups, u8* indices)
    {
        offsets[at] = place.buf_off;
        groups[at] = place.group;
        indices[at] = place.index;
    }

    // Group by group: a copy of the counter, then as many values as the group takes. A group that takes no value keeps
    // no copy.
    Next placeReads()
    {
        const u8 groups = axis->mc_node->profile->groups;
        for (u8 group = 0; group < groups && fb.value_cnt < valueCount; ++group) {
            if (!groupHasRoom(axis, group, counterBytes))
                continue;
            const ReadPlace copy = CycReadPMAlloc(axis, ParId::powerMeterCycleCount, counterBytes, group);
            if (copy.error != Error::none)
                return failAfterRelease(copy.error);
            note(fb.copy_cnt++, copy, fb.copy_off, fb.copy_group, fb.copy_index);
            u8 inGroup = 0;
            for (; inGroup < mostValuesInAGroup && fb.value_cnt < valueCount && groupHasRoom(axis, group, valueBytes);
                 ++inGroup) {
                const ReadPlace value = CycReadPMAlloc(axis, meterValues[fb.value_cnt], valueBytes, group);
                if (value.error != Error::none)
                    return failAfterRelease(value.error);
                note(fb.value_cnt++, value, fb.value_off, fb.value_group, fb.value_index);
            }
            if (inGroup == 0) {
                CycReadPMDeAlloc(axis, group, ParId::powerMeterCycleCount);
                --fb.copy_cnt;
            }
        }
        if (fb.value_cnt < valueCount)
            return failAfterRelease(Error::cyclicReadFull);
        return Step::setUp;
    }

    // Calls `visit(parId, group, index)` for every placed read in the order of placing.
    template <typename Visit>
    void forEachPlaced(Visit visit) const
    {
        for (u8 copy = 0; copy < fb.copy_cnt; ++copy) {
            const u8 group = fb.copy_group[copy];
            visit(ParId::powerMeterCycleCount, group, fb.copy_index[copy]);
            for (u8 value = 0; value < fb.value_cnt; ++value)
                if (fb.value_group[value] == group)
                    visit(meterValues[value], group, fb.value_index[value]);
        }
    }

    Next setUp()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        // A retry presents the block's own ticket.
        if (!axis.channel().lockPowerMeter.retake(fb.meter_ticket))
            return failAfterRelease(Error::instanceAlreadyActive);
        const ZknType type = fb.trigger_par_id_copy == ParId::none ? ZknType::var : ZknType::cmp;
        ZknClaims claims{axis, {id}};
        if (!claims)
            return endCall;
        if (!claims.take(type, fb.instance_slot))
            return failAfterRelease(claims.error());
        if (!fb.reused)
            forEachPlaced([&list](ParId parId, u8 group, u8 index) { addReadSlot(list, parId, group, index); });
        addTrigger(list, DriveFb{axis, type, fb.instance_slot});
        const ModeRow& row = mode();
        list.add(ParId::powerMeterPeriod, row.fixedPeriod ? fixedPeriodUs : u32{fb.interval_copy} * usPerMs);
        list.add(ParId::powerMeterMode, raw(row.drive));
        if (!list.send(id, {.reserved = true, .heldBack = 1}))
            return failAfterRelease(Error::invalidInput);
        return nextCall(Step::awaitSetUp);
    }

    // The instance is created in every set-up, whether or not it was before.
    void addTrigger(ListBuilder& list, const DriveFb& instance) const
    {
        if (fb.trigger_par_id_copy == ParId::none) {
            instance.createAnyway(list, ParId::var0I32);
            list.add(ParId::powerMeterTriggerSource, instance[ParId::var0I16]);
            return;
        }
        instance.createAnyway(list, ParId::cmpMode);
        list.add(instance[ParId::cmpMode], fb.trigger_type_copy != 0 ? cmpByTriggerType : cmpAboveZero);
        list.add(instance[ParId::cmpInput], fb.trigger_par_id_copy);
        list.add(ParId::powerMeterTriggerSource, instance[ParId::cmpResult]);
    }

    Next awaitSetUp()
    {
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::failed:
        case ListOutcome::refused: return fail(Error::invalidInput);
        case ListOutcome::done: break;
        }
        // Each copy of the counter by its group: all of them have the same ParID.
        if (!fb.reused)
            forEachPlaced([this](ParId parId, u8 group, u8) {
                if (const Error error = CycReadPMValid(axis, group, parId); fb.deferred_error == Error::none)
                    fb.deferred_error = error;
            });
        axis.channel().lockCyclData.release(fb.data_ticket);
        // The values in the buffer may still be those of an earlier run.
        fb.renewal_mark = cyclic().renewalMark();
        fb.renewed = false;
        return fb.deferred_error != Error::none ? Step::stop : Step::measure;
    }

    Next measure()
    {
        if (fb.trigger_par_id_copy == ParId::none && fb.Trigger != fb.trigger_level) {
            fb.trigger_level = fb.Trigger;
            return Step::trigger;
        }
        if (!mode().reads)
            return endCall;
        if (!mode().fixedPeriod && passUs() >= u64{fb.interval_copy} * usPerMs) {
            fb.deferred_error = Error::intervalTimeTooSmall;
            fb.int_valid = false;
            return Step::stop;
        }
        read();
        // A drive that is not on the network sends nothing.
        if (raw(axis->state_word) <= raw(AxisState::disabled) && !axis.isOnNetwork())
            fb.int_valid = false;
        return endCall;
    }

    // How long it takes until every group has been received once.
    u64 passUs() const { return u64{fb.exchange_us} * cyclic().divider * cyclic().group_cnt; }

    void read()
    {
        const CyclicData& data = cyclic();
        fb.renewed = fb.renewed || data.isRenewed(fb.renewal_mark);
        if (!fb.renewed || fb.copy_cnt == 0)
            return;
        const u16 counter = data.received<u16>(fb.copy_off[0]);
        if (counter == fb.CycleCounter)
            return;
        for (u8 copy = 1; copy < fb.copy_cnt; ++copy)
            if (data.received<u16>(fb.copy_off[copy]) != counter)
                return; // the groups are not all from the same interval yet
        const auto missed = static_cast<u16>(counter - static_cast<u16>(fb.CycleCounter) - 1);
        fb.MissedIntervals = static_cast<i16>(static_cast<u16>(fb.MissedIntervals) + missed);
        fb.CycleCounter = counter;
        const auto value = [&](ValueIndex index) { return fb.value_off[index]; };
        fb.CycleTime = data.received<i32>(value(cycleTime)) / static_cast<i32>(usPerMs);
        fb.MeanActivePower = data.received<i32>(value(meanActive));
        fb.MinActivePower = data.received<i32>(value(minActive));
        fb.MaxActivePower = data.received<i32>(value(maxActive));
        fb.MeanReactivePower = data.received<i32>(value(meanReactive));
        fb.ConsumedEnergy = data.received<f32>(value(consumed));
        fb.ProducedEnergy = data.received<f32>(value(produced));
        fb.NetEnergy = fb.ConsumedEnergy - fb.ProducedEnergy;
        fb.int_valid = true;
        if (counter <= 1)
            fb.MissedIntervals = 0;
    }

    Next sendTrigger()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const DriveFb variable{axis, ZknType::var, fb.instance_slot};
        list.add(variable[ParId::var0I16], static_cast<i16>(fb.trigger_level ? 1 : 0));
        if (!list.send(id, {.reserved = true, .heldBack = 1}))
            return endCall;
        fb.step_after = raw(Step::measure);
        return nextCall(Step::awaitList);
    }

    // The lock stays until the drive has taken the switch-off: a power meter that the channel's other axis starts
    // meanwhile would be switched off by it.
    Next sendStop()
    {
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        list.add(ParId::powerMeterMode, raw(MeterMode::off));
        if (!list.send(id, {.reserved = true, .heldBack = 1}))
            return endCall;
        fb.int_valid = false;
        fb.step_after = raw(fb.deferred_error != Error::none ? Step::error : Step::idle);
        return nextCall(Step::awaitList);
    }

    Next awaitList()
    {
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        switch (pollList(axis, fb.list_ticket)) {
        case ListOutcome::pending: return endCall;
        case ListOutcome::failed:
        case ListOutcome::refused: return failWithDeferred(Error::invalidInput);
        case ListOutcome::done: break;
        }
        const auto after = static_cast<Step>(fb.step_after);
        if (after == Step::measure)
            return Step::measure;
        releaseOwnLocks();
        if (after == Step::error)
            return failWithDeferred();
        return Step::idle;
    }

    // The error that made the block stop goes before one of the stop itself.
    Next failWithDeferred(Error otherwise = Error::none)
    {
        const Error error = fb.deferred_error != Error::none ? fb.deferred_error : otherwise;
        fb.deferred_error = Error::none;
        return fail(error);
    }

    // Only what this run has placed and the drive has never sent, last placed first: only the last read of a group
    // can go. Enable has fallen, or an error is deferred.
    Next releaseReads()
    {
        if (!fb.reused) {
            for (u8 copy = fb.copy_cnt; copy-- > 0;) {
                const u8 group = fb.copy_group[copy];
                for (u8 value = fb.value_cnt; value-- > 0;)
                    if (fb.value_group[value] == group)
                        releaseIfUnsent(group, meterValues[value]);
                releaseIfUnsent(group, ParId::powerMeterCycleCount);
            }
        }
        fb.value_cnt = fb.copy_cnt = 0;
        fb.reused = false;
        axis.channel().lockCyclData.release(fb.data_ticket);
        if (fb.deferred_error == Error::none)
            return Step::idle;
        return failWithDeferred();
    }

    void releaseIfUnsent(u8 group, ParId parId) const
    {
        const CyclReadSlot* const slot = findReadSlot(axis, group, parId);
        if (slot != nullptr && !slot->valid)
            CycReadPMDeAlloc(axis, group, parId);
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_PowerMeter(MC_QV_PowerMeter_typ* instance)
{
    mc::callBlock<mc::PowerMeter>(*instance, FbId::qvPowerMeter);
}
