#include "nc_manager/nc_link/busy_commands.h"

#include "nc_manager/commands/queue.h"
#include "nc_manager/errors/net_trace.h"
#include "nc_manager/objects/records.h"

namespace vrd7::man {
namespace {

// The bits of the queue byte in a trace entry.
constexpr u32 queued_bit = 0x1;
constexpr u32 reset_bit = 0x4; // the initialisation has begun while the command was running

void TestCommand(const nc_obj& object, nc_command& slot, TraceEvent event)
{
    if (!slot.queued || slot.state == command_state::none)
        return;
    const u32 queue_byte = queued_bit | (object.mod().net.monitor.locked ? reset_bit : 0);
    const u32 value = queue_byte + 1000u * raw(slot.state);
    if (value != slot.traced)
        trace_value(object, event, value);
    slot.traced = value;
}

} // namespace

bool TestCommandNcMod(nc_mod& mod)
{
    if (!commands_pending(mod))
        return false;
    for (nc_obj& object : mod.objects()) {
        TestCommand(object, object.cmd, TraceEvent::ncLinkCommand);
        TestCommand(object, object.hprio, TraceEvent::ncLinkHprioCommand);
    }
    return true;
}

} // namespace vrd7::man
