// The drive's own trace recorder, as the normal commands of a channel object work it: start, stop, status and upload.
#pragma once

#include "nc_manager/channels/request.h"
#include "nc_manager/commands/par_init_list.h"
#include "shared/mod_obj_user.h"

namespace vrd7::man {

// The commands that reach all drives of a multi-axis trace in the same cycle, in the code of the cyclic request.
namespace trace_bit {
inline constexpr u8 start = 0x40;
inline constexpr u8 trigger = 0x80;
} // namespace trace_bit

// The caller of these holds `cs_glvar`.

// False also while the slot is only held, with no state, as a multi-axis trace does.
bool has_trace_command(const nc_obj& channel_object);
// One step of the channel object's normal command.
void step_trace_command(nc_obj& channel_object);
// Once an NC cycle: queues the status polls and the blocks of an upload.
void serve_trace_flags(nc_obj& channel_object);

// Replaces both trace bits, in the request that stands and in those to come.
void set_trace_bits(nc_obj& channel_object, u8 bits);

// The rest runs in the idle task.

void rzt_command_execute(nc_obj& channel_object);

// One request of a long command, with the queued high-priority work before it. A drive's warning is no failure, unless
// it came in place of the answer to a read; it stays in the port's error record.
bool rzt_request(const drive_port& port, const par_request& request, MutableBytes answer = {});

// Appends all that a drive must be told before a start command.
void list_trace_configuration(par_init_list& list, const DriveTraceConfig& config);

// Writes the entries from `list.index` on, each with rzt_request.
bool rzt_init_execute(const drive_port& port, par_init_list& list);

// Opens the recorded data for reading, whatever block was open before.
bool open_trace_data(const drive_port& port, u32& length);

// After a start command: the next status that is read goes into the network trace, whatever the last one was.
void note_trace_start(nc_obj& channel_object);

} // namespace vrd7::man
