/*
 * Schedules the commands of the two axes of a drive channel, real and virtual. A queue holds no
 * commands, only a count and whose turn it is; the commands themselves stay in the slots `cmd` and
 * `hprio` of their axis. A command takes its slot, enters the queue, and is stepped by
 * step_channel_commands, or once at queueing, until it finishes; then it leaves, which frees the
 * slot and passes the turn. The count, the turn and the `queued` marks have to agree, so they
 * change together in enter and leave, and ResetCommandNcMod clears them all.
 */
#include "nc_manager/commands/queue.h"

#include "nc_manager/channels/cyclic.h"
#include "nc_manager/commands/executor.h"
#include "nc_manager/net_cyc/stream.h"
#include "nc_manager/objects/critical_section.h"
#include "nc_manager/objects/records.h"
#include "nc_manager/transfer/channel_object.h"
#include "nc_manager/transfer/hprio.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

// A queue never holds more: one command of each axis of the channel.
constexpr unsigned commands_per_cycle = 2;

void enter(command_queue& queue, nc_obj& axis, nc_command& command)
{
    // Keeps the rule that a queue with one command has the turn on that command's axis. If the
    // real axis enters first, the virtual one does not change the turn; when the real one leaves,
    // the turn passes to the virtual one.
    if (queue.count == 0)
        queue.virtual_axis_next = axis.is_virtual_axis();
    command.queued = true;
    publish(queue.count, queue.count + 1);
}

// The turn passes only here, so a command that is busy or has yielded stays the next one.
void leave(command_queue& queue, nc_command& command)
{
    release_slot(command);
    queue.virtual_axis_next = !queue.virtual_axis_next;
    publish(queue.count, queue.count - 1);
}

nc_obj& next_in(const command_queue& queue, nc_mod& mod, unsigned channel)
{
    return queue.virtual_axis_next ? mod.virtual_axis(channel) : mod.real_axis(channel);
}

bool normal_may_step(const channel_commands& channel)
{
    return channel.normal.count != 0 && (channel.cmd_busy || channel.hprio.count == 0);
}

bool hprio_may_step(const channel_commands& channel)
{
    return channel.hprio.count != 0 && !channel.cmd_busy;
}

// Both answer true when the command has finished.
bool step_normal(nc_obj& axis)
{
    channel_commands& channel = axis.chan().commands;
    const step_result result = command_execute(axis);
    // Set anew after each step: a command that yields or finishes lets go of the channel, and
    // high-priority commands can come in.
    channel.cmd_busy = result == step_result::busy;
    if (result != step_result::finished)
        return false;
    leave(channel.normal, axis.cmd);
    return true;
}

bool step_hprio(nc_obj& axis)
{
    if (hprio_command_execute(axis) != step_result::finished)
        return false;
    leave(axis.chan().commands.hprio, axis.hprio);
    return true;
}

void drop(nc_obj& axis, nc_command& command)
{
    // A slot that is taken but not yet queued is freed without a report.
    if (command.queued)
        report_dropped_command(axis, command.state);
    release_slot(command);
}

} // namespace

bool take_slot(nc_command& slot, command_state state, u16 value, u16 subject)
{
    if (slot.taken)
        return false;
    // Assigns the whole command, so nothing that the previous one left in the fields not named
    // here carries over.
    slot = {.taken = true, .state = state, .subject = subject, .value = value};
    return true;
}

void release_slot(nc_command& slot)
{
    slot.queued = false;
    slot.taken = false;
}

bool queue_own_command(nc_command& slot, command_state state)
{
    if (!take_slot(slot, state))
        return false;
    // Only marks the command; the counts of the channel's queues do not include it.
    slot.queued = true;
    return true;
}

void queue_command(nc_obj& axis, first_step when)
{
    channel_commands& channel = axis.chan().commands;
    enter(channel.normal, axis, axis.cmd);
    // With a count of 1 the turn is this axis's, as step_normal needs. The command may finish in
    // this very step, so its slot can be free again when the call returns.
    if (when == first_step::at_once && channel.normal.count == 1 && normal_may_step(channel))
        step_normal(axis);
}

void queue_hprio_command(nc_obj& axis, first_step when)
{
    channel_commands& channel = axis.chan().commands;
    enter(channel.hprio, axis, axis.hprio);
    if (when == first_step::at_once && channel.hprio.count == 1 && hprio_may_step(channel))
        step_hprio(axis);
}

bool start_automatic_command(nc_obj& axis, command_state state)
{
    if (!take_slot(axis.cmd, state))
        return false;
    queue_command(axis, first_step::in_nc_task);
    return true;
}

bool start_automatic_hprio_command(nc_obj& axis, command_state state)
{
    if (!take_slot(axis.hprio, state))
        return false;
    queue_hprio_command(axis, first_step::in_nc_task);
    return true;
}

void step_channel_commands(nc_mod& mod, unsigned channel)
{
    const channel_commands& queues = mod.channels[channel].commands;
    // A command that does not finish ends the loop, so none makes two steps here. If a busy
    // command finishes while a high-priority one waits, this loop stops, and the waiting one makes
    // its step below in the same cycle.
    for (unsigned n = 0; n < commands_per_cycle && normal_may_step(queues); ++n) {
        if (!step_normal(next_in(queues.normal, mod, channel)))
            break;
    }
    for (unsigned n = 0; n < commands_per_cycle && hprio_may_step(queues); ++n) {
        if (!step_hprio(next_in(queues.hprio, mod, channel)))
            break;
    }
}

bool hprio_command_waits(const nc_obj& axis)
{
    return observe(axis.chan().commands.hprio.count) != 0;
}

bool commands_pending(const nc_mod& mod)
{
    for (const nc_chan_blk& channel : mod.channels) {
        if (channel.commands.normal.count != 0 || channel.commands.hprio.count != 0)
            return true;
    }
    // Channel objects step their own commands and do not show in the counts above.
    for (const nc_obj& object : mod.channel_objects()) {
        if (runs_command(object))
            return true;
    }
    return false;
}

void ResetCommandNcMod(nc_mod& mod)
{
    const critical_section guard{mod.list->cs_glvar};
    for (nc_obj& axis : mod.axes()) {
        // Has to come before the drops, which clear `queued`.
        if (axis.cmd.queued || axis.hprio.queued)
            cyc_abandon(port_of(axis));
        drop(axis, axis.cmd);
        drop(axis, axis.hprio);
    }
    for (nc_obj& object : mod.channel_objects()) {
        drop_waiting_hprio_work(object);
        object.chan().work.drive_was_reset = true;
    }
    for (nc_chan_blk& channel : mod.channels) {
        drop_stream(channel);
        channel.cmd_err = {};
        // drop frees the slots without going through leave, so counts and turns are reset here.
        // Clearing the movement record also releases held slots, since no command is left to end
        // them.
        channel.commands.normal = {};
        channel.commands.hprio = {};
        channel.commands.cmd_busy = false;
        channel.commands.movement = {};
    }
}

} // namespace vrd7::man
