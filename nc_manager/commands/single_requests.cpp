#include "nc_manager/commands/single_requests.h"

#include "nc_manager/commands/list_runner.h"
#include "nc_manager/commands/par_groups.h"
#include "nc_manager/errors/error_records.h"
#include "nc_manager/tasks/drive_status.h"
#include "shared/actions.h"
#include "shared/hand_over.h"
#include "shared/transfer_records.h"

namespace vrd7::man {
namespace {

progress switch_simulation(nc_obj& axis)
{
    if (axis.is_virtual_axis()) {
        axis.axis().simulation.on = axis.cmd.value == ncSWITCH_ON;
        return progress::done;
    }
    const progress write = exchange(axis, par_write(ParId::simulationCommand, axis.cmd.value));
    if (write == progress::done && has_motion_library(axis))
        publish(axis.cfg().command.done, 1);
    return write;
}

progress switch_controller_as_asked(nc_obj& axis)
{
    return switch_controller(axis, axis.cmd.value);
}

progress force_inputs(nc_obj& axis)
{
    const u8 bits = as_bits(axis.axis().dig_in.force, [](u8 value) { return value == 1; });
    return exchange(axis, par_write(ParId::inputForce, bits));
}

// Values that the drive refuses count as sent too. Otherwise the NC task would send them again and again, and no other
// command of the axis would ever get the slot.
progress write_overrides(nc_obj& axis)
{
    auto& sent = axis.cfg().override;
    if (!axis.cmd.placed) {
        sent.sent_vel = axis.axis().basis_move.vel_override;
        sent.sent_acc = axis.axis().basis_move.acc_override;
    }
    const u16 values[] = {sent.sent_vel, sent.sent_acc};
    return exchange(axis, par_write(for_axis(axis, ParId::overrides, ParId::overridesVirtual), values));
}

progress write_live_sign(nc_obj& axis)
{
    return exchange(axis, par_write(ParId::liveSignTime, axis.mod().timing.live_sign_us));
}

progress write_command_error(nc_obj& axis)
{
    const ParId par_id = for_axis(axis, ParId::commandError, ParId::commandErrorVirtual);
    const progress write = exchange(axis, par_write(par_id, axis.cmd.value));
    if (write == progress::done)
        publish(axis.axis().command_error.done, 1);
    return write;
}

void fail_command_error(nc_obj& axis)
{
    publish(axis.axis().command_error.error, 1);
}

void fail_trigger_stop(nc_obj& axis)
{
    publish(axis.cfg().command.error, 1);
}

struct single_write {
    command_state state;
    progress (*write)(nc_obj& axis);
    void (*report_failure)(nc_obj& axis) = nullptr;
};

constexpr single_write single_writes[] = {
    {command_state::switch_simulation, switch_simulation, report_failure_to_library},
    {command_state::switch_controller, switch_controller_as_asked},
    {command_state::force_inputs, force_inputs},
    {command_state::write_overrides, write_overrides},
    {command_state::write_live_sign, write_live_sign},
    {command_state::write_trigger_stop, write_trigger_stop, fail_trigger_stop},
    {command_state::command_error, write_command_error, fail_command_error},
};

// The states of the single writes are consecutive.
const single_write& single_write_of(const nc_obj& axis)
{
    return single_writes[raw(axis.cmd.state) - raw(single_writes[0].state)];
}

} // namespace

step_result cmd_write(nc_obj& axis)
{
    const progress write = single_write_of(axis).write(axis);
    if (write == progress::failed)
        fail_write(axis);
    return as_step(write);
}

void fail_write(nc_obj& axis)
{
    if (const auto report_failure = single_write_of(axis).report_failure)
        report_failure(axis);
}

progress switch_controller(nc_obj& axis, u16 action)
{
    if (axis.is_real_axis())
        return exchange(axis, par_write(ParId::controllerCommand, action));
    axis.axis().controller.on = action == ncSWITCH_ON;
    return progress::done;
}

progress write_trigger_stop(nc_obj& axis)
{
    AxisTriggerStop& trigger_stop = axis.axis().trigger_stop;
    u8 data[5];
    ByteWriter{data}.write(trigger_stop.distance).write(trigger_stop.event);
    const progress write = exchange(axis, par_write(ParId::triggerStop, data));
    if (write == progress::done)
        publish(trigger_stop.init, 1);
    return write;
}

step_result cmd_read(nc_obj& axis)
{
    u32& status = axis.chan().drive_status;
    const u32 message_queued = status_bits_of(axis).error_or_warning();
    if (!axis.cmd.placed && (status & message_queued) == 0)
        return step_result::finished;

    const progress read = exchange(axis, par_read(for_axis(axis, ParId::errorRecord, ParId::errorRecordVirtual)));
    if (read != progress::done)
        return as_step(read);

    ByteReader answer{cyc_answer(port_of(axis))};
    const auto number = answer.read<Error>();
    if (number == Error::none)
        status &= ~message_queued;
    else
        write_err_rec(axis, number, answer.read<u32>());
    if (number == Error::sequenceWriteFailed && axis.sequence_watch)
        fail_par_sequence(axis);
    return step_result::finished;
}

step_result cmd_read_homing_status(nc_obj& axis)
{
    AxisHoming& homing = axis.axis().homing;
    if (axis.cmd.step == 0) {
        par_init_list& list = new_list(axis);
        list.read(ParId::homingRefPulseDistance, homing.ref_pulse_distance);
        list.read(ParId::homingOffset, homing.offset);
        axis.cmd.step = 1;
    }
    const progress read = par_read_execute(axis);
    if (read == progress::done) {
        axis.cfg().homing_status_request = HomingStatusRequest::none;
        publish(homing.homed, 1);
    } else if (!under_way(read)) {
        // Without its results the axis is not homed, and whoever waits for them must know that none are coming.
        publish(axis.cfg().homing_status_request, HomingStatusRequest::unreadable);
    }
    return as_step(read);
}

step_result cmd_action_error(nc_obj& axis)
{
    write_err_rec(axis, static_cast<Error>(axis.cmd.value));
    return step_result::finished;
}

step_result cmd_par_sequ_init(nc_obj& axis)
{
    xfer_req& xfer = axis.cfg().xfer;
    const auto* sequence = xfer.sequence_record.as<const datbl_user>();
    if (sequence == nullptr) {
        write_err_rec(axis, Error::dataBlockRecordZero, toNumber(ParId::sequenceInit));
        fail_par_sequence(axis);
        return step_result::finished;
    }

    const ParId par_id = for_axis(axis, ParId::sequenceInit, ParId::sequenceInitVirtual);
    const progress write = exchange(axis, par_write(par_id, sequence->index));
    if (write == progress::done) {
        xfer.sequence_count = 1;
        axis.sequence_watch = true;
    } else if (write == progress::failed) {
        fail_par_sequence(axis);
    }
    return as_step(write);
}

void fail_par_sequence(nc_obj& axis)
{
    axis.sequence_watch = false;
    xfer_req& xfer = axis.cfg().xfer;
    xfer.sequence_busy = 0;
    if (auto* sequence = xfer.sequence_record.as<datbl_user>())
        publish(sequence->error, 1);
}

// Tried once only: repeated after every error, it would keep the slot that a stop needs.
step_result hprio_cmd_set_t_nw_ctrl(nc_obj& axis)
{
    const progress write = hprio_exchange(axis, par_write(ParId::liveSignTime, ~u32{0}));
    if (!under_way(write))
        axis.mod().network_control_requested = false;
    return as_step(write);
}

} // namespace vrd7::man
