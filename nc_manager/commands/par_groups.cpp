/*
 * Translates the axis record into lists of drive parameters, one list for each group, and keeps
 * account of which groups the drive has received. The table `groups` ties the state of a command
 * to a bit in `init_done_bits`, to the `init` byte that shows the result, and to the function that
 * fills the list. These functions only append entries, and the order in which they append is the
 * order in the list. mark_initialised and mark_uninitialised change bit and byte together and
 * derive `global.init` from the bits, so these three should not be written separately.
 */
#include "nc_manager/commands/par_groups.h"

#include "nc_manager/objects/records.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

constexpr u8 uf_control_mode = 7;

// The six values of the dynamics have consecutive ParIDs, in the order of the record.
void write_dynamics(par_init_list& list, ParId first, const AxisDynamics& dynamics)
{
    // The offset follows the position in this list: accel_neg is the fifth value and goes to
    // `first` + 4. Changing the order would send values to the wrong parameters.
    unsigned offset = 0;
    for (const f32 value : {dynamics.speed_pos, dynamics.speed_neg, dynamics.accel_pos, dynamics.decel_pos,
                            dynamics.accel_neg, dynamics.decel_neg})
        list.write(offsetParId(first, offset++), value);
}

void axlim_par_init(par_init_list& list, const nc_obj& axis)
{
    const AxisLimits& limits = axis.axis().limits;
    // The group applies to a virtual axis too, but the jolt time is all it sends there. A real
    // axis gets 15 entries.
    if (axis.is_virtual_axis()) {
        list.write(ParId::joltTimeVirtual, limits.jolt_time);
        return;
    }
    write_dynamics(list, ParId::maxSpeedPos, limits.dynamics);
    list.write(ParId::joltTime, limits.jolt_time);
    list.write(ParId::inPositionWaitTime, limits.in_pos_wait);
    list.write(ParId::swEndPos, limits.pos_sw_end);
    list.write(ParId::swEndNeg, limits.neg_sw_end);
    list.write(ParId::lagErrorWarning, limits.lag_warning);
    list.write(ParId::lagErrorStop, limits.lag_stop);
    list.write(ParId::maxAccelStop, limits.accel_stop);
    list.write(ParId::speedErrorStop, limits.speed_error_stop);
    list.write(ParId::speedErrorMode, limits.speed_error_mode);
}

void uf_control_par_init(par_init_list& list, const AxisController& controller)
{
    list.write(ParId::ufType, controller.uf_type);
    list.write(ParId::ufAutoConfig, controller.uf_auto_config);
    // The three values are sent only when the automatic configuration is off; otherwise the list
    // leaves them out.
    if (controller.uf_auto_config == 0) {
        list.write(ParId::ufBoostVoltage, controller.uf_boost_voltage);
        list.write(ParId::ufRatedVoltage, controller.uf_rated_voltage);
        list.write(ParId::ufRatedFrequency, controller.uf_rated_frequency);
    }
    list.write(ParId::ufSlipFactor, controller.uf_slip_factor);
}

// The type goes last, since it puts the coefficients into effect.
void isq_filter_par_init(par_init_list& list, const AxisCurrentFilter& filter, unsigned k)
{
    // A filter of type 0 sends its type alone, and its coefficients in the record have no effect.
    // The IDs of the three filters lie side by side for each parameter, so `k` is added to the ID
    // of the first filter: k = 2 addresses the third.
    if (filter.type != 0) {
        for (unsigned i = 0; i < std::size(filter.coefficients); ++i)
            list.write(offsetParId(filter_coefficient_ids[i], k), filter.coefficients[i]);
        list.write(offsetParId(ParId::currentFilter1C0Source, k), filter.c_par_ids[0]);
        list.write(offsetParId(ParId::currentFilter1C1Source, k), filter.c_par_ids[1]);
    }
    list.write(offsetParId(ParId::currentFilter1Type, k), filter.type);
}

