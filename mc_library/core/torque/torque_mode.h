// The drive's torque control, as all blocks that command a torque see it: who has it, its units, its status word and
// the entries that they have in common. addTorqueControlStop() of motion/dynamics.h ends it for another movement.
#pragma once

#include "mc_library/core/runtime/list_transaction.h"

namespace vrd7::mc {

// The bits of ParId::torqueControlStatus.
struct TorqueControlStatus {
    u16 word;

    bool isActive() const { return (word & 0x1) != 0; }
    bool isReached() const { return (word & 0x2) != 0; }
    bool isSpeedLimited() const { return (word & 0x4) != 0; }
};

// Both want a real axis. Of the simulated drives, only the complete simulation can control a torque.
bool hasTorqueLimiter(AxisView axis);
bool hasTorqueControl(AxisView axis);

bool mayStartTorqueControl(AxisState state);

// The torque functions go by the motor's sense of rotation, which is then against that of the axis.
inline bool countsInversely(AxisView axis)
{
    return axis.user().encoder.count_direction == AxisEncoder::inverse;
}

// Torque control takes speeds and accelerations in motor revolutions. Valid only if the axis has a scaling.
class MotorUnits {
public:
    static bool hasScaling(AxisView axis) { return axis.user().encoder.units != 0; }

    explicit MotorUnits(AxisView axis);

    f32 fromDrive(f32 rate) const { return rate * revolutionsPerUnit_; }
    f32 fromUser(f32 rate) const { return fromDrive(axis_->modulo.rateToDrive(rate)); }

    // The axis' own limit stands in for an acceleration, in user units, that is larger or not above 0.
    f32 accelerationLimit(f32 acceleration) const;
    // The axis' speed limits; the lower one is negative.
    f32 upperSpeedLimit() const { return fromDrive(axis_.user().limits.dynamics.speed_pos); }
    f32 lowerSpeedLimit() const { return -fromDrive(axis_.user().limits.dynamics.speed_neg); }

private:
    AxisView axis_;
    f32 revolutionsPerUnit_;
};

// The drive has no value for "no ramp", so it gets one that is steep enough.
constexpr f32 torqueRampToDrive(f32 ramp)
{
    return ramp == 0.0F ? 1e37F : ramp;
}

// Adds the axis' limits as the decelerations with which the drive ends torque control, unless it has them.
void addEndDecelerations(ListBuilder& list, AxisView axis);

} // namespace vrd7::mc
