// The commands of the trace objects. The NC task hands each to the idle task as a whole and shows how it ended; while
// a trace runs it also queues the status polls.
#pragma once

namespace vrd7::man {

struct nc_list;
struct nc_obj;

// Once an NC cycle, after the drives' status words have been taken in.
void mutrc_command_execute(nc_list& list);

// In the idle task.
void rzt_mutrc_command_execute(nc_obj& trace);

} // namespace vrd7::man
