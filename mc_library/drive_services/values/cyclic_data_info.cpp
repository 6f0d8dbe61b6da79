// MC_QV_CyclicReadDataInfo copies the channel's read tables into its outputs in every call.
#include "mc_library/core/cyclic/channel.h"
#include "mc_library/core/cyclic/slots.h"
#include "mc_library/core/module/mc_list.h"
#include "mc_library/core/runtime/block.h"
#include "shared/hand_over.h"

#include <vrd7/cyclic_values.h>

#include <algorithm>

namespace vrd7::mc {
namespace {

constexpr std::size_t groupsShown = std::size(MC_QV_CyclicReadDataInfo_typ{}.Groups);
// A group can have more slots than this; infoOf() then shows the first ones and drops the rest,
// while count still comes from the channel's counts.
constexpr std::size_t slotsShown = std::size(CyclicReadGroupInfo{}.par_ids);
// infoOf() and show() use one group number for both arrays, so Groups must not be the shorter one.
static_assert(groupsShown >= std::size(CyclicData{}.group_cnts));

CyclicReadGroupInfo infoOf(AxisView axis, u8 group)
{
    const ReadGroupCounts& counts = axis.channel().cyclic.group_cnts[group];
    CyclicReadGroupInfo info{.count = counts.values(),
                             .count_1byte = counts.cnt_1byte,
                             .count_2byte = counts.cnt_2byte,
                             .count_4byte = counts.cnt_4byte};
    const std::span<const CyclReadSlot> slots = readSlotsOf(axis, group);
    for (std::size_t index = 0; index < std::min(slots.size(), slotsShown); ++index)
        info.par_ids[index] = slots[index].par_id;
    return info;
}

enum class CyclicReadDataInfoStep : u8 { idle, read = 20, error = errorStep };

struct CyclicReadDataInfo : Block<MC_QV_CyclicReadDataInfo_typ, CyclicReadDataInfoStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::byBlock;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return begin();
        case Step::read: return fb.Enable ? read() : Step::idle;
        case Step::error: return holdError();
        }
        return endCall;
    }

    void afterSteps()
    {
        if (fb.int_ErrorID != Error::none)
            clearInfo();
    }

private:
    Next begin()
    {
        // Cleared before Enable is looked at, so a block that is off shows zeros and a new run
        // starts without values of the last one.
        clearInfo();
        if (!fb.Enable || !start() || !awaitInit())
            return endCall;
        // Taken once for each run: a later change of the task class shows only after Enable has
        // been off.
        const i8 taskClass = exchangingTaskClass(axis);
        fb.TaskClass = static_cast<u8>(taskClass);
        fb.TaskCycle = taskClassCycleUs(taskClass);
        return accept(Step::read);
    }

    Next read()
    {
        if (!require(Check::sameAxis))
            return endCall;
        fb.Busy = true;
        KeyedLock& lock = axis.channel().lockCyclData;
        // The tables are copied under the channel's lock. When it is busy, the next call tries
        // again; once it is taken, no path may return before the release below.
        if (!lock.take(fb.data_ticket))
            return endCall;
        if (observe(axis.channel().cyc_ready)) {
            fb.Valid = true;
            show(axis.channel().cyclic);
        }
        lock.release(fb.data_ticket);
        return endCall;
    }

    void show(const CyclicData& data)
    {
        fb.GroupCount = data.group_cnt;
        fb.ReadCount = data.read_cnt;
        // mux_idx counts from 1, and 0 wraps to 255, which the minimum turns into the last group.
        // With group_cnt 4, mux_idx 3 gives 2 and mux_idx 0 gives 3. Without groups the limit
        // itself would wrap to 255, hence the condition.
        if (data.group_cnt != 0)
            fb.GroupIndex = std::min(static_cast<u8>(data.mux_idx - 1), static_cast<u8>(data.group_cnt - 1));
        for (u8 group = 0; group < axis->mc_node->profile->groups; ++group)
            fb.Groups[group] = infoOf(axis, group);
        // The divider counts only off CAN. A TaskCycle of 2000 us with divider 2 gives a CycleTime
        // of 4000 us, and with 3 groups a RefreshTime of 12000 us.
        fb.CycleTime = axis.isOnCan() ? fb.TaskCycle : data.divider * fb.TaskCycle;
        fb.RefreshTime = fb.CycleTime * fb.GroupCount;
    }

    void clearInfo()
    {
        fb.GroupCount = fb.ReadCount = fb.GroupIndex = 0;
        fb.CycleTime = fb.RefreshTime = fb.TaskCycle = 0;
        fb.TaskClass = 0;
        std::ranges::fill(fb.Groups, CyclicReadGroupInfo{});
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_CyclicReadDataInfo(MC_QV_CyclicReadDataInfo_typ* instance)
{
    mc::callBlock<mc::CyclicReadDataInfo>(*instance, FbId::qvCyclicReadDataInfo);
}
