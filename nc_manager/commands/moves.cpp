/*
 * Carries out starts, stops and halts of an axis as requests to the drive, and tells the movement
 * slot how each of them ended. A start is stepped through cmd_move: with ncINIT the trigger stop
 * and the parameter group go out first, then the start request, and end_start closes it, adding a
 * stop if the slot says that the drive's own stop overtook the start. hprio_cmd_move_stop does the
 * same work for stops and halts from the high-priority slot. What has been reached between two
 * steps is kept in the command (`phase`, `withdraws`, `withdrawal_resends`), so a step resumes
 * where the last one left off.
 */
#include "nc_manager/commands/moves.h"

#include "nc_manager/commands/init_commands.h"
#include "nc_manager/commands/movement_slot.h"
#include "nc_manager/commands/single_requests.h"
#include "shared/actions.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

// Used by starts with ncINIT. The phase moves on only after its part is done, so a step that
// follows a busy one continues that part and does not repeat an earlier one.
enum start_phase : u8 { trigger_stop_phase, group_phase, request_phase };

// The fifth byte of a real axis' start.
enum class trigger_stop_mode : u8 { off = 0, before_target = 1, beyond_target = 2 };

trigger_stop_mode trigger_stop_of(u16 subject)
{
    // ncBEYOND_TARGET counts only together with ncAFTER_TRIGGER; alone it leaves the trigger stop
    // off.
    if ((subject & ncAFTER_TRIGGER) == 0)
        return trigger_stop_mode::off;
    return (subject & ncBEYOND_TARGET) != 0 ? trigger_stop_mode::beyond_target : trigger_stop_mode::before_target;
}

par_request homing_start(const nc_obj& axis)
{
    const AxisHoming& homing = axis.axis().homing;
    if (axis.is_virtual_axis())
        return par_write(ParId::startHomingVirtual, homing.position);

    // The position in this array is the bit number in the options byte: with only bit0 and
    // `option` non-zero the byte is 1 + 8 = 9.
    const u8 switches[] = {homing.bit0, homing.bit1, homing.bit2, homing.option, homing.bit4};
    const u8 options = as_bits(switches, [](u8 value) { return value != 0; });
    u8 data[6];
    ByteWriter{data}.write(homing.position).write(homing.mode).write(options);
    return par_write(ParId::startHoming, data);
}

template <typename T>
par_request basis_start(const nc_obj& axis, ParId of_real_axis, ParId of_virtual_axis, T value)
{
    if (axis.is_virtual_axis())
        return par_write(of_virtual_axis, value);
    // The value has to fill four bytes, so that the trigger stop lands in the fifth.
    u8 data[5];
    ByteWriter{data}.write(value).write(trigger_stop_of(axis.cmd.subject));
    return par_write(of_real_axis, data);
}

par_request start_request(const nc_obj& axis)
{
    const AxisBasisMove& move = axis.axis().basis_move;
    // Both trigger flags are masked out first, so a start with a trigger stop finds the same case
    // as one without. A movement in one direction sends its speed where the other two send a
    // target, and whatever matches no case is taken as a homing.
    switch (axis.cmd.subject & ~(ncAFTER_TRIGGER | ncBEYOND_TARGET)) {
    case ncMOVE_RELATIVE: return basis_start(axis, ParId::startRelative, ParId::startRelativeVirtual, move.target);
    case ncMOVE_ABSOLUTE: return basis_start(axis, ParId::startAbsolute, ParId::startAbsoluteVirtual, move.target);
    case ncMOVE_NEGATIVE:
        return basis_start(axis, ParId::startNegative, ParId::startNegativeVirtual, move.dynamics.speed_neg);
    case ncMOVE_POSITIVE:
        return basis_start(axis, ParId::startPositive, ParId::startPositiveVirtual, move.dynamics.speed_pos);
    default: return homing_start(axis);
    }
}

progress init_before_start(nc_obj& axis)
{
    nc_command& cmd = axis.cmd;
    if (cmd.phase == trigger_stop_phase) {
        if (axis.is_real_axis() && trigger_stop_of(cmd.subject) != trigger_stop_mode::off) {
            const progress write = write_trigger_stop(axis);
            if (write == progress::failed)
                report_failure_to_library(axis);
            // Covers "still under way" as well as "failed": the phase stays, and the next step
            // comes back here.
            if (write != progress::done)
                return write;
        }
        cmd.phase = group_phase;
    }
    return cmd_init(axis, par_group_of(group_of_start(cmd.state)), on_drive_error::end);
}

// Past the parameters that an init start sends first.
bool is_sending_start(const nc_command& cmd)
{
    return (cmd.value & ncINIT) == 0 || cmd.phase == request_phase;
}

progress send_start(nc_obj& axis)
{
    // When the last parameter has been taken, the same step goes on to the start request instead
    // of waiting for the next one.
    if (!is_sending_start(axis.cmd)) {
        if (const progress init = init_before_start(axis); init != progress::done)
            return init;
        axis.cmd.phase = request_phase;
    }
    return exchange(axis, start_request(axis));
}

