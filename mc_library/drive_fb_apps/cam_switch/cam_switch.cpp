#include "mc_library/drive_fb_apps/cam_switch/cam_switch.h"

namespace vrd7::mc {
namespace {

constexpr u8 selectPeriodic = 4;
constexpr u8 selectOnce = 2;
constexpr i32 unboundedInterval = 0x40000000;
constexpr u16 stopped = 0;
constexpr u16 entriesOfACam = 3;

} // namespace

std::optional<CamPlacement> placeCams(const ModuloRec& master, f32 interval, i32 start)
{
    if (master.isPeriodic())
        start = static_cast<i32>(static_cast<u32>(start) + static_cast<u32>(master.period_offset) + master.period);
    if (interval > master.inv_units) {
        const std::optional<i32> increments = master.toDrive(interval);
        if (!increments)
            return std::nullopt;
        return CamPlacement{start, *increments, selectPeriodic};
    }
    if (master.isPeriodic())
        return CamPlacement{start, static_cast<i32>(master.period), selectPeriodic};
    return CamPlacement{start, unboundedInterval, selectOnce};
}

bool CamWindows::reachDrive(f32 units) const
{
    for (u16 c = 0; c < size() && last[c] != 0.0F; ++c)
        if (!reachesDrive(first[c], units) || !reachesDrive(last[c], units))
            return false;
    return true;
}

void beginCamRecord(ListBuilder& list, const DriveFb& camcon, u8 record, u16 cams)
{
    list.add(camcon[ParId::camconTrackIndex], record);
    list.add(camcon[ParId::camconCamCount], cams);
}

std::optional<u16> addCams(ListBuilder& list, const DriveFb& camcon, CamWindows cams, f32 units, u16 from, u16 room)
{
    for (u16 c = from; c < cams.size(); ++c) {
        if (cams.last[c] == 0.0F) {
            if (list.size() >= room)
                return c;
            list.add(camcon[ParId::camconCamCount], c);
            return std::nullopt;
        }
        if (list.size() + entriesOfACam + 1 > room)
            return c;
        list.add(camcon[ParId::camconCamIndex], static_cast<u16>(c + 1));
        list.add(camcon[ParId::camconCamStart], cams.first[c] * units);
        list.add(camcon[ParId::camconCamEnd], cams.last[c] * units);
    }
    return std::nullopt;
}

void selectCamRecord(ListBuilder& list, const DriveFb& camcon, u8 record, u8 selectMode)
{
    list.add(camcon[ParId::camconSelectTrack], record);
    list.add(camcon[ParId::camconSelectMode], selectMode);
}

void addCamSwitchOff(ListBuilder& list, const DriveFb& camcon, std::span<const ParId> followers)
{
    camcon.createAnyway(list, ParId::camconMode);
    list.add(camcon[ParId::camconMode], stopped);
    list.add(camcon[ParId::camconOutput], u8{0});
    for (const ParId follower : followers)
        list.add(follower, ParId::constantZero);
}

bool isStillClaimed(AxisView axis, ZknType type, unsigned slot, FbId id)
{
    const ZknResource* const table = SelectZknResource(axis, type);
    return table != nullptr && slot < zknSlotCount && slot + table->used >= zknSlotCount && table->fb_id[slot] == id;
}

} // namespace vrd7::mc
