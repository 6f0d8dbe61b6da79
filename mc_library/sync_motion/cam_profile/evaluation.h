// Evaluates a cam profile in both directions. Pure, and in single precision.
#pragma once

#include "shared/errors.h"

#include <vrd7/cam_profile.h>

namespace vrd7::mc {

// Periods and positions that differ by no more than this count as equal.
inline constexpr f32 camTolerance = 0x1p-23F;

// Stretches a profile: a position in master or slave units is the profile's own times the factor.
struct CamFactors {
    u32 master = 1;
    i32 slave = 1;
};

struct CamPosition {
    Error error = Error::none;
    f32 value = 0.0F;
};

// The value of a polynomial at a distance from its start.
f32 polynomialValue(const CamPolynom& polynomial, f32 distance);

// Where the slave is at a master position from 0 to the master period. At the period that is the slave period itself.
CamPosition camSlavePosition(const CamProfileData* profile, f32 masterPosition, CamFactors factors);

// The last master position, in whole steps of one master unit from `masterStart`, before the slave passes
// `slavePosition`. Passing is more than reaching: camValueNotCalculable when it does not happen within the period.
// It costs one evaluation a step, and at most 2^24 of them.
CamPosition camMasterPosition(const CamProfileData* profile, f32 masterStart, f32 slavePosition, CamFactors factors);

} // namespace vrd7::mc