// A virtual axis is homed with the drive's answer. For a real one the NC task now waits for the drive's status.
void homing_started(nc_obj& axis)
{
    if (axis.is_real_axis()) {
        axis.cfg().homing_status_request = HomingStatusRequest::started;
        return;
    }
    // With a stop pending, the shown movement is already the stop's and must not be overwritten.
    if (!movement_slot{axis}.stop_pending())
        axis.axis().move.move_mode = MoveMode::none;
    publish(axis.axis().homing.homed, 1);
}

// A start that went out and whose answer did not come may have been taken by the drive all the same: a homing may be
// under way then, with nobody to wait for its results. The library stops the axis before it shows the failure.
HomingStatusRequest homing_not_started(nc_obj& axis, progress start, bool start_was_out)
{
    // All three conditions are needed. If the drive answered with a refusal, or the failure came
    // while the parameters were being sent, no homing can be under way and the result is
    // notStarted.
    const bool unanswered = start == progress::failed && start_was_out && !cyc_drive_answered(port_of(axis));
    return unanswered ? HomingStatusRequest::unanswered : HomingStatusRequest::notStarted;
}

bool is_quickstop(const StopConfig& config)
{
    return (raw(config.mode) & raw(StopMode::quickstop)) != 0;
}

par_request stop_by_record(const nc_obj& axis)
{
    return par_write(for_axis(axis, ParId::stopWithConfig, ParId::stopWithConfigVirtual), axis.axis().stop.index);
}

par_request stop_request(const nc_obj& axis)
{
    const StopConfig& config = axis.cfg().stop;
    if (axis.hprio.state == command_state::halt)
        return par_write(ParId::haltWithMoveDecel);
    if (config.mode == StopMode::stopEntry)
        return stop_by_record(axis);
    // A virtual axis has no quickstop request here. Its quickstop falls through to a stop with the
    // configured deceleration, and hprio_cmd_move_stop shows its controller as off.
    if (axis.is_real_axis() && is_quickstop(config))
        return par_write(ParId::quickstop);
    return par_write(for_axis(axis, ParId::stopWithDecel, ParId::stopWithDecelVirtual), config.decel);
}

} // namespace

command_state group_of_start(command_state start)
{
    return start == command_state::start_homing ? command_state::homing_init : command_state::basis_move_init;
}

progress end_start(nc_obj& axis)
{
    nc_command& cmd = axis.cmd;
    // started() may be asked only once for each start. It clears mv_start, so a second call
    // without a pending stop would report an overtaken start. `withdraws` keeps the answer for the
    // following steps.
    if (!cmd.withdraws) {
        cmd.withdraws = movement_slot{axis}.started();
        if (!cmd.withdraws)
            return progress::done;
        cmd.withdrawal_resends = usual_resends;
    }
    const progress stop = exchange_regardless(axis, stop_by_record(axis));
    if (under_way(stop))
        return stop;
    // Nothing else stops the axis: a refused stop goes out again in the next round.
    if (stop == progress::failed && cmd.withdrawal_resends > 0) {
        // With two resends left, the stop goes out at most three times. After that the command
        // ends even if the last one failed.
        --cmd.withdrawal_resends;
        return progress::busy;
    }
    cmd.withdraws = false;
    return progress::done;
}

step_result cmd_move(nc_obj& axis)
{
    // The drive has already carried the start out; going on to send_start would send it a second
    // time.
    if (axis.cmd.withdraws)
        return as_step(end_start(axis));
    // Has to be read before send_start, which may move the phase on to request_phase. Read
    // afterwards, a parameter request that was placed earlier would pass for a start that went
    // out.
    const bool start_was_out = axis.cmd.placed && is_sending_start(axis.cmd);
    const progress start = send_start(axis);
    if (start == progress::done) {
        if (axis.cmd.state == command_state::start_homing)
            homing_started(axis);
        return as_step(end_start(axis));
    }
    // Also reached when the trigger stop or the parameter group fails, so the slot is given back
    // although no start was sent.
    if (!under_way(start)) {
        if (axis.cmd.state == command_state::start_homing)
            publish(axis.cfg().homing_status_request, homing_not_started(axis, start, start_was_out));
        movement_slot{axis}.not_started();
    }
    return as_step(start);
}

step_result hprio_cmd_move_stop(nc_obj& axis)
{
    const bool is_stop = axis.hprio.state == command_state::stop;
    // Done only until the request has been placed, not again in each step that waits for the
    // answer.
    if (is_stop && !axis.hprio.placed && axis.is_virtual_axis() && is_quickstop(axis.cfg().stop))
        axis.axis().controller.on = 0;

    const progress write = hprio_exchange(axis, stop_request(axis));
    if (under_way(write))
        return as_step(write);

    // A refused stop puts back what `move` showed before it. The command still finishes; the
    // refusal shows in `stop.refused`.
    movement_slot{axis}.stop_ended(write == progress::done);
    // A halt does not use the stop configuration, so it must not clear it: a block may already
    // have filled it for a stop.
    if (is_stop) {
        publish(axis.cfg().stop.refused, write != progress::done);
        clear_stop_config(axis);
    }
    return step_result::finished;
}

void clear_stop_config(nc_obj& axis)
{
    StopConfig& config = axis.cfg().stop;
    config.mode = StopMode::stopEntry;
    config.blocked = 0;
    // Published after the other two fields, so that whoever sees the count at zero finds the
    // configuration already reset.
    publish(config.lock_count, 0);
}

} // namespace vrd7::man
