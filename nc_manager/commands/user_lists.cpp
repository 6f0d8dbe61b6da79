#include "nc_manager/commands/user_lists.h"

#include "nc_manager/commands/list_entries.h"
#include "nc_manager/commands/list_runner.h"
#include "nc_manager/commands/movement_slot.h"
#include "nc_manager/commands/moves.h"
#include "nc_manager/errors/error_records.h"
#include "nc_manager/net_cyc/stream.h"
#include "shared/actions.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

// A single entry is quicker as a plain round trip.
constexpr u32 shortest_stream = 2;

ParListHeader* header_of(const nc_obj& axis)
{
    return axis.cfg().service_request.data_address.as<ParListHeader>();
}

list_entry current_entry(const par_init_list& list)
{
    return {list.format, list.user_entries, list.index};
}

constexpr list_kind write_list{
    [](const par_init_list& list, par_request& request) {
        return current_entry(list).make_write(request, list.reserved_allowed);
    },
    [](nc_obj&, const par_init_list& list, Bytes) {
        current_entry(list).update_shadow();
        return err_rec{};
    },
};

constexpr list_kind read_list{
    [](const par_init_list& list, par_request& request) {
        return current_entry(list).make_read(request, list.reserved_allowed);
    },
    [](nc_obj&, const par_init_list& list, Bytes answer) { return current_entry(list).store(answer); },
};

// The entries at the end of a list that may go only when the drive has taken all others: above all a movement's start.
u32 held_back_count(const ParListHeader& header)
{
    if ((header.flags & ParListHeader::holdBack) != 0)
        return header.held_back;
    return (header.flags & ParListHeader::movement) != 0 ? 1 : 0;
}

// Takes the header into the channel's list record, so that the caller cannot change the list's shape under way.
bool open_list(nc_obj& axis)
{
    if (axis.cmd.step != 0)
        return true;
    par_init_list& list = new_list(axis);
    const ParListHeader* header = header_of(axis);
    if (const Error error = par_list_input_ok(header); error != Error::none) {
        write_err_rec(axis, error);
        return false;
    }
    list.format = header->format;
    list.user_entries = header->entries.as<u8>();
    list.user_count = header->length / entry_size(header->format);
    const u32 held_back = held_back_count(*header);
    list.stream_end = held_back < list.user_count ? list.user_count - held_back : 0;
    list.reserved_allowed = (axis.cmd.value & ncRESERVED_PAR_IDS) != 0 || axis.mod().reserved_par_ids_allowed;
    axis.cmd.step = 1;
    return true;
}

// Leaves to NetCyc what it can take of a write list. Done when the remaining entries are for round trips.
progress stream_entries(nc_obj& axis)
{
    if (stream_is_active(axis.chan()))
        return progress::busy;
    const par_init_list& list = list_of(axis);
    if (!list.result) {
        if (axis.chan().cmd_err.number != Error::none)
            write_and_clear_ncobj_cmd_err_rec(axis);
        return progress::failed;
    }
    if (!axis.mod().plk.net_cyc.active || list.index + shortest_stream > list.stream_end)
        return progress::done;
    if (const auto obstacle = obstacle_to_request(axis))
        return *obstacle;
    start_stream(axis);
    return progress::busy;
}

progress transfer(nc_obj& axis, const list_kind& kind, on_drive_error policy)
{
    const par_init_list& list = list_of(axis);
    const progress state = run_list(axis, kind, list.user_count, policy);
    if (list.index == list.user_count)
        header_of(axis)->sent_cnt = list.index;
    return state;
}

progress write_entries(nc_obj& axis)
{
    if (!open_list(axis))
        return progress::failed;
    const progress streamed = stream_entries(axis);
    if (streamed != progress::done)
        return streamed;
    const bool was_placed = axis.cmd.placed;
    const progress state = transfer(axis, write_list, on_drive_error::end);
    // The drive may have taken the entry whose answer did not come, or not: neither the shadow nor the caller can tell.
    if (state == progress::failed && was_placed && !cyc_drive_answered(port_of(axis))) {
        current_entry(list_of(axis)).forget_shadow();
        list_of(axis).unanswered = true;
    }
    return state;
}

progress read_entries(nc_obj& axis)
{
    return open_list(axis) ? transfer(axis, read_list, on_drive_error::go_on_after_warning) : progress::failed;
}

void fail_list(nc_obj& axis, bool unanswered)
{
    if (ParListHeader* header = header_of(axis)) {
        header->unanswered = unanswered ? 1 : 0;
        publish(header->error, 1);
    }
}

step_result report(nc_obj& axis, progress state)
{
    if (state == progress::done)
        publish(header_of(axis)->done, 1);
    else if (state == progress::abandoned)
        publish(header_of(axis)->refused, 1);
    else if (state == progress::failed)
        fail_list(axis, list_of(axis).unanswered);
    return as_step(state);
}

} // namespace

step_result cmd_par_list_init(nc_obj& axis)
{
    progress state = axis.cmd.withdraws ? progress::done : write_entries(axis);
    if (axis.cmd.moves && state == progress::done)
        state = end_start(axis);
    else if (axis.cmd.moves && !under_way(state))
        movement_slot{axis}.not_started();
    return report(axis, state);
}

step_result cmd_par_list_read(nc_obj& axis)
{
    return report(axis, read_entries(axis));
}

void fail_par_list(nc_obj& axis)
{
    fail_list(axis, false);
}

} // namespace vrd7::man
