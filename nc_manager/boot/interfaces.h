// What the first basis initialisation does before it turns to the drives. For the idle task.
#pragma once

namespace vrd7::man {

struct nc_list;

// Notes the manager's version and timing in the network trace, and whether outputs of task class 1 leave in time for
// the network coupling. Also with a start-up error, which this trace is then to explain.
void trace_surroundings(nc_list& list);

// The error of an interface goes into the manager object and becomes the network error of its drives.
void bring_up_interfaces(nc_list& list);

} // namespace vrd7::man
