#include "mc_library/sync_motion/cam_table/cam_table.h"

#include "mc_library/sync_motion/cam_profile/lookup.h"
#include "shared/hand_over.h"
#include "shared/text.h"

namespace vrd7::mc {
namespace {

bool reserve(CamTableSlot& slot, const void* instance)
{
    const void* nobody = nullptr;
    return __atomic_compare_exchange_n(&slot.reserved_by, &nobody, instance, false, __ATOMIC_ACQUIRE,
                                       __ATOMIC_RELAXED) ||
           nobody == instance;
}

} // namespace

void CamTableSlot::holdObject(std::string_view objectName, bool isPeriodic)
{
    periodic = isPeriodic;
    copyText(name, objectName);
    publish(from_memory, false);
}

void CamTableSlot::holdProfile(CamPeriods ofProfile, bool isPeriodic)
{
    periodic = isPeriodic;
    periods = ofProfile;
    publish(from_memory, true);
    name[0] = '\0';
}

std::optional<u16> CamTable::select(std::string_view name, bool periodic, const void* instance)
{
    for (u16 id = 1; id <= lastSelectableId; ++id) {
        CamTableSlot& slot = (*this)[id];
        // An entry that another instance holds may be half written, and its cam is not in the drive yet. The name is
        // read under the reservation only, so that it cannot be written meanwhile; the chosen entry stays reserved, so
        // that no other instance writes it before the download has ended.
        if (!reserve(slot, instance))
            continue;
        if (slot.isEmpty() || (textOf(slot.name) == name && slot.periodic == periodic))
            return id;
        publish(slot.reserved_by, nullptr);
    }
    return std::nullopt;
}

void CamTable::release(const void* instance)
{
    for (CamTableSlot& slot : slots)
        if (observe(slot.reserved_by) == instance)
            publish(slot.reserved_by, nullptr);
}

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
