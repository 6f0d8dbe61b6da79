// Entering errors into NC objects and acknowledging them. The oldest unacknowledged record is shown in the object's
// message record, the others wait in its error FIFO. Any task may call these, also while it holds cs_glvar.
#pragma once

#include "nc_manager/errors/state.h"
#include "shared/err_rec.h"

namespace vrd7::man {

struct nc_list;
struct nc_mod;
struct nc_obj;

error_fifo_entry with_time_of_now(const nc_list& list, const err_rec& record);

// Errors of the manager also go into the network trace. A full FIFO loses the new record.
void write_err_rec(nc_obj& object, const err_rec& record);

inline void write_err_rec(nc_obj& object, Error number, u32 info = 0)
{
    write_err_rec(object, err_rec{ParId::none, number, info});
}

enum class error_tracing : u8 { none, once };

// Writes into every deployed real and virtual axis of the drive, with at most one trace entry for them all.
void write_err_rec_all(nc_mod& mod, const err_rec& record, error_tracing tracing = error_tracing::once);

// Writes only into an object that the project knows, by a deployment record or by a name, and saves it the later
// check against the drive's channels.
void write_err_rec_if_nc_object_in_ZK_Project(nc_obj& object, const err_rec& record);

// Writes an error slot, such as that of a module or a channel, into the object and empties it.
void write_and_clear_err_rec(nc_obj& object, err_rec& slot);

// The same for the two slots that have a fixed place: the module's, and that of the object's drive channel.
void write_and_clear_mod_err_rec(nc_obj& object);
void write_and_clear_ncobj_cmd_err_rec(nc_obj& object);

// Completes the channel's slot, which keeps its info, and writes it.
void write_err_rec_cmd(nc_obj& object, Error number, ParId par_id);

// Drops the shown record and shows the next. Does nothing when none is pending.
void acknowledge_err_rec(nc_obj& object);

} // namespace vrd7::man
