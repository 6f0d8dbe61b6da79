// The library's mirror of the cam table of a drive channel: what the download blocks last put into each entry. It is
// cleared when the drive restarts.
#pragma once

#include "shared/types.h"

#include <optional>

namespace vrd7::mc {

struct McObj;

struct CamPeriods {
    u32 master = 0;
    i32 slave = 0;
};

struct CamTableSlot {
    static constexpr std::size_t longestName = 10;

    char name[longestName + 1] = {}; // of the cam data object; empty for a profile from memory
    bool from_memory = false;
    bool periodic = false;
    CamPeriods periods;                  // of a profile from memory
    const McObj* reserved_for = nullptr; // the axis whose MC_CamTableSelect is filling this empty entry

    bool isEmpty() const { return name[0] == '\0' && !from_memory; }
};

struct CamTable {
    static constexpr u16 size = 20;

    static constexpr bool isValidId(u16 camTableId) { return camTableId >= 1 && camTableId <= size; }

    // By a valid CamTableID.
    CamTableSlot& operator[](u16 camTableId) { return slots[camTableId - 1]; }
    const CamTableSlot& operator[](u16 camTableId) const { return slots[camTableId - 1]; }

    CamTableSlot slots[size];
};

// The periods of the profile in an entry. Nothing when the entry is empty or its cam data object is gone: a block then
// reports invalidCamTableId.
std::optional<CamPeriods> getCamMasterSlavePeriod(const CamTableSlot& slot);

} // namespace vrd7::mc
