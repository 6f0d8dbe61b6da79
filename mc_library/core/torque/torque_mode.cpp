/*
 * Decides from an axis' hardware, simulation mode and state whether its torque can be limited or
 * controlled, and converts its dynamic limits to motor revolutions; hasScaling() has to hold
 * before a MotorUnits is built, because the constructor divides by the encoder's units.
 */
#include "mc_library/core/torque/torque_mode.h"

#include "shared/hardware_type.h"

namespace vrd7::mc {
namespace {

constexpr u8 powerlinkProduct = 1;
constexpr u8 simulatedProduct = hardware_type::simulated;
constexpr u8 completeSimulation = 2;

} // namespace

bool hasTorqueLimiter(AxisView axis)
{
    return axis.isReal() && isAnyOf(axis.user().hardware.product_type, powerlinkProduct, simulatedProduct);
}

bool hasTorqueControl(AxisView axis)
{
    const VRD7AXIS_typ& user = axis.user();
    return hasTorqueLimiter(axis) &&
           (user.hardware.product_type == powerlinkProduct || user.simulation.mode == completeSimulation);
}

bool mayStartTorqueControl(AxisState state)
{
    using enum AxisState;
    // The first test goes by the state as plcopenState() maps it, while velocityControl is
    // compared with the unmapped state.
    return !isAnyOf(plcopenState(state), notInitialised, homing, errorStop, stopping) && state != velocityControl;
}

MotorUnits::MotorUnits(AxisView axis)
    : axis_{axis},
      revolutionsPerUnit_{static_cast<f32>(axis.user().encoder.revolutions) /
                          static_cast<f32>(axis.user().encoder.units)}
{
}

f32 MotorUnits::accelerationLimit(f32 acceleration) const
{
    const f32 wanted = axis_->modulo.rateToDrive(acceleration);
    const f32 limit = axis_.user().limits.dynamics.accel_pos;
    // A wanted value of 0, a negative one or NaN fails the test and yields the limit, as does 1500
    // against a limit of 1000.
    return fromDrive(wanted > 0.0F && wanted < limit ? wanted : limit);
}

void addEndDecelerations(ListBuilder& list, AxisView axis)
{
    const AxisDynamics& limits = axis.user().limits.dynamics;
    list.addChanged(ParId::enableDecelPos, limits.decel_pos, axis->shadows.enable_decel_pos);
    list.addChanged(ParId::enableDecelNeg, limits.decel_neg, axis->shadows.enable_decel_neg);
}

} // namespace vrd7::mc
