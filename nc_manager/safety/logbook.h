// A safe motion controller writes its errors into the controller's logbook "$safety". The manager turns each new one
// into an error record of the axis that it concerns.
#pragma once

namespace vrd7::man {

struct nc_list;

// At start-up, once the safety channels are mapped. Entries that are there already are never read.
void set_up_safety_logger(nc_list& list);

// In the NC task while `skv_log.on`: has the idle task read when there are new entries.
void poll_safety_logger(nc_list& list);

// In the idle task.
void read_safety_logger(nc_list& list);

} // namespace vrd7::man