void controller_par_init(par_init_list& list, const nc_obj& axis)
{
    // This is the longest list. With a changed mode, U/f control without automatic configuration
    // and all three filters in use it has 1 + 9 + 6 + 6 + 3 * 8 = 46 entries, and par_init_list
    // holds 50. A list that overflows fails as a whole, so count again before adding parameters
    // here, above all to the filters, where each one counts three times.
    const AxisController& controller = axis.axis().controller;
    // Sent only when it differs from the mode that was sent last; the parameters below go out in
    // either case.
    if (controller.mode != axis.cfg().sent_controller_mode)
        list.write(ParId::controllerMode, controller.mode);
    list.write(ParId::positionGain, controller.pos_gain);
    list.write(ParId::positionIntegralTime, controller.pos_integral_time);
    list.write(ParId::predictionTime, controller.prediction_time);
    list.write(ParId::totalDelayTime, controller.total_delay);
    list.write(ParId::maxProportionalAction, controller.max_proportional);
    list.write(ParId::maxIntegralAction, controller.max_integral);
    list.write(ParId::speedGain, controller.speed_gain);
    list.write(ParId::speedIntegralTime, controller.speed_integral_time);
    list.write(ParId::speedFilterTime, controller.speed_filter_time);
    if (controller.mode == uf_control_mode)
        uf_control_par_init(list, controller);
    list.write(ParId::feedForwardLoadTorque, controller.ff_load_torque);
    list.write(ParId::feedForwardTorquePos, controller.ff_torque_pos);
    list.write(ParId::feedForwardTorqueNeg, controller.ff_torque_neg);
    list.write(ParId::feedForwardSpeedFactor, controller.ff_speed_factor);
    list.write(ParId::feedForwardInertia, controller.ff_inertia);
    list.write(ParId::feedForwardFilterTime, controller.ff_filter_time);
    for (unsigned k = 0; k < std::size(controller.isq_filter); ++k)
        isq_filter_par_init(list, controller.isq_filter[k], k);
}

void encoder_if_par_init(par_init_list& list, const nc_obj& axis)
{
    const AxisEncoder& encoder = axis.axis().encoder;
    list.write(ParId::countDirection, encoder.count_direction);
    list.write(ParId::unitsPerLoadRev, encoder.units);
    list.write(ParId::encoderRevsPerLoadRev, encoder.revolutions);
}

// One bit for each input whose configuration has all bits of `option`.
u8 inputs_with(const AxisDigitalInputs& inputs, u16 option)
{
    // Compares with the whole option because `forced` has two bits: an input with 0x100 but
    // without 0x20 does not count. If only the third input has 0x123, it sets bit 2 in each of the
    // three bytes, which are then 4.
    return as_bits(inputs.config, [option](u16 config) { return (config & option) == option; });
}

void dig_in_par_init(par_init_list& list, const nc_obj& axis)
{
    constexpr u16 active_level = 0x1;
    constexpr u16 quickstop = 0x2;
    constexpr u16 forced = 0x120;

    const AxisDigitalInputs& inputs = axis.axis().dig_in;
    list.write(ParId::inputActiveLevel, inputs_with(inputs, active_level));
    list.write(ParId::inputForceEnable, inputs_with(inputs, forced));
    list.write(ParId::inputQuickstopEnable, inputs_with(inputs, quickstop));
}

void basis_move_par_init(par_init_list& list, const nc_obj& axis)
{
    // Only the first ID differs between the two kinds of axis; the five that follow are counted up
    // from it in both cases.
    const ParId first = axis.is_real_axis() ? ParId::moveSpeedPos : ParId::moveSpeedPosVirtual;
    write_dynamics(list, first, axis.axis().basis_move.dynamics);
}

void stop_conf_par_init(par_init_list& list, const nc_obj& axis)
{
    const AxisStop& stop = axis.axis().stop;
    const bool real = axis.is_real_axis();
    u8 index = 0;
    for (const AxisStopEntry& entry : stop.entry) {
        // The index names the entry that the following writes are meant for, so it has to come
        // before the ramp and the controller state of each entry.
        list.write(real ? ParId::stopConfigIndex : ParId::stopConfigIndexVirtual, index++);
        list.write(real ? ParId::stopRamp : ParId::stopRampVirtual, entry.ramp);
        if (real)
            list.write(ParId::stopControllerState, entry.controller_state);
    }
    // These two exist once for the axis, not for each entry, and a virtual axis gets neither.
    if (real) {
        list.write(ParId::quickstopRamp, stop.quickstop_ramp);
        list.write(ParId::driveErrorRamp, stop.drive_error_ramp);
    }
}

