// Who owns the cyclic parameter channel of a drive channel, which carries one request at a time:
//
//  1. A normal command whose last step answered "busy" (`cmd_busy`), whether the NC task or a caller ran that step.
//  2. Otherwise the high-priority commands, as long as any is queued.
//  3. Otherwise the next normal command; one that has yielded is still the next.
//
// Nothing else steps a command of an axis. The caller of every function here holds `cs_glvar`.
#pragma once

#include "nc_manager/commands/command.h"

namespace vrd7::man {

struct nc_mod;
struct nc_obj;

// Whether a new command may make its first step inside the call that queues it, if the channel is free.
enum class first_step : u8 { in_nc_task, at_once };

// Takes a free slot (`obj.cmd` or `obj.hprio`) and prepares it for a command.
[[nodiscard]] bool take_slot(nc_command& slot, command_state state, u16 value = 0, u16 subject = 0);
void release_slot(nc_command& slot);

// For a channel or trace object, which steps its commands itself. False while the slot is taken.
bool queue_own_command(nc_command& slot, command_state state);

// Queue the command in a slot that the caller has taken.
void queue_command(nc_obj& axis, first_step when);
void queue_hprio_command(nc_obj& axis, first_step when);

// The commands that the NC task starts by itself. False while the slot is taken: try again in a later cycle.
bool start_automatic_command(nc_obj& axis, command_state state);
bool start_automatic_hprio_command(nc_obj& axis, command_state state);

// One NC cycle of a channel: at most two normal and two high-priority commands make a step.
void step_channel_commands(nc_mod& mod, unsigned channel);

// A command of several requests asks this between two of them, and answers "yielded" when it is true.
bool hprio_command_waits(const nc_obj& axis);

// Whether an axis or a channel object of the module has a command queued.
bool commands_pending(const nc_mod& mod);

// For a network initialisation: ends the commands of the module's axes as failed, without another word to the drive,
// and frees their slots, the channels and the movement records. Transfers that wait for their channel object fail
// likewise; what that object has begun runs to its end.
void ResetCommandNcMod(nc_mod& mod);

} // namespace vrd7::man
