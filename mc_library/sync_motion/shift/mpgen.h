// The motion-profile generator in the drive, by whose output the shift blocks move the master position that the cam
// automat follows, or the slave position that it puts out.
#pragma once

#include "mc_library/core/resources/drive_fb.h"

namespace vrd7::mc {

// "FB MPGEN: Mode".
enum class GeneratorMode : u16 {
    off = 0,
    inTime = 1,       // to the target under its largest speed and acceleration
    overMaster = 2,   // the same, at the largest speed of its master
    overDistance = 3, // to the target over a distance of its master
    atSpeed = 4,      // at the target speed
    inZone = 5,       // to the target while its master is within a zone of an interval
};

// "FB MPGEN: Status", as the cyclic frame carries it.
enum class GeneratorStatus : u8 {
    idle = 0, // after its creation, and when switched off
    reached = 1,
    running = 2,
    atSpeed = 3,
};

// The link of a shift block: the automat adds the output of its generator, a phase shift's to the master position it
// follows, an offset's to the slave position it puts out. The automat's copy of the drive's data may show a link that
// the drive does not have while it is stale, so the entry is then forced.
inline void linkAdditive(ListBuilder& list, AxisView axis, FbId id, const DriveFb& generator)
{
    const bool phase = &shiftOf(axis, id) == &axis->phase_shift;
    const ParId additive = phase ? axis.parIds().autAdditiveMaster : axis.parIds().autAdditiveSlave;
    ParId& shadow = phase ? axis->aut_shadow.additive_master : axis->aut_shadow.additive_slave;
    list.addChanged(additive, generator[ParId::mpgenOutput], shadow, axis->coupling.aut_shadow_invalid);
}

// The output of a generator, as linkAdditive() links it.
inline bool isShiftLink(ParId parId)
{
    const u16 first = toNumber(instanceParId(ParId::mpgenOutput, 0));
    return toNumber(parId) >= first && toNumber(parId) < first + zknSlotCount;
}

// For those who write the automat's data: an additive of none leaves the link of a shift block where it is.
inline bool keepsShiftLink(ParId additive, ParId shadow)
{
    return additive == ParId::none && isShiftLink(shadow);
}

} // namespace vrd7::mc
