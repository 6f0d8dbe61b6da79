/*
 * Works off a parameter list with one request outstanding at a time. run_list() collects the
 * answer to the entry at `list.index`, moves on and places the next request, while a `list_kind`
 * supplies what differs between kinds of lists. Index and result live in the channel's list record
 * and the `placed` flag in the command, so a list continues where it was after a busy or yielded
 * step. An error that the policy tolerates may still make the whole list fail at its end.
 */
#include "nc_manager/commands/list_runner.h"

#include "nc_manager/errors/error_records.h"

namespace vrd7::man {
namespace {

progress fail(nc_obj& axis, err_rec& error)
{
    write_and_clear_err_rec(axis, error);
    list_of(axis).result = false;
    return progress::failed;
}

// True when the list goes on.
bool survive_drive_error(nc_obj& axis, const drive_port& port, on_drive_error policy)
{
    const bool warning = isWarning(port.err.number);
    const bool tolerated =
        policy == on_drive_error::go_on || (policy == on_drive_error::go_on_after_warning && warning);
    const bool goes_on = tolerated && cyc_drive_answered(port);
    // Only a warning under `go_on` leaves the result intact. Under `go_on` an error lets the list
    // continue but fails it at the end, and so does a warning under `go_on_after_warning`.
    if (!(goes_on && warning && policy == on_drive_error::go_on))
        list_of(axis).result = false;
    // This clears the port's error, so the warning test has to come before it.
    write_and_clear_err_rec(axis, port.err);
    return goes_on;
}

progress finish_entry(nc_obj& axis, const list_kind& kind, on_drive_error policy)
{
    const drive_port port = port_of(axis);
    const trip response = cyc_par_resp(port);
    if (response == trip::waiting)
        return progress::busy;

    axis.cmd.placed = false;
    // After a tolerated error the entry counts as dealt with, but take_answer() is not called: a
    // refused controller mode is not noted as sent.
    if (response == trip::failed)
        return survive_drive_error(axis, port, policy) ? progress::done : progress::failed;
    err_rec error = kind.take_answer(axis, list_of(axis), cyc_answer(port));
    return error.number == Error::none ? progress::done : fail(axis, error);
}

progress begin_entry(nc_obj& axis, const list_kind& kind)
{
    // Between two entries is the one place where a list gives way to a stop. The index is
    // untouched, so a list that yielded resumes with this entry.
    if (const auto obstacle = obstacle_to_request(axis))
        return *obstacle;

    par_request request;
    if (err_rec error = kind.make_request(list_of(axis), request); error.number != Error::none)
        return fail(axis, error);
    const drive_port port = port_of(axis);
    if (!cyc_par_requ(port, request))
        return fail(axis, port.err);
    axis.cmd.placed = true;
    return progress::busy;
}

const par_init_entry& current_entry(const par_init_list& list)
{
    return list.entries[list.index];
}

err_rec make_write(const par_init_list& list, par_request& request)
{
    const par_init_entry& entry = current_entry(list);
    request = par_write_bytes(entry.par_id, {entry.value, entry.length});
    return {};
}

// The controller group leaves the mode out while the drive has it already.
err_rec note_written(nc_obj& axis, const par_init_list& list, Bytes)
{
    const par_init_entry& entry = current_entry(list);
    if (entry.par_id == ParId::controllerMode)
        axis.cfg().sent_controller_mode = entry.value[0];
    return {};
}

err_rec make_read(const par_init_list& list, par_request& request)
{
    request = par_read(current_entry(list).par_id);
    return {};
}

err_rec store_read(nc_obj&, const par_init_list& list, Bytes answer)
{
    const par_init_entry& entry = current_entry(list);
    copyBytes({entry.destination, entry.length}, answer);
    return {};
}

progress run_built_list(nc_obj& axis, const list_kind& kind, on_drive_error policy)
{
    const par_init_list& list = list_of(axis);
    // append() counts entries it had no room for. Such a list fails before its first request, so
    // the drive never gets just a part of it.
    if (list.count > par_init_list::capacity)
        return progress::failed;
    return run_list(axis, kind, list.count, policy);
}

void append(par_init_list& list, const par_init_entry& entry)
{
    if (list.count < par_init_list::capacity)
        list.entries[list.count] = entry;
    ++list.count;
}

} // namespace

void par_init_list::add_write(ParId par_id, Bytes value)
{
    par_init_entry entry{.par_id = par_id};
    // The value is copied when the list is built, so later changes in the axis record do not reach
    // the drive with this list.
    entry.length = static_cast<u8>(copyBytes(entry.value, value));
    append(*this, entry);
}

void par_init_list::add_read(ParId par_id, MutableBytes destination)
{
    // Only the address is kept, so the destination must stay valid until the answer has been
    // stored.
    append(*this, {.par_id = par_id, .length = static_cast<u8>(destination.size()), .destination = destination.data()});
}

// With two entries and prompt answers, the first call places entry 0, the second collects it and
// places entry 1, and the third collects that and ends. `count` is a parameter because a caller's
// list does not have its entries in the channel's record.
progress run_list(nc_obj& axis, const list_kind& kind, u32 count, on_drive_error policy)
{
    par_init_list& list = list_of(axis);
    if (axis.cmd.placed) {
        if (const progress entry = finish_entry(axis, kind, policy); entry != progress::done)
            return entry;
        ++list.index;
    }
    if (list.index < count)
        return begin_entry(axis, kind);
    return list.result ? progress::done : progress::failed;
}

progress par_init_execute(nc_obj& axis, on_drive_error policy)
{
    return run_built_list(axis, {make_write, note_written}, policy);
}

progress par_read_execute(nc_obj& axis)
{
    // A read list ends at the first error, even a warning; destinations filled before it keep
    // their new values.
    return run_built_list(axis, {make_read, store_read}, on_drive_error::end);
}

} // namespace vrd7::man
