/*
 * Maps a command's state to the function that makes one step of it and, where somebody waits for
 * an outcome, to the function that reports a dropped command. Both priorities share one table; the
 * two entry points differ only in whether they take the state from `cmd` or from `hprio`. The step
 * functions keep their position in the axis, so the lookup is repeated at each step and nothing is
 * remembered here.
 */
#include "nc_manager/commands/executor.h"

#include "nc_manager/channels/service.h"
#include "nc_manager/commands/init_commands.h"
#include "nc_manager/commands/moves.h"
#include "nc_manager/commands/setup_run.h"
#include "nc_manager/commands/single_requests.h"
#include "nc_manager/commands/user_lists.h"
#include "nc_manager/coupling/commands.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

struct command_row {
    command_state state;
    step_result (*step)(nc_obj& axis);
    void (*report_dropped)(nc_obj& axis) = nullptr; // none when nobody waits for a result byte
};

void fail_service(nc_obj& axis)
{
    // A dropped command never reaches the last step of cmd_service(), which would answer
    // otherwise. Only the answer byte is set here, without an error record.
    publish(axis.axis().service.answer, AxisService::failed);
}

void read_homing_status_later(nc_obj& axis)
{
    axis.cfg().homing_status_request = HomingStatusRequest::started;
}

using enum command_state;

// Each state has one row at most. Rows without a third entry are dropped silently. A state without
// a row, such as the trace commands of channel objects, does nothing on an axis.
constexpr command_row commands[] = {
    {write_list, cmd_par_list_init, fail_par_list},
    {read_list, cmd_par_list_read, fail_par_list},
    {service, cmd_service, fail_service},
    {service_text, cmd_service, fail_service},
    {start_homing, cmd_move},
    {start_move, cmd_move},

    {limits_init, cmd_group_init, report_failure_to_library},
    {controller_init, cmd_group_init, report_failure_to_library},
    {encoder_init, cmd_group_init, report_failure_to_library},
    {dig_in_init, cmd_group_init, report_failure_to_library},
    {basis_move_init, cmd_group_init, report_failure_to_library},
    {stop_conf_init, cmd_group_init, report_failure_to_library},
    {homing_init, cmd_group_init, report_failure_to_library},
    {controller_init_switch_on, cmd_contr_init_sw_on, report_failure_to_library},
    {simulation_init, cmd_simulation_init, report_failure_to_library},
    {global_init, cmd_global_init, fail_global_command},
    {global_save, cmd_global_save, fail_global_command},

    {switch_simulation, cmd_write, fail_write},
    {switch_controller, cmd_write},
    {force_inputs, cmd_write},
    {write_overrides, cmd_write},
    {write_live_sign, cmd_write},
    {write_trigger_stop, cmd_write, fail_write},
    {command_error, cmd_write, fail_write},
    {read_drive_error, cmd_read},
    {read_homing_status, cmd_read_homing_status, read_homing_status_later},
    {action_error, cmd_action_error},
    {par_sequ_init, cmd_par_sequ_init, fail_par_sequence},
    {network_coupling, cmd_vrd_par_nw_coupl, fail_coupling},
    {broadcast_point, cmd_vrd_par_brc_dp, fail_broadcast_point},

    {setup_run, cmd_ax_setup, fail_setup_start},
    {setup_save, cmd_ax_setup_save, fail_setup_save},
    {read_ident_state, cmd_read_pident_state},

    {stop, hprio_cmd_move_stop, clear_stop_config},
    {halt, hprio_cmd_move_stop},
    {stop_setup, hprio_cmd_stop_setup, fail_setup_stop},
    {network_control, hprio_cmd_set_t_nw_ctrl},
};

const command_row* find_command(command_state state)
{
    for (const command_row& row : commands) {
        if (row.state == state)
            return &row;
    }
    return nullptr;
}

step_result execute(nc_obj& axis, command_state state)
{
    const command_row* row = find_command(state);
    // An unknown state must not answer `busy` or `yielded`, since it would then be called again
    // without end.
    return row != nullptr ? row->step(axis) : step_result::finished;
}

} // namespace

step_result command_execute(nc_obj& axis)
{
    return execute(axis, axis.cmd.state);
}

step_result hprio_command_execute(nc_obj& axis)
{
    return execute(axis, axis.hprio.state);
}

// The state is a parameter because an axis has two commands. Some reporters look further into
// `axis.cmd`: fail_global_command() reads its phase and value, so these must still belong to the
// dropped command when this is called.
void report_dropped_command(nc_obj& axis, command_state state)
{
    const command_row* row = find_command(state);
    if (row != nullptr && row->report_dropped != nullptr)
        row->report_dropped(axis);
}

} // namespace vrd7::man
