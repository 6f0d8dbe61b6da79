/*
 * Gives commands their building blocks, each advanced by one step a call: a request to the drive
 * with its answer, or a job for the idle task. The normal command passes obstacle_to_request()
 * before it places a request, unless it uses exchange_regardless(). round_trip() then works on the
 * axis' port and carries its state from call to call in the command's `placed` flag. Errors go
 * into the axis, and the caller gets a `progress`.
 */
#include "nc_manager/commands/exchange.h"

#include "nc_manager/commands/movement_slot.h"
#include "nc_manager/commands/queue.h"
#include "nc_manager/errors/error_records.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

bool overtaken_by_stop(nc_obj& axis)
{
    if (axis.cmd.state == command_state::setup_run)
        return !movement_slot{axis}.may_start_setup();
    return axis.cmd.moves && !movement_slot{axis}.may_start();
}

progress round_trip(nc_obj& axis, nc_command& command, const par_request& request)
{
    const drive_port port = port_of(axis);
    const trip result = cyc_round_trip(port, request, command.placed);
    if (result == trip::waiting)
        return progress::busy;
    if (result == trip::done)
        return progress::done;
    write_and_clear_err_rec(axis, port.err);
    return progress::failed;
}

} // namespace

std::optional<progress> obstacle_to_request(nc_obj& axis)
{
    // A request that is out is seen through first, so neither a stop nor a waiting high-priority
    // command leaves its answer uncollected.
    if (axis.cmd.placed)
        return std::nullopt;
    if (overtaken_by_stop(axis))
        return progress::abandoned;
    if (hprio_command_waits(axis))
        return progress::yielded;
    return std::nullopt;
}

progress exchange(nc_obj& axis, const par_request& request)
{
    if (const auto obstacle = obstacle_to_request(axis))
        return *obstacle;
    return round_trip(axis, axis.cmd, request);
}

progress exchange_regardless(nc_obj& axis, const par_request& request)
{
    return round_trip(axis, axis.cmd, request);
}

progress hprio_exchange(nc_obj& axis, const par_request& request)
{
    return round_trip(axis, axis.hprio, request);
}

progress idle_task_work(nc_obj& axis, const nc_idle_msg& message)
{
    nc_command& cmd = axis.cmd;
    if (observe(cmd.step) == idle_step::not_posted) {
        cmd.idle_err = {};
        // Set before the message goes out: the idle task may publish `finished` before the post
        // returns, and a later write would put `posted` over it.
        cmd.step = idle_step::posted;
        if (const kx::Status status = post_idle_message(axis.list(), message); status != kx::ok) {
            cmd.idle_err = {ParId::none, Error::idleCommandFailed, status};
            cmd.step = idle_step::finished;
        }
    }
    if (observe(cmd.step) == idle_step::posted)
        return hprio_command_waits(axis) ? progress::yielded : progress::busy;

    // cmd_init() builds its list only at step 0, so a load that is followed by the groups depends
    // on this reset.
    cmd.step = idle_step::not_posted;
    if (cmd.idle_err.number == Error::none)
        return progress::done;
    write_err_rec(axis, cmd.idle_err);
    return progress::failed;
}

void report_failure_to_library(nc_obj& axis)
{
    if (has_motion_library(axis))
        publish(axis.cfg().command.error, 1);
}

} // namespace vrd7::man
