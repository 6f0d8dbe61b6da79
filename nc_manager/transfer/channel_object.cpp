/*
 * Steps both command slots of a channel object, the high-priority one first, and then serves the
 * trace flags; it also builds and posts the messages that hand work to the idle task.
 */
#include "nc_manager/transfer/channel_object.h"

#include "nc_manager/storage/failure.h"
#include "nc_manager/transfer/drive_trace.h"
#include "nc_manager/transfer/hprio.h"

namespace vrd7::man {

void mod_command_execute(nc_obj& channel_object)
{
    // A command that finishes here gives up its slot before the flags are served, so a poll or an
    // upload block can follow in the same cycle.
    step_channel_object_commands(channel_object);
    serve_trace_flags(channel_object);
}

void step_channel_object_commands(nc_obj& channel_object)
{
    step_hprio_work(channel_object);
    step_trace_command(channel_object);
}

bool runs_command(const nc_obj& channel_object)
{
    return channel_object.hprio.queued || has_trace_command(channel_object);
}

nc_idle_msg channel_message(nc_obj& channel_object, idle_code code)
{
    return {code, &channel_object.mod(), &channel_object, &channel_object.channel_record()};
}

bool post_channel_message(nc_obj& channel_object, idle_code code, err_rec& err)
{
    const kx::Status status = post_idle_message(channel_object.list(), channel_message(channel_object, code));
    return status == kx::ok || fail(err, Error::idleMessageFailed, status);
}

} // namespace vrd7::man
