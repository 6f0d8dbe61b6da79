/*
 * Turns a channel's status word into the flags of its two axis records. The hardware bits go to
 * the real axis; the bits that both axes have pass through one function, which gets a different
 * set of masks for each. Plain flags are written in every call. Homing, the release of the
 * movement slot and the sequence countdown move on only with a fresh frame, since an old word may
 * describe the time before the command.
 */
#include "nc_manager/tasks/drive_status.h"

#include "nc_manager/commands/movement_slot.h"
#include "shared/hand_over.h"
#include "shared/transfer_records.h"

namespace vrd7::man {
namespace {

struct status_word {
    u32 bits;

    bool has(u32 bit) const { return (bits & bit) != 0; }
};

void show_hardware(VRD7AXIS_typ& axis, status_word status)
{
    axis.dig_in.ref_switch = status.has(status_bit::ref_switch);
    axis.dig_in.pos_hw_limit = status.has(status_bit::pos_hw_limit);
    axis.dig_in.neg_hw_limit = status.has(status_bit::neg_hw_limit);
    axis.dig_in.trigger1 = status.has(status_bit::trigger1);
    axis.dig_in.trigger2 = status.has(status_bit::trigger2);
    axis.dig_in.enable = status.has(status_bit::enable);
    axis.controller.ready = status.has(status_bit::controller_ready);
    axis.controller.on = status.has(status_bit::controller_on);
    axis.simulation.on = status.has(status_bit::simulation);
    axis.monitor.status_bit18 = status.has(status_bit::monitor);
}

// After a homing start the axis counts as homed only once the results have been read from the drive.
void show_homed(const nc_obj& axis, status_word status)
{
    // A start leads from `started` to `due` once the homed bit is seen, and read_homing_results()
    // takes over from there. Until the request is back at `none`, the homed flag keeps its value.
    HomingStatusRequest& request = axis.cfg().homing_status_request;
    if (!status.has(status_bit::homed))
        axis.axis().homing.homed = 0;
    else if (request == HomingStatusRequest::none)
        axis.axis().homing.homed = 1;
    else if (request == HomingStatusRequest::started)
        request = HomingStatusRequest::due;
}

void show_messages(VRD7AXIS_typ& axis, status_word status, const axis_status_bits& bits)
{
    // The flag outlasts the drive's bit for as long as the record still counts messages.
    axis.monitor.error = status.has(bits.error) || axis.message.error_count != 0;
    axis.monitor.warning = status.has(bits.warning) || axis.message.warning_count != 0;
}

constexpr AxisMove stopped_by_drive{MoveMode::stop, AxisMove::driveStop};

void show_movement(VRD7AXIS_typ& axis, status_word status, const axis_status_bits& bits)
{
    axis.basis_move.in_pos = status.has(bits.in_position);
    // Stopping outranks moving. While the drive moves, a mode set by a command stays; `none` and
    // `list` become `byDrive`, as they do not describe the movement.
    const MoveMode mode = axis.move.move_mode;
    if (status.has(bits.stopping))
        axis.move = stopped_by_drive;
    else if (!status.has(bits.moving))
        axis.move = {MoveMode::none, 0};
    else if (mode == MoveMode::none || mode == MoveMode::list)
        axis.move = {MoveMode::byDrive, 0};
}

// The countdown lets the done bit of the sequence before pass.
void watch_sequence(nc_obj& axis, bool done)
{
    xfer_req& xfer = axis.cfg().xfer;
    // With a count of 2, two fresh frames are passed over and the third is the first whose done
    // bit counts.
    if (xfer.sequence_count != 0) {
        --xfer.sequence_count;
        return;
    }
    xfer.sequence_busy = 0;
    if (done) {
        // The watch ends before `initialised` is published, because a new sequence may be started
        // as soon as that is seen.
        axis.sequence_watch = false;
        publish(xfer.sequence_record.as<datbl_user>()->initialised, u8{1});
    }
}

void decode_for_axis(nc_obj& axis, status_word status, const axis_status_bits& bits, frame_age age)
{
    movement_slot slot{axis};
    if (age == frame_age::fresh) {
        // Released before the movement is shown, so a slot that becomes free in this cycle already
        // lets the status word through below.
        slot.release_if_done();
        if (observe(axis.sequence_watch)) [[unlikely]]
            watch_sequence(axis, status.has(bits.sequence_done));
    }
    show_messages(axis.axis(), status, bits);
    // The bit shows only for a short while, which a command that is slow to be answered may outlast.
    if (!slot.held())
        show_movement(axis.axis(), status, bits);
    else if (status.has(bits.stopping))
        slot.drive_stopped(stopped_by_drive);
}

} // namespace

void decode_drive_status(nc_mod& mod, unsigned channel, frame_age age)
{
    const status_word status{mod.channels[channel].drive_status};
    nc_obj& real_axis = mod.real_axis(channel);
    mod.status_bit26[channel] = (mod.channels[channel].drive_status & status_bit::bit26) != 0;
    show_hardware(real_axis.axis(), status);
    if (age == frame_age::fresh)
        show_homed(real_axis, status);
    decode_for_axis(real_axis, status, real_axis_bits, age);
    // Without a client the virtual axis' record is left as it is.
    if (nc_obj& virtual_axis = mod.virtual_axis(channel); virtual_axis.has_client())
        decode_for_axis(virtual_axis, status, virtual_axis_bits, age);
}

} // namespace vrd7::man
