// What the cam switches have in common: a CAMCON instance on the output drive compares the master's position with the
// cams of the active one of its five records, and drive parameters follow its output. The blocks place the cams over
// the master (where they repeat), fill records, read back which record is in force, and switch the CAMCON off at the
// end. The output's address is that of the drive's digital outputs (drive_services/values/digital_address.h).
#pragma once

#include "mc_library/core/resources/drive_fb.h"

#include <cmath>
#include <initializer_list>
#include <optional>
#include <span>

namespace vrd7::mc {

inline constexpr u8 camconRecordCount = 5;
inline constexpr u8 camconSelectWhileWriting = 0; // select mode while records are written

// Where the cams repeat, in master increments, and how the CAMCON selects a record.
struct CamPlacement {
    i32 start;
    i32 interval;
    u8 selectMode;
};

// From the block's interval in master units and its own start in master increments (0 for a block without one): over
// the interval from the master's next period on, over the master's period, or, for a master without one, not at all.
// None when the interval does not fit in master increments.
std::optional<CamPlacement> placeCams(const ModuloRec& master, f32 interval, i32 start = 0);

// The cams of one record, in master units: the first end position 0 ends them.
struct CamWindows {
    std::span<const f32> first;
    std::span<const f32> last;

    u16 size() const { return static_cast<u16>(last.size()); }

    // Whether every cam reaches the drive as a finite number of master increments: a large finite value may not.
    bool reachDrive(f32 units) const;
};

inline bool reachesDrive(f32 distance, f32 units)
{
    return std::isfinite(distance * units);
}

// Begins a record of cams: the cam entries that follow fill it, and it counts `cams` until they say fewer.
void beginCamRecord(ListBuilder& list, const DriveFb& camcon, u8 record, u16 cams);

// The cam entries of a record, from cam `from` (counted from 0) on, each only while the list keeps room for the entry
// that may end the record behind it; a list of `room` entries at most. The cam to go on with in the next list, or none
// when the record is written. A record whose cams fill it keeps the count it was begun with.
std::optional<u16> addCams(ListBuilder& list, const DriveFb& camcon, CamWindows cams, f32 units, u16 from = 0,
                           u16 room = ParList::capacity);

// Makes the record the one in force, by the select mode, which the writing of records has set to 0 before.
void selectCamRecord(ListBuilder& list, const DriveFb& camcon, u8 record, u8 selectMode);

// The record in force, as the drive reports it: one byte, read cyclically.
inline ParId activeCamRecord(const DriveFb& camcon)
{
    return camcon[ParId::camconActiveTrack];
}

// Stops the CAMCON, clears its output and leads what followed it to the drive's constant zero. The network list may
// have failed before the instance was made, so the switch-off does not count on it.
void addCamSwitchOff(ListBuilder& list, const DriveFb& camcon, std::span<const ParId> followers);

inline void addCamSwitchOff(ListBuilder& list, const DriveFb& camcon, std::initializer_list<ParId> followers)
{
    addCamSwitchOff(list, camcon, std::span{followers.begin(), followers.size()});
}

// Whether a slot is still claimed under the id: a restart of the drive clears the pools, and then the drive has no
// instance there to switch off.
bool isStillClaimed(AxisView axis, ZknType type, unsigned slot, FbId id);

} // namespace vrd7::mc