void homing_par_init(par_init_list& list, const nc_obj& axis)
{
    const AxisHoming& homing = axis.axis().homing;
    list.write(ParId::homingSwitchSpeed, homing.switch_speed);
    list.write(ParId::homingTriggerSpeed, homing.trigger_speed);
    list.write(ParId::homingAccel, homing.accel);
    list.write(ParId::homingPulseBlockDistance, homing.pulse_block_distance);
    // The torque limit is in the list only for a module on POWERLINK, so the list is one entry
    // shorter elsewhere.
    if (axis.mod().on_powerlink())
        list.write(ParId::homingTorqueLimit, homing.torque_limit);
    list.write(ParId::homingLagBlock, homing.lag_block);
    list.write(ParId::homingLagStop, homing.lag_stop);
}

template <auto group>
u8& init_byte_of(VRD7AXIS_typ& record)
{
    // `group` is a pointer to a member of the axis record. Each instantiation is a plain function,
    // which lets one table refer to `init` bytes in records of different types.
    return (record.*group).init;
}

// The order of the rows is the order of a global initialisation. Each row needs a bit of its own,
// and the third column says whether the group also applies to a virtual axis.
constexpr par_group groups[] = {
    {command_state::limits_init, 0x01, true, init_byte_of<&VRD7AXIS_typ::limits>, axlim_par_init},
    {command_state::controller_init, 0x02, false, init_byte_of<&VRD7AXIS_typ::controller>, controller_par_init},
    {command_state::encoder_init, 0x04, false, init_byte_of<&VRD7AXIS_typ::encoder>, encoder_if_par_init},
    {command_state::dig_in_init, 0x08, false, init_byte_of<&VRD7AXIS_typ::dig_in>, dig_in_par_init},
    {command_state::stop_conf_init, 0x10, true, init_byte_of<&VRD7AXIS_typ::stop>, stop_conf_par_init},
    {command_state::homing_init, 0x20, false, init_byte_of<&VRD7AXIS_typ::homing>, homing_par_init},
    {command_state::basis_move_init, 0x40, true, init_byte_of<&VRD7AXIS_typ::basis_move>, basis_move_par_init},
};

bool all_initialised(const nc_obj& axis)
{
    // Groups that do not apply are passed over; otherwise a virtual axis could not become
    // complete. It needs 0x01 + 0x10 + 0x40 = 0x51, a real axis all seven bits, 0x7f.
    for (const par_group& group : groups) {
        if (group.applies_to(axis) && (axis.init_done_bits & group.bit) == 0)
            return false;
    }
    return true;
}

} // namespace

bool par_group::applies_to(const nc_obj& axis) const
{
    return on_virtual || axis.is_real_axis();
}

std::span<const par_group> par_groups()
{
    return groups;
}

const par_group& par_group_of(command_state state)
{
    for (const par_group& group : groups) {
        if (group.state == state)
            return group;
    }
    // Reached only with a state that belongs to no group; the function must return a reference,
    // and this gives the limits group.
    return groups[0];
}

void mark_initialised(nc_obj& axis, const par_group& group)
{
    // The bit has to be set before all_initialised looks at it. On a virtual axis with 0x11, the
    // basis movement group gives 0x51, and `global.init` is shown after the group's own byte.
    axis.init_done_bits |= group.bit;
    publish(group.result(axis.axis()), 1);
    if (all_initialised(axis))
        publish(axis.axis().global.init, 1);
}

void mark_uninitialised(nc_obj& axis, const par_group& group)
{
    // One missing group is enough to take back `global.init`. Without the encoder group, 0x7f
    // becomes 0x7b, and the other groups stay valid, so sending that one again completes the axis.
    axis.init_done_bits &= static_cast<u16>(~group.bit);
    group.result(axis.axis()) = 0;
    axis.axis().global.init = 0;
}

void DeleteInitStatusAxObj(nc_obj& axis)
{
    // Includes the groups that do not apply to a virtual axis; their bits and bytes are simply
    // zero there.
    for (const par_group& group : groups)
        mark_uninitialised(axis, group);
}

} // namespace vrd7::man
