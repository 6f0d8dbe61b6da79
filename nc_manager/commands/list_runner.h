// Working a list off, one round trip an entry. The manager's own lists and its callers' lists all run through here.
#pragma once

#include "nc_manager/commands/exchange.h"

namespace vrd7::man {

// What a drive's error answer does to a list. A time-out or a bad entry ends every list.
enum class on_drive_error : u8 {
    end,
    go_on,               // the list fails at its end, unless the drive only warned
    go_on_after_warning, // the list fails at its end, or at once when it was no warning
};

// What one kind of list does with its entry at `list.index`. Each function reports a bad entry with an error record.
struct list_kind {
    err_rec (*make_request)(const par_init_list& list, par_request& request);
    err_rec (*take_answer)(nc_obj& axis, const par_init_list& list, Bytes answer);
};

// One step of the channel's list. An answer and the next request go in the same step.
progress run_list(nc_obj& axis, const list_kind& kind, u32 count, on_drive_error policy);

// The list that the command has built in the channel's list record.
progress par_init_execute(nc_obj& axis, on_drive_error policy = on_drive_error::end);
progress par_read_execute(nc_obj& axis);

inline par_init_list& list_of(const nc_obj& axis)
{
    return axis.chan().commands.list;
}

// Empties the channel's list for the command to fill.
inline par_init_list& new_list(const nc_obj& axis)
{
    par_init_list& list = list_of(axis);
    list.start();
    return list;
}

} // namespace vrd7::man
