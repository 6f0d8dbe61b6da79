/*
 * Starts commands for a channel from its status word and its axis records. The conditions are
 * looked at anew in each call, so a start that finds its slot taken needs no queue. The order of
 * the calls decides which command gets a free slot first: reading an error comes before homing
 * results, overrides and setup.
 */
#include "nc_manager/tasks/automatic_commands.h"

#include "nc_manager/commands/queue.h"
#include "nc_manager/tasks/drive_status.h"

namespace vrd7::man {
namespace {

// A delay of 2 gives false twice and then true, and stays true until someone loads the delay
// again.
bool has_run_down(u16& delay)
{
    if (delay == 0)
        return true;
    --delay;
    return false;
}

void read_pending_error(nc_obj& axis, u32 status, const axis_status_bits& bits)
{
    if ((status & bits.error_or_warning()) != 0 && axis.cfg().no_error_read == 0)
        start_automatic_command(axis, command_state::read_drive_error);
}

void read_homing_results(nc_obj& axis)
{
    HomingStatusRequest& request = axis.cfg().homing_status_request;
    // The request moves on only if the command has started; otherwise it stays due.
    if (request == HomingStatusRequest::due && start_automatic_command(axis, command_state::read_homing_status))
        request = HomingStatusRequest::reading;
}

void send_changed_overrides(nc_obj& axis)
{
    const AxisBasisMove& wanted = axis.axis().basis_move;
    McAxisCfg& cfg = axis.cfg();
    const bool changed = wanted.vel_override != cfg.override.sent_vel || wanted.acc_override != cfg.override.sent_acc;
    // The delay is tested last, so it runs down only while a change is waiting and overrides are
    // not barred.
    if (changed && cfg.no_override == 0 && has_run_down(cfg.override.delay))
        start_automatic_command(axis, command_state::write_overrides);
}

void poll_setup_run(nc_obj& axis)
{
    SetupRun& run = axis.cfg().setup;
    if (run.state_request != 0 && has_run_down(run.delay))
        start_automatic_command(axis, command_state::read_ident_state);
}

} // namespace

void start_automatic_commands(nc_mod& mod, unsigned channel)
{
    nc_obj& real_axis = mod.real_axis(channel);
    nc_obj& virtual_axis = mod.virtual_axis(channel);
    const u32 status = mod.channels[channel].drive_status;

    read_pending_error(real_axis, status, real_axis_bits);
    read_pending_error(virtual_axis, status, virtual_axis_bits);
    // The request concerns the whole drive, so channel 0 alone serves it.
    if (channel == 0 && mod.network_control_requested)
        start_automatic_hprio_command(real_axis, command_state::network_control);
    read_homing_results(real_axis);
    send_changed_overrides(real_axis);
    send_changed_overrides(virtual_axis);
    poll_setup_run(real_axis);
}

} // namespace vrd7::man
