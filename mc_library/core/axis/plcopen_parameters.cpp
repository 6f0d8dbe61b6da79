#include "mc_library/core/module/records.h"

namespace vrd7::mc {

void setPLCopenParameters(McObj& obj, const VRD7AXIS_typ& user)
{
    obj.plcopen = {
        .commanded_position = obj.plcopen.commanded_position,
        .actual_velocity = obj.modulo.toUser(user.monitor.speed),
        .max_jerk = obj.plcopen.max_jerk,
        .vel_override = static_cast<f32>(user.basis_move.vel_override),
        .shortest_way_window = obj.plcopen.shortest_way_window,
        .half_encoder_range = obj.plcopen.half_encoder_range,
    };
    rescalePLCopenParameters(obj, user);
}

void rescalePLCopenParameters(McObj& obj, const VRD7AXIS_typ& user)
{
    const ModuloRec& modulo = obj.modulo;
    const AxisDynamics& limits = user.limits.dynamics;
    const AxisDynamics& basis = user.basis_move.dynamics;
    PlcopenParameters& values = obj.plcopen;
    values.sw_limit_pos = modulo.toUser(user.limits.pos_sw_end);
    values.sw_limit_neg = modulo.toUser(user.limits.neg_sw_end);
    values.max_position_lag = modulo.toUser(user.limits.lag_stop);
    values.max_velocity_system = values.max_velocity_appl = modulo.toUser(limits.speed_pos);
    values.max_acceleration_system = values.max_acceleration_appl = modulo.toUser(limits.accel_pos);
    values.max_deceleration_system = values.max_deceleration_appl = modulo.toUser(limits.decel_pos);
    values.basis_move = {modulo.toUser(basis.speed_pos), modulo.toUser(basis.speed_neg),
                         modulo.toUser(basis.accel_pos), modulo.toUser(basis.decel_pos),
                         modulo.toUser(basis.accel_neg), modulo.toUser(basis.decel_neg)};
    values.units = modulo.units;
    values.period = modulo.period;
}

} // namespace vrd7::mc
