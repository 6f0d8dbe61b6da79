#include "nc_manager/commands/user_lists.h"

#include "nc_manager/commands/list_entries.h"
#include "nc_manager/commands/list_runner.h"
#include "nc_manager/commands/movement_slot.h"
#include "nc_manager/errors/error_records.h"
#include "shared/actions.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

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

// Takes the header into the channel's list record, so that the caller cannot change the list's shape under way.
bool open_list(nc_obj& axis)
{
    par_init_list& list = new_list(axis);
    const ParListHeader* header = header_of(axis);
    if (const Error error = par_list_input_ok(header); error != Error::none) {
        write_err_rec(axis, error);
        return false;
    }
    list.format = header->format;
    list.user_entries = header->entries.as<u8>();
    list.user_count = header->length / entry_size(header->format);
    list.reserved_allowed = (axis.cmd.value & ncRESERVED_PAR_IDS) != 0 || axis.mod().reserved_par_ids_allowed;
    return true;
}

progress transfer(nc_obj& axis, const list_kind& kind, on_drive_error policy)
{
    if (axis.cmd.step == 0) {
        if (!open_list(axis))
            return progress::failed;
        axis.cmd.step = 1;
    }
    const par_init_list& list = list_of(axis);
    const progress state = run_list(axis, kind, list.user_count, policy);
    if (list.index == list.user_count)
        header_of(axis)->sent_cnt = list.index;
    return state;
}

step_result report(nc_obj& axis, progress state)
{
    if (state == progress::done)
        publish(header_of(axis)->done, 1);
    else if (state == progress::abandoned)
        publish(header_of(axis)->refused, 1);
    else if (state == progress::failed)
        fail_par_list(axis);
    return as_step(state);
}

} // namespace

step_result cmd_par_list_init(nc_obj& axis)
{
    const progress state = transfer(axis, write_list, on_drive_error::end);
    if (axis.cmd.moves && state == progress::done)
        movement_slot{axis}.started();
    else if (axis.cmd.moves && !under_way(state))
        movement_slot{axis}.not_started();
    return report(axis, state);
}

step_result cmd_par_list_read(nc_obj& axis)
{
    return report(axis, transfer(axis, read_list, on_drive_error::go_on_after_warning));
}

void fail_par_list(nc_obj& axis)
{
    if (ParListHeader* header = header_of(axis))
        publish(header->error, 1);
}

} // namespace vrd7::man
