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

// Has the automat add the generator's output there: to the master position, or to the slave position. The shadow is
// that of the automat, which is forced while it may not hold what the drive has.
inline void linkAdditive(ListBuilder& list, AxisView axis, ParId additive, ParId& shadow, const DriveFb& generator)
{
    list.addChanged(additive, generator[ParId::mpgenOutput], shadow, axis->coupling.aut_shadow_invalid);
}

} // namespace vrd7::mc
