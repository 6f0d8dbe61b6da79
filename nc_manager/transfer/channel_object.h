// The third object of a drive channel. Its high-priority slot carries the transfers of the channel's axes (hprio.h),
// its normal slot the commands of the drive's trace (drive_trace.h). The caller of these functions holds `cs_glvar`.
#pragma once

#include "nc_manager/objects/records.h"

namespace vrd7::man {

// Asked in every NC cycle, so that an idle channel object costs no call.
inline bool has_work(const nc_obj& channel_object)
{
    return channel_object.cmd.queued || channel_object.hprio.queued || channel_object.chan().work.flags != 0;
}

// One NC cycle.
void mod_command_execute(nc_obj& channel_object);

// Only the step of the two commands, for a caller that has just queued one and runs in step with the NC task.
void step_channel_object_commands(nc_obj& channel_object);

// Whether the idle task has, or is about to get, work of the object. A network initialisation waits for that.
bool runs_command(const nc_obj& channel_object);

nc_idle_msg channel_message(nc_obj& channel_object, idle_code code);
bool post_channel_message(nc_obj& channel_object, idle_code code, err_rec& err);

} // namespace vrd7::man
