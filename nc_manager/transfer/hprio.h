// The way of a transfer or a setup save: an axis asks for it, its channel object takes one at a time into its
// high-priority slot and hands it to the idle task, and the NC task ends it with either done or error.
#pragma once

#include "nc_manager/transfer/state.h"

namespace vrd7::man {

// The caller of these holds `cs_glvar`.

// For an axis whose `xfer_req` was filled, or whose save was marked. The work waits while the slot is taken.
void request_transfer(nc_obj& axis);
void request_setup_save(nc_obj& axis);

// One step of the channel object's high-priority command, and the start of the next.
void step_hprio_work(nc_obj& channel_object);

// Ends the work that still waits for the slot as failed.
void drop_waiting_hprio_work(nc_obj& channel_object);

// These run in the idle task.

// Works the high-priority FIFO off. A long command calls it, with its drive, before each of its requests.
void rzt_hprio_command_execute(nc_list& list, nc_mod* mod);
// Uploads can take long, so they wait their turn among the ordinary messages.
void rzt_hprio_command_not_in_fifo_execute(nc_obj& channel_object);

} // namespace vrd7::man
