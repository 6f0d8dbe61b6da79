#include "nc_manager/commands/setup_kinds.h"

#include "nc_manager/commands/par_groups.h"
#include "shared/actions.h"

namespace vrd7::man {
namespace {

enum class ident_mode : u8 { motor = 10, controller = 30 };
enum class motor_type : u16 { induction = 1, synchron = 2 };

// What a controller run tunes, by the bits of its sub-mode.
namespace tunes {
constexpr u16 position = 0x1;
constexpr u16 speed = 0x2;
constexpr u16 feed_forward = 0x20;
constexpr u16 first_filter = 0x80; // with the speed controller; the next two bits are the other filters alone
} // namespace tunes

// These only test or measure, and leave the controller as it was.
constexpr u16 sub_modes_without_result[] = {31, 0x4001, 0x4002};

// The drive works out what the user has left at 0.
template <typename T>
void write_if_given(par_init_list& list, ParId par_id, T value)
{
    if (value != 0)
        list.write(par_id, value);
}

void init_setup_regler_parameter(par_init_list& list, const AxisSetup& setup)
{
    const ControllerSetup& tuning = setup.controller;
    list.write(ParId::identMode, ident_mode::controller);
    list.write(ParId::tuneOptions, u32{tuning.option0 == 1} | u32{tuning.option1 == 1} << 1);
    list.write(ParId::identSubMode, u32{tuning.sub_mode});
    list.write(ParId::tuneMaxCurrentPercent, tuning.max_current_percent);
    list.write(ParId::tuneMaxSpeedPercent, tuning.max_speed_percent);
    list.write(ParId::tuneMaxDistance, tuning.max_distance);
    list.write(ParId::tuneMaxLagError, tuning.max_lag);
    list.write(ParId::tuneGainPercent, tuning.gain_percent);
    list.write(ParId::tuneSignalOrder, tuning.signal_order);
    list.write(ParId::tuneMaxGain, tuning.max_gain);
    list.write(ParId::tuneAccel, tuning.accel);
    list.write(ParId::tuneSignalType, tuning.signal_type);
    list.write(ParId::tuneStartFrequency, tuning.start_frequency);
    list.write(ParId::tuneStopFrequency, tuning.stop_frequency);
    list.write(ParId::tuneSignalTime, tuning.signal_time);
    if ((tuning.sub_mode & tunes::feed_forward) != 0 || tuning.option1 == 1) {
        const u16 overrides[] = {AxisBasisMove::fullOverride, AxisBasisMove::fullOverride};
        list.write(ParId::overrides, overrides);
    }
}

// The drive expects the sub-mode twice, first as 0.
void begin_motor_setup(par_init_list& list, u16 sub_mode, motor_type type)
{
    list.write(ParId::identMode, ident_mode::motor);
    list.write(ParId::identSubMode, u32{0});
    list.write(ParId::identSubMode, u32{sub_mode});
    list.write(ParId::identMotorType, type);
}

template <typename Motor>
void end_motor_setup(par_init_list& list, const Motor& motor)
{
    write_if_given(list, ParId::identCrossSection, motor.cross_section);
    write_if_given(list, ParId::identPhase, motor.phase);
    write_if_given(list, ParId::identInverterGain, motor.inverter_gain);
    write_if_given(list, ParId::identInverterExponent, motor.inverter_exponent);
}

void init_setup_motor_asynchron_parameter(par_init_list& list, const AxisSetup& setup)
{
    const InductionMotorSetup& motor = setup.induction;
    begin_motor_setup(list, motor.sub_mode, motor_type::induction);
    list.write(ParId::identRatedVoltage, motor.rated_voltage);
    list.write(ParId::identRatedCurrent, motor.rated_current);
    list.write(ParId::identRatedSpeed, motor.rated_speed);
    list.write(ParId::identRatedFrequency, motor.rated_frequency);
    list.write(ParId::identPowerFactor, motor.power_factor);
    list.write(ParId::identTrippingTime, motor.tripping_time);
    write_if_given(list, ParId::identPolePairs, motor.pole_pairs);
    write_if_given(list, ParId::identVoltageConstant, motor.voltage_constant);
    write_if_given(list, ParId::identMaxSpeed, motor.max_speed);
    write_if_given(list, ParId::identStallTorque, motor.stall_torque);
    write_if_given(list, ParId::identRatedTorque, motor.rated_torque);
    write_if_given(list, ParId::identPeakTorque, motor.peak_torque);
    write_if_given(list, ParId::identTorqueConstant, motor.torque_constant);
    write_if_given(list, ParId::identStallCurrent, motor.stall_current);
    write_if_given(list, ParId::identPeakCurrent, motor.peak_current);
    write_if_given(list, ParId::identMagnetizingCurrent, motor.magnetizing_current);
    end_motor_setup(list, motor);
}

void init_setup_motor_synchron_parameter(par_init_list& list, const AxisSetup& setup)
{
    const SynchronMotorSetup& motor = setup.synchron;
    begin_motor_setup(list, motor.sub_mode, motor_type::synchron);
    list.write(ParId::identPolePairs, motor.pole_pairs);
    list.write(ParId::identRatedVoltage, motor.rated_voltage);
    list.write(ParId::identRatedCurrent, motor.rated_current);
    list.write(ParId::identRatedSpeed, motor.rated_speed);
    list.write(ParId::identRatedTorque, motor.rated_torque);
    list.write(ParId::identPeakTorque, motor.peak_torque);
    list.write(ParId::identPeakCurrent, motor.peak_current);
    list.write(ParId::identTrippingTime, motor.tripping_time);
    write_if_given(list, ParId::identVoltageConstant, motor.voltage_constant);
    write_if_given(list, ParId::identMaxSpeed, motor.max_speed);
    write_if_given(list, ParId::identStallTorque, motor.stall_torque);
    write_if_given(list, ParId::identTorqueConstant, motor.torque_constant);
    write_if_given(list, ParId::identStallCurrent, motor.stall_current);
    end_motor_setup(list, motor);
}

void init_setup_motor_phasing_parameters(par_init_list& list, const AxisSetup& setup)
{
    list.write(ParId::identMode, ident_mode::motor);
    list.write(ParId::identSubMode, u32{setup.phasing.sub_mode});
    list.write(ParId::phasingCurrent, setup.phasing.current);
    list.write(ParId::phasingTime, setup.phasing.time);
}

void init_setup_isq_ripple_parameter(par_init_list& list, const AxisSetup& setup)
{
    list.write(ParId::identMode, ident_mode::motor);
    list.write(ParId::identSubMode, u32{setup.ripple.sub_mode});
    list.write(ParId::rippleSpeed, setup.ripple.speed);
    list.write(ParId::rippleReferenceSystem, setup.ripple.ref_system);
    write_if_given(list, ParId::ripplePositionOffset, setup.ripple.position_offset);
}

void init_read_controller_ff(par_init_list& list, AxisController& controller)
{
    list.read(ParId::feedForwardInertia, controller.ff_inertia);
    list.read(ParId::feedForwardSpeedFactor, controller.ff_speed_factor);
    list.read(ParId::feedForwardLoadTorque, controller.ff_load_torque);
    list.read(ParId::feedForwardTorqueNeg, controller.ff_torque_neg);
    list.read(ParId::feedForwardTorquePos, controller.ff_torque_pos);
    list.read(ParId::feedForwardFilterTime, controller.ff_filter_time);
    list.read(ParId::predictionTime, controller.prediction_time);
    list.read(ParId::totalDelayTime, controller.total_delay);
}

void init_read_controller_speed(par_init_list& list, AxisController& controller)
{
    list.read(ParId::speedGain, controller.speed_gain);
    list.read(ParId::speedFilterTime, controller.speed_filter_time);
    list.read(ParId::speedIntegralTime, controller.speed_integral_time);
}

void init_read_controller_position(par_init_list& list, AxisController& controller)
{
    list.read(ParId::maxIntegralAction, controller.max_integral);
    list.read(ParId::positionGain, controller.pos_gain);
    list.read(ParId::maxProportionalAction, controller.max_proportional);
    list.read(ParId::totalDelayTime, controller.total_delay);
    list.read(ParId::predictionTime, controller.prediction_time);
    list.read(ParId::positionIntegralTime, controller.pos_integral_time);
}

void init_read_controller_isq_filter(par_init_list& list, AxisCurrentFilter& filter, unsigned k)
{
    list.read(offsetParId(ParId::currentFilter1Type, k), filter.type);
    for (unsigned i = 0; i < std::size(filter.coefficients); ++i)
        list.read(offsetParId(filter_coefficient_ids[i], k), filter.coefficients[i]);
    list.read(offsetParId(ParId::currentFilter1C0Source, k), filter.c_par_ids[0]);
    list.read(offsetParId(ParId::currentFilter1C1Source, k), filter.c_par_ids[1]);
}

void init_setup_regler_read_parameter(par_init_list& list, VRD7AXIS_typ& record, u16 sub_mode)
{
    for (const u16 without_result : sub_modes_without_result) {
        if (sub_mode == without_result)
            return;
    }

    AxisController& controller = record.controller;
    const bool speed = (sub_mode & tunes::speed) != 0;
    list.read(ParId::controllerMode, controller.mode);
    if ((sub_mode & tunes::feed_forward) != 0) {
        init_read_controller_ff(list, controller);
    } else if (!speed && (sub_mode & tunes::position) != 0) {
        init_read_controller_position(list, controller);
    } else {
        if (speed || (sub_mode & tunes::first_filter) != 0)
            init_read_controller_speed(list, controller);
        for (unsigned k = 0; k < std::size(controller.isq_filter); ++k) {
            if (speed || (sub_mode & tunes::first_filter << k) != 0)
                init_read_controller_isq_filter(list, controller.isq_filter[k], k);
        }
    }
}

void init_setup_motor_phasing_read_parameter(par_init_list& list, VRD7AXIS_typ& record, u16)
{
    list.read(ParId::motorCommutationOffset, record.setup.phasing.commutation_offset);
    list.read(ParId::motorPolePairs, record.setup.phasing.pole_pairs);
}

setup_result table_result(AxisSetup& setup)
{
    return {setup.done, setup.error};
}

template <auto kind>
setup_result result_of(AxisSetup& setup)
{
    return {(setup.*kind).done, (setup.*kind).error};
}

template <auto kind>
setup_result rated_result_of(AxisSetup& setup)
{
    return {(setup.*kind).done, (setup.*kind).error, &(setup.*kind).quality};
}

constexpr setup_kind table_kind{setupKind::table, table_result, nullptr};

constexpr setup_kind kinds[] = {
    {setupKind::controller, result_of<&AxisSetup::controller>, init_setup_regler_parameter,
     init_setup_regler_read_parameter},
    {setupKind::inductionMotor, rated_result_of<&AxisSetup::induction>, init_setup_motor_asynchron_parameter},
    {setupKind::synchronMotor, rated_result_of<&AxisSetup::synchron>, init_setup_motor_synchron_parameter},
    {setupKind::motorPhasing, result_of<&AxisSetup::phasing>, init_setup_motor_phasing_parameters,
     init_setup_motor_phasing_read_parameter},
    {setupKind::isqRipple, rated_result_of<&AxisSetup::ripple>, init_setup_isq_ripple_parameter},
};

} // namespace

const setup_kind& setup_kind_of(u16 id)
{
    for (const setup_kind& kind : kinds) {
        if (kind.id == id)
            return kind;
    }
    return table_kind;
}

const setup_kind& setup_kind_of_subject(u16 subject)
{
    return setup_kind_of(subject - ncSETUP);
}

} // namespace vrd7::man
