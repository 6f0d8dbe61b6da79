/*
 * Sends parameter groups and simulation values from the axis record to the drive, and has the idle
 * task load or save the init-parameter module. cmd_init() is the common part: it builds a group's
 * list at step 0, runs it at step 1 and returns to step 0 at the end. Commands with several parts
 * keep their place in `cmd.phase`, and outcomes are published as done or error bits in the axis.
 */
#include "nc_manager/commands/init_commands.h"

#include "nc_manager/commands/single_requests.h"
#include "shared/actions.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

// In a global initialisation, phase n > 0 sends the n-th group.
constexpr u8 load_phase = 0;

progress init_par_module_work(nc_obj& axis, idle_code code)
{
    AxisInitPar& request = axis.axis().init_par;
    const progress work = idle_task_work(axis, {code, &axis, &request});
    if (!under_way(work))
        publish(work == progress::done ? request.done : request.error, 1);
    return work;
}

// The phase is a reference into the command, so a group under way is resumed at the next call.
// With three groups it runs through 1, 2 and 3, and at 4 the command ends. Without a motion
// library a failed group does not keep the next ones from being sent.
step_result send_all_groups(nc_obj& axis)
{
    const auto groups = par_groups();
    for (u8& phase = axis.cmd.phase; phase <= groups.size(); ++phase) {
        const par_group& group = groups[phase - 1u];
        if (!group.applies_to(axis))
            continue;
        const progress sending = cmd_init(axis, group, on_drive_error::go_on);
        if (under_way(sending) || (sending != progress::done && has_motion_library(axis)))
            return as_step(sending);
    }
    return step_result::finished;
}

void build_simulation_list(nc_obj& axis)
{
    par_init_list& list = new_list(axis);
    AxisSimulation& simulation = axis.axis().simulation;
    // The list stays empty for a virtual axis, so no request goes out.
    if (axis.is_virtual_axis())
        return;
    if (axis.cmd.value == ncGET_PAR) {
        list.read(ParId::simulationAdditiveLoad, simulation.additive_load);
        list.read(ParId::simulationInertia, simulation.inertia);
        return;
    }
    list.write(ParId::simulationAdditiveLoad, simulation.additive_load);
    if (simulation.inertia != 0.0f)
        list.write(ParId::simulationInertia, simulation.inertia);
    // Entries are sent in the order of the list, so the drive has the parameters before it is told
    // to switch on.
    if (axis.cmd.value == ncINIT_SWITCH_ON)
        list.write(ParId::simulationCommand, ncSWITCH_ON);
}

} // namespace

progress cmd_init(nc_obj& axis, const par_group& group, on_drive_error policy)
{
    if (axis.cmd.step == 0) {
        par_init_list& list = new_list(axis);
        if (group.applies_to(axis))
            group.build(list, axis);
        axis.cmd.step = 1;
    }
    const progress sending = par_init_execute(axis, has_motion_library(axis) ? on_drive_error::end : policy);
    if (under_way(sending))
        return sending;

    // The next group of a global initialisation builds its own list only if the step is back at 0.
    axis.cmd.step = 0;
    if (sending == progress::done)
        mark_initialised(axis, group);
    else
        report_failure_to_library(axis);
    return sending;
}

step_result cmd_group_init(nc_obj& axis)
{
    return as_step(cmd_init(axis, par_group_of(axis.cmd.state), on_drive_error::go_on));
}

step_result cmd_contr_init_sw_on(nc_obj& axis)
{
    if (axis.cmd.phase == 0) {
        // Policy `end`, because the controller is not to be switched on after a parameter was
        // refused. Any outcome but `done` leaves phase 0 and skips the switching.
        const progress init = cmd_init(axis, par_group_of(command_state::controller_init), on_drive_error::end);
        if (init != progress::done)
            return as_step(init);
        axis.cmd.phase = 1;
    }
    return as_step(switch_controller(axis, ncSWITCH_ON));
}

step_result cmd_simulation_init(nc_obj& axis)
{
    if (axis.cmd.step == 0) {
        build_simulation_list(axis);
        axis.cmd.step = 1;
    }
    const progress transfer = axis.cmd.value == ncGET_PAR ? par_read_execute(axis) : par_init_execute(axis);
    if (transfer == progress::done) {
        if (axis.is_virtual_axis() && axis.cmd.value == ncINIT_SWITCH_ON)
            axis.axis().simulation.on = 1;
        axis.axis().simulation.init = 1;
        // Published after `on` and `init`, so whoever sees it finds both already set.
        publish(axis.cfg().command.done, 1);
    } else if (!under_way(transfer)) {
        publish(axis.cfg().command.error, 1);
    }
    return as_step(transfer);
}

step_result cmd_global_init(nc_obj& axis)
{
    nc_command& cmd = axis.cmd;
    if (cmd.phase == load_phase) {
        if (cmd.value != ncINIT) {
            const progress load = init_par_module_work(axis, idle_code::load_init_par);
            // `ncINIT` skips the load and `ncLOAD` ends after it; other values do both. A failed
            // load ends the command too, before any group is sent.
            if (load != progress::done || cmd.value == ncLOAD)
                return as_step(load);
        }
        ++cmd.phase;
    }
    return send_all_groups(axis);
}

step_result cmd_global_save(nc_obj& axis)
{
    return as_step(init_par_module_work(axis, idle_code::save_init_par));
}

void fail_global_command(nc_obj& axis)
{
    // In the load phase the waiting party looks at `init_par`. `ncINIT` never loads, so even at
    // phase 0 its outcome belongs to the motion library.
    if (axis.cmd.phase == load_phase && axis.cmd.value != ncINIT)
        publish(axis.axis().init_par.error, 1);
    else
        report_failure_to_library(axis);
}

} // namespace vrd7::man
