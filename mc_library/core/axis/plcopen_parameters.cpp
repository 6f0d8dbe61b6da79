#include "mc_library/core/module/records.h"

namespace vrd7::mc {

void setPLCopenParameters(McObj& obj, const VRD7AXIS_typ& user)
{
    const ModuloRec& modulo = obj.modulo;
    const AxisDynamics& limits = user.limits.dynamics;
    const AxisDynamics& basis = user.basis_move.dynamics;
    obj.plcopen = {
        .commanded_position = obj.plcopen.commanded_position,
        .sw_limit_pos = modulo.toUser(user.limits.pos_sw_end),
        .sw_limit_neg = modulo.toUser(user.limits.neg_sw_end),
        .max_position_lag = modulo.toUser(user.limits.lag_stop),
        .max_velocity_system = modulo.toUser(limits.speed_pos),
        .max_velocity_appl = modulo.toUser(limits.speed_pos),
        .actual_velocity = modulo.toUser(user.monitor.speed),
        .max_acceleration_system = modulo.toUser(limits.accel_pos),
        .max_acceleration_appl = modulo.toUser(limits.accel_pos),
        .max_deceleration_system = modulo.toUser(limits.decel_pos),
        .max_deceleration_appl = modulo.toUser(limits.decel_pos),
        .max_jerk = obj.plcopen.max_jerk,
        .vel_override = static_cast<f32>(user.basis_move.vel_override),
        .basis_move = {modulo.toUser(basis.speed_pos), modulo.toUser(basis.speed_neg), modulo.toUser(basis.accel_pos),
                       modulo.toUser(basis.decel_pos), modulo.toUser(basis.accel_neg), modulo.toUser(basis.decel_neg)},
        .units = modulo.units,
        .period = modulo.period,
        .half_encoder_range = obj.plcopen.half_encoder_range,
    };
}

} // namespace vrd7::mc
