// The library's mirror of the cam table of a drive channel: what the download blocks last put into each entry. It is
// cleared when the drive restarts.
#pragma once

#include "shared/types.h"

#include <optional>
#include <string_view>

namespace vrd7::mc {

struct CamPeriods {
    u32 master = 0;
    i32 slave = 0;
};

struct CamTableSlot {
    static constexpr std::size_t longestName = 10;

    char name[longestName + 1] = {}; // of the cam data object; empty for a profile from memory
    bool from_memory = false;
    bool periodic = false;
    CamPeriods periods;                // of a profile from memory
    const void* reserved_by = nullptr; // the block instance that is filling this empty entry

    bool isEmpty() const { return name[0] == '\0' && !from_memory; }

    // After a download.
    void holdObject(std::string_view objectName, bool isPeriodic);
    void holdProfile(CamPeriods ofProfile, bool isPeriodic);
};

struct CamTable {
    static constexpr u16 size = 20;
    static constexpr u16 lastSelectableId = 14; // MC_CamTableSelect leaves the others alone

    static constexpr bool isValidId(u16 camTableId) { return camTableId >= 1 && camTableId <= size; }

    // By a valid CamTableID.
    CamTableSlot& operator[](u16 camTableId) { return slots[camTableId - 1]; }
    const CamTableSlot& operator[](u16 camTableId) const { return slots[camTableId - 1]; }

    // The first selectable entry that holds this object in this way, or is empty. It stays reserved for the instance
    // until release(), as the channel's other axis may be selecting too; entries that others hold are passed over.
    std::optional<u16> select(std::string_view name, bool periodic, const void* instance);
    void release(const void* instance);

    CamTableSlot slots[size];
};

// The periods of the profile in an entry. Nothing when the entry is empty or its cam data object is gone: a block then
// reports invalidCamTableId.
std::optional<CamPeriods> getCamMasterSlavePeriod(const CamTableSlot& slot);

} // namespace vrd7::mc
