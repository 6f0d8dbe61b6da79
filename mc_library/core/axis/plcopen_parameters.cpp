/*
 * Ties each PLCopen number to the functions that read, check and mirror its value, and keeps the
 * axis' PLCopen values in step with its record. Lookups hand out pointers into one constant table,
 * and the refreshes walk the same table by mirror group. Drive units become user units through
 * obj.modulo, which must therefore hold the axis' present units before a refresh is called. Values
 * that are no plain multiple of the units, the jerk and the override, have no mirror and are set
 * by hand in the refresh functions.
 */
#include "mc_library/core/axis/plcopen_table.h"

#include <algorithm>

namespace vrd7::mc {
namespace {

// These macros make lambdas without captures, which turn into plain function pointers and so can
// stand in a constexpr table. The cast lets one signature serve flags, bytes and integers as well;
// an integer above 16777216 may be rounded by it.
#define VRD7_READ(expression) [](const McObj& obj) -> f32 { return static_cast<f32>(expression); }
#define VRD7_PLCOPEN(member) [](PlcopenParameters& values) -> f32& { return values.member; }
// The deduced reference fits both i32 positions and f32 rates. A member of another type does not
// convert to the pointer in Mirror and fails to compile.
#define VRD7_AXIS(member)                                                                                              \
    [](VRD7AXIS_typ & user) -> auto&                                                                                   \
    {                                                                                                                  \
        return user.member;                                                                                            \
    }
// Refers into basis_move_par, the same copy that refreshBasisMove() replaces as a whole.
#define VRD7_SHADOW(member) [](McObj& obj) -> f32& { return obj.basis_move_par.member; }

using N = PlcopenNumber;
using T = McParIdTab;
constexpr auto boolean = PlcopenType::boolean;

bool storeShortestWay(AxisView axis, f32 value)
{
    // Written as a negation so that NaN, for which every comparison is false, is refused together
    // with the negative values.
    if (!(value >= 0.0F))
        return false;
    axis->plcopen.shortest_way_window = value;
    return true;
}

// The options of the cyclic set-value moves: 0, 1, 2 or 4.
template <u8 PlcopenParameters::*option>
bool storeInterpolation(AxisView axis, f32 value)
{
    // The bounds are those of the rounding: -0.5 becomes 0 and 2.49 becomes 2, while 2.5 would
    // become 3 and is refused; 3.5 up to just below 4.5 becomes 4. NaN fails both ranges, so
    // roundedByte() has a value whenever it is dereferenced below.
    if (!((value >= -0.5F && value < 2.5F) || (value >= 3.5F && value < 4.5F)))
        return false;
    axis->plcopen.*option = *roundedByte(value);
    return true;
}

bool storeDynOption(AxisView axis, f32 value)
{
    // Lets through just what rounds to an enumerator of DynOption: 0.5 to below 2.5 gives 1 or 2,
    // and 254.5 to below 255.5 gives 255. The cast below relies on this, since it accepts any
    // byte.
    if (!((value >= 0.5F && value < 2.5F) || (value >= 254.5F && value < 255.5F)))
        return false;
    const auto option = DynOption{*roundedByte(value)};
    // A virtual axis has no limits of its own; 0.5 passes all the same.
    if (option == DynOption::limits && axis.isVirtual() && value != 0.5F)
        return false;
    axis->plcopen.dyn_option = option;
    return true;
}

bool storeStopIndex(AxisView axis, f32 value)
{
    // Admits what rounds to an index from 0 to 3, or to 255, which is noStopIndex. A refused value
    // leaves the present index in place.
    if (!((value >= -0.5F && value < 3.5F) || (value >= 254.5F && value < 255.5F)))
        return false;
    axis->plcopen.stop_index = *roundedByte(value);
    return true;
}

// Fields that a row leaves out keep the defaults of PlcopenParameter: not writable, read from the
// library's records, no mirror. A row without an entry exists on every axis kind. A row with a
// mirror group must name `value` and either `position` or `rate`, because takeMirrors() calls them
// without a further test. The commanded velocity is the one value scaled on reading: at half of
// fullOverride it shows half of the stored velocity.
constexpr PlcopenParameter table[] = {
    {.number = N::commandedPosition, .value = VRD7_READ(obj.plcopen.commanded_position)},
    {.number = N::swLimitPos,
     .value = VRD7_READ(obj.plcopen.sw_limit_pos),
     .entry = &T::swEndPos,
     .write = WriteAs::position,
     .mirror = {.group = MirrorGroup::limits,
                .value = VRD7_PLCOPEN(sw_limit_pos),
                .position = VRD7_AXIS(limits.pos_sw_end)}},
    {.number = N::swLimitNeg,
     .value = VRD7_READ(obj.plcopen.sw_limit_neg),
     .entry = &T::swEndNeg,
     .write = WriteAs::position,
     .mirror = {.group = MirrorGroup::limits,
                .value = VRD7_PLCOPEN(sw_limit_neg),
                .position = VRD7_AXIS(limits.neg_sw_end)}},
    {.number = N::enableLimitPos,
     .type = boolean,
     .read = ReadFrom::realAxisRecord,
     .value = VRD7_READ(obj.plcopen.enable_limit_pos)},
    {.number = N::enableLimitNeg,
     .type = boolean,
     .read = ReadFrom::realAxisRecord,
     .value = VRD7_READ(obj.plcopen.enable_limit_neg)},
    {.number = N::enablePosLagMonitoring,
     .type = boolean,
     .read = ReadFrom::realAxisRecord,
     .value = VRD7_READ(obj.plcopen.enable_lag_monitoring)},
    {.number = N::maxPositionLag,
     .value = VRD7_READ(obj.plcopen.max_position_lag),
     .entry = &T::lagErrorStop,
     .write = WriteAs::rate,
     .mirror = {.group = MirrorGroup::limits,
                .value = VRD7_PLCOPEN(max_position_lag),
                .rate = VRD7_AXIS(limits.lag_stop)}},
    {.number = N::maxVelocitySystem, .value = VRD7_READ(obj.plcopen.max_velocity_system)},
    {.number = N::maxVelocityAppl,
     .value = VRD7_READ(obj.plcopen.max_velocity_appl),
     .entry = &T::maxSpeedPos,
     .write = WriteAs::rate,
     .negative = &T::maxSpeedNeg,
     .mirror = {.group = MirrorGroup::limits,
                .value = VRD7_PLCOPEN(max_velocity_appl),
                .system = VRD7_PLCOPEN(max_velocity_system),
                .rate = VRD7_AXIS(limits.dynamics.speed_pos),
                .negative = VRD7_AXIS(limits.dynamics.speed_neg)}},
    {.number = N::actualVelocity, .value = VRD7_READ(obj.plcopen.actual_velocity)},
    {.number = N::commandedVelocity,
     .value = VRD7_READ(obj.plcopen.commanded_velocity * (obj.plcopen.vel_override / AxisBasisMove::fullOverride))},
    {.number = N::maxAccelerationSystem, .value = VRD7_READ(obj.plcopen.max_acceleration_system)},
    {.number = N::maxAccelerationAppl,
     .value = VRD7_READ(obj.plcopen.max_acceleration_appl),
     .entry = &T::maxAccelPos,
     .write = WriteAs::rate,
     .negative = &T::maxAccelNeg,
     .mirror = {.group = MirrorGroup::limits,
                .value = VRD7_PLCOPEN(max_acceleration_appl),
                .system = VRD7_PLCOPEN(max_acceleration_system),
                .rate = VRD7_AXIS(limits.dynamics.accel_pos),
                .negative = VRD7_AXIS(limits.dynamics.accel_neg)}},
    {.number = N::maxDecelerationSystem, .value = VRD7_READ(obj.plcopen.max_deceleration_system)},
    {.number = N::maxDecelerationAppl,
     .value = VRD7_READ(obj.plcopen.max_deceleration_appl),
     .entry = &T::maxDecelPos,
     .write = WriteAs::rate,
     .negative = &T::maxDecelNeg,
     .mirror = {.group = MirrorGroup::limits,
                .value = VRD7_PLCOPEN(max_deceleration_appl),
                .system = VRD7_PLCOPEN(max_deceleration_system),
                .rate = VRD7_AXIS(limits.dynamics.decel_pos),
                .negative = VRD7_AXIS(limits.dynamics.decel_neg)}},
    {.number = N::maxJerk, .value = VRD7_READ(obj.plcopen.max_jerk), .entry = &T::joltTime, .write = WriteAs::joltTime},
    {.number = N::velocityOverride,
     .value = VRD7_READ(obj.plcopen.vel_override),
     .entry = &T::speedOverride,
     .write = WriteAs::override},
    {.number = N::basisSpeedPos,
     .value = VRD7_READ(obj.plcopen.basis_move.speed_pos),
     .entry = &T::moveSpeedPos,
     .write = WriteAs::rate,
     .mirror = {.group = MirrorGroup::basisMove,
                .value = VRD7_PLCOPEN(basis_move.speed_pos),
                .rate = VRD7_AXIS(basis_move.dynamics.speed_pos),
                .shadow = VRD7_SHADOW(speed_pos)}},
    {.number = N::basisSpeedNeg,
     .value = VRD7_READ(obj.plcopen.basis_move.speed_neg),
     .entry = &T::moveSpeedNeg,
     .write = WriteAs::rate,
     .mirror = {.group = MirrorGroup::basisMove,
                .value = VRD7_PLCOPEN(basis_move.speed_neg),
                .rate = VRD7_AXIS(basis_move.dynamics.speed_neg),
                .shadow = VRD7_SHADOW(speed_neg)}},
    {.number = N::basisAccelPos,
     .value = VRD7_READ(obj.plcopen.basis_move.accel_pos),
     .entry = &T::moveAccelPos,
     .write = WriteAs::rate,
     .mirror = {.group = MirrorGroup::basisMove,
                .value = VRD7_PLCOPEN(basis_move.accel_pos),
                .rate = VRD7_AXIS(basis_move.dynamics.accel_pos),
                .shadow = VRD7_SHADOW(accel_pos)}},
    {.number = N::basisDecelPos,
     .value = VRD7_READ(obj.plcopen.basis_move.decel_pos),
     .entry = &T::moveDecelPos,
     .write = WriteAs::rate,
     .mirror = {.group = MirrorGroup::basisMove,
                .value = VRD7_PLCOPEN(basis_move.decel_pos),
                .rate = VRD7_AXIS(basis_move.dynamics.decel_pos),
                .shadow = VRD7_SHADOW(decel_pos)}},
    {.number = N::basisAccelNeg,
     .value = VRD7_READ(obj.plcopen.basis_move.accel_neg),
     .entry = &T::moveAccelNeg,
     .write = WriteAs::rate,
     .mirror = {.group = MirrorGroup::basisMove,
                .value = VRD7_PLCOPEN(basis_move.accel_neg),
                .rate = VRD7_AXIS(basis_move.dynamics.accel_neg),
                .shadow = VRD7_SHADOW(accel_neg)}},
    {.number = N::basisDecelNeg,
     .value = VRD7_READ(obj.plcopen.basis_move.decel_neg),
     .entry = &T::moveDecelNeg,
     .write = WriteAs::rate,
     .mirror = {.group = MirrorGroup::basisMove,
                .value = VRD7_PLCOPEN(basis_move.decel_neg),
                .rate = VRD7_AXIS(basis_move.dynamics.decel_neg),
                .shadow = VRD7_SHADOW(decel_neg)}},
    {.number = N::units, .value = VRD7_READ(obj.plcopen.units)},
    {.number = N::period, .value = VRD7_READ(obj.plcopen.period)},
    {.number = N::shortestWayWindow,
     .value = VRD7_READ(obj.plcopen.shortest_way_window),
     .entry = &T::startAbsoluteUnwrapped,
     .write = WriteAs::library,
     .store = storeShortestWay},
    {.number = N::positionInterpolation,
     .value = VRD7_READ(obj.plcopen.position_interpolation),
     .write = WriteAs::library,
     .store = storeInterpolation<&PlcopenParameters::position_interpolation>},
    {.number = N::speedInterpolation,
     .value = VRD7_READ(obj.plcopen.speed_interpolation),
     .write = WriteAs::library,
     .store = storeInterpolation<&PlcopenParameters::speed_interpolation>},
    {.number = N::dynOption,
     .value = VRD7_READ(raw(obj.plcopen.dyn_option)),
     .write = WriteAs::library,
     .store = storeDynOption},
    {.number = N::stopIndex,
     .value = VRD7_READ(obj.plcopen.stop_index),
     .write = WriteAs::library,
     .store = storeStopIndex},
    {.number = N::ignoreSwEnds,
     .value = VRD7_READ(obj.plcopen.ignore_sw_ends),
     .entry = &T::ignoreSwEnds,
     .write = WriteAs::ignoreSwEnds},
    {.number = N::driveAccelTorque,
     .read = ReadFrom::drive,
     .value = VRD7_READ(obj.plcopen.drive_accel_torque),
     .entry = &T::maxAccelTorquePos},
    {.number = N::halfEncoderRange,
     .read = ReadFrom::realAxisRecord,
     .value = VRD7_READ(obj.plcopen.half_encoder_range)},
    {.number = N::driveCycle, .read = ReadFrom::network, .value = VRD7_READ(obj.drive_cycle_us)},
    {.number = N::cyclicDataPeriod, .read = ReadFrom::network, .value = VRD7_READ(obj.cyc_data_us)},
    {.number = N::configUnits,
     .value = VRD7_READ(obj.nc_obj->cfg().modulo.units > 1 ? obj.nc_obj->cfg().modulo.units : 1)},
    {.number = N::configPeriod, .value = VRD7_READ(obj.nc_obj->cfg().modulo.period)},
};

#undef VRD7_READ
#undef VRD7_PLCOPEN
#undef VRD7_AXIS
#undef VRD7_SHADOW

// The PLCopen values of a group take the drive values of the axis record, which is only read.
void takeMirrors(McObj& obj, const VRD7AXIS_typ& axisRecord, MirrorGroup group)
{
    // The accessors of the table take a reference that can be written through, because writes of a
    // parameter use them too. The cast only satisfies their signature; nothing may be assigned
    // through `user` here.
    auto& user = const_cast<VRD7AXIS_typ&>(axisRecord);
    for (const PlcopenParameter& parameter : table) {
        const Mirror& mirror = parameter.mirror;
        // The group must be limits or basisMove. With none, the rows without a mirror would match,
        // and their null accessors would be called.
        if (mirror.group != group)
            continue;
        // The pointer that is set decides between a 32-bit position and a rate. With 4 drive units
        // per user unit, a stored 10 becomes 2.5 either way. The rate of the negative direction is
        // not read, so the PLCopen value shows the positive one.
        const f32 value = mirror.position != nullptr ? obj.modulo.toUser(mirror.position(user))
                                                     : obj.modulo.toUser(mirror.rate(user));
        mirror.value(obj.plcopen) = value;
        // The velocity, acceleration and deceleration limits have a system value beside them. A
        // refresh makes the pair equal, so that numbers 8 and 9, for example, then read the same.
        if (mirror.system != nullptr)
            mirror.system(obj.plcopen) = value;
    }
}

} // namespace

const PlcopenParameter* findPlcopenParameter(i16 number)
{
    // Any i16 may be converted to the enumeration, whose underlying type is fixed, so an unknown
    // number just finds no row. Of two rows with the same number the first would win. The pointer
    // stays valid for the whole run, as the table is static.
    const auto* found = std::ranges::find(table, PlcopenNumber{number}, &PlcopenParameter::number);
    return found != std::end(table) ? found : nullptr;
}

std::span<const PlcopenParameter> plcopenParameters()
{
    return table;
}

std::optional<u8> roundedByte(f32 value)
{
    // The sum is formed in double precision because single precision could round it up: the
    // largest f32 below 0.5 plus 0.5 would become 1.0 and give 1, whereas here it stays below 1
    // and gives 0.
    return truncated<u8>(static_cast<f64>(value) + 0.5);
}

void setPLCopenParameters(McObj& obj, const VRD7AXIS_typ& user)
{
    // The right side is built completely before it is assigned, so the values carried over are
    // still the old ones. Every member not named falls back to its default, including the options,
    // the enable flags and the commanded velocity. A new member that must survive this call has to
    // be listed, in the order of its declaration.
    obj.plcopen = {
        .commanded_position = obj.plcopen.commanded_position,
        .actual_velocity = obj.modulo.toUser(user.monitor.speed),
        .max_jerk = obj.plcopen.max_jerk,
        .vel_override = static_cast<f32>(user.basis_move.vel_override),
        .shortest_way_window = obj.plcopen.shortest_way_window,
        .drive_accel_torque = obj.plcopen.drive_accel_torque,
        .half_encoder_range = obj.plcopen.half_encoder_range,
    };
    // Must follow the assignment, which has just reset the limits, the basis movement, the units
    // and the period to their defaults.
    rescalePLCopenParameters(obj, user);
}

void rescalePLCopenParameters(McObj& obj, const VRD7AXIS_typ& user)
{
    // The conversions use obj.modulo, so a change of units has to be entered there first. The jerk
    // is not among the mirrors and keeps its value until refreshLimits().
    takeMirrors(obj, user, MirrorGroup::limits);
    takeMirrors(obj, user, MirrorGroup::basisMove);
    obj.plcopen.units = obj.modulo.units;
    obj.plcopen.period = obj.modulo.period;
}

f32 jerkOf(const McObj& obj, const VRD7AXIS_typ& user)
{
    const f32 cycleTime = obj.mc_node->rate_factor;
    // The larger of the two also keeps a jolt time of 0 out of the division, and NaN gives way to
    // the cycle time. With an acceleration of 1000, a jolt time of 0.5 and 10 drive units per user
    // unit, the jerk is 1000 / 0.5 / 10 = 200.
    const f32 joltTime = user.limits.jolt_time > cycleTime ? user.limits.jolt_time : cycleTime;
    return obj.modulo.toUser(user.limits.dynamics.accel_pos / joltTime);
}

void refreshLimits(McObj& obj, const VRD7AXIS_typ& user)
{
    takeMirrors(obj, user, MirrorGroup::limits);
    obj.plcopen.max_jerk = jerkOf(obj, user);
    // These limits stay in drive units, unlike the PLCopen values above. An object of another type
    // keeps the speed limits it has.
    if (user.header.obj_type == ncAXIS) {
        obj.speed_limit_pos = user.limits.dynamics.speed_pos;
        obj.speed_limit_neg = user.limits.dynamics.speed_neg;
    }
}

void refreshBasisMove(McObj& obj, const VRD7AXIS_typ& user)
{
    takeMirrors(obj, user, MirrorGroup::basisMove);
    // The override is a ratio and independent of the axis' units, so it is copied without
    // conversion.
    obj.plcopen.vel_override = static_cast<f32>(user.basis_move.vel_override);
    // The shadows take the record's values in drive units, all at once. Left behind, they would no
    // longer agree with the PLCopen values just refreshed.
    obj.basis_move_par = user.basis_move.dynamics;
}

} // namespace vrd7::mc
