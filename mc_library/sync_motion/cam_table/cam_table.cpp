#include "mc_library/sync_motion/cam_table/cam_table.h"

#include "mc_library/sync_motion/cam_profile/lookup.h"

namespace vrd7::mc {

std::optional<CamPeriods> getCamMasterSlavePeriod(const CamTableSlot& slot)
{
    if (slot.from_memory)
        return slot.periods;
    const CamProfileData* profile = getCamProfileDataAddress(slot.name).profile;
    if (profile == nullptr)
        return std::nullopt;
    return CamPeriods{profile->master_period, profile->slave_period};
}

} // namespace vrd7::mc
