#include "nc_manager/commands/setup_run.h"

#include "nc_manager/commands/list_runner.h"
#include "nc_manager/commands/movement_slot.h"
#include "nc_manager/commands/setup_kinds.h"
#include "nc_manager/errors/error_records.h"
#include "nc_manager/errors/net_trace.h"
#include "nc_manager/transfer/hprio.h"
#include "shared/actions.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

constexpr u8 ident_stop_command = 5;
constexpr u32 ident_running = 0x1; // any other bit of the state is an error

enum start_phase : u8 { checking, building, sending };
enum poll_phase : u8 { reading_state, reading_quality, reading_results };

setup_result running_result(const nc_obj& axis)
{
    return setup_kind_of(axis.cfg().setup.kind).result(running_record(axis).setup);
}

void show_no_run(AxisSetup& setup)
{
    setup.kind = setupKind::none;
    publish(setup.active, 0);
}

// The block looks at the outcome once `kind` is 0. A run that has been accepted meanwhile keeps its own.
void show_save_outcome(AxisSetup& setup, std::optional<u32> ident)
{
    setup.ident = ident.value_or(0);
    publish(ident ? setup.done : setup.error, 1);
    if (setup.active == 0)
        publish(setup.kind, setupKind::none);
}

void end_run(nc_obj& axis)
{
    SetupRun& run = axis.cfg().setup;
    run.running = 0;
    run.state_request = 0;
    show_no_run(running_record(axis).setup);
}

void poll_later(nc_obj& axis)
{
    SetupRun& run = axis.cfg().setup;
    run.delay = static_cast<u16>(axis.mod().timing.cycles_in_100ms);
    run.state_request = 1;
}

bool ax_setup_conditions_ok(const SetupRun& run)
{
    return run.running == 0 && run.state_request == 0 && run.save_pending == 0;
}

// For a start that has not become the running one. Its acceptance has put its own kind into the setup area.
void turn_start_down(nc_obj& axis)
{
    const SetupRun& run = axis.cfg().setup;
    const setup_kind& kind = setup_kind_of_subject(axis.cmd.subject);
    VRD7AXIS_typ& record = setup_record_of(axis.cmd);
    const bool shows_other_run = run.running != 0 && &record == &running_record(axis);
    if (!shows_other_run || kind.id != run.kind)
        publish(kind.result(record.setup).error, 1);
    if (shows_other_run)
        record.setup.kind = run.kind;
    else
        show_no_run(record.setup);
}

void take_over_command(SetupRun& run, const nc_command& command)
{
    run.kind = setup_kind_of_subject(command.subject).id;
    run.action = command.value;
    run.struct_link = command.setup_link;
}

void begin_run(nc_obj& axis)
{
    SetupRun& run = axis.cfg().setup;
    take_over_command(run, axis.cmd);
    run.sub_mode = running_record(axis).setup.controller.sub_mode;
    run.list_failed = 0;
    run.running = 1;
    new_list(axis);
}

progress build_start_list(nc_obj& axis)
{
    AxisSetup& setup = running_record(axis).setup;
    par_init_list& list = list_of(axis);
    if (const auto build = setup_kind_of(axis.cfg().setup.kind).build) {
        build(list, setup);
    } else {
        const progress reading = idle_task_work(axis, {idle_code::setup_init_par, &axis, &setup, &list});
        if (reading != progress::done)
            return reading;
    }
    list.write(ParId::identCommand, ncSTART);
    return progress::done;
}

progress send_start_list(nc_obj& axis)
{
    if (axis.cmd.phase == building) {
        if (const progress built = build_start_list(axis); built != progress::done)
            return built;
        axis.cmd.phase = sending;
    }
    return par_init_execute(axis);
}

bool drive_still_running(const SetupRun& run)
{
    return (run.last_state & ident_running) != 0;
}

progress read_ident_state(nc_obj& axis)
{
    const progress read = exchange(axis, par_read(ParId::identState));
    if (read != progress::done)
        return read;

    SetupRun& run = axis.cfg().setup;
    const auto state = answer_as<u32>(axis);
    if (state != run.last_state)
        trace_value(axis, ParId::identState, state);
    run.last_state = state;
    return progress::done;
}

progress read_quality(nc_obj& axis)
{
    const progress read = exchange(axis, par_read(ParId::identQuality));
    if (read != progress::done)
        return read;

    const auto quality = answer_as<f32>(axis);
    if (f32* shown = running_result(axis).quality)
        *shown = quality;
    return quality != 0.0f ? progress::done : progress::failed;
}

progress read_outcome(nc_obj& axis)
{
    const SetupRun& run = axis.cfg().setup;
    if (run.last_state != 0 || run.list_failed != 0)
        return progress::failed;

    u8& phase = axis.cmd.phase;
    if (phase == reading_quality) {
        if (const progress quality = read_quality(axis); quality != progress::done)
            return quality;
        par_init_list& list = new_list(axis);
        if (const auto read_back = setup_kind_of(run.kind).read_back)
            read_back(list, running_record(axis), run.sub_mode);
        phase = reading_results;
    }
    return par_read_execute(axis);
}

step_result conclude_run(nc_obj& axis, progress outcome)
{
    if (!under_way(outcome)) {
        const setup_result result = running_result(axis);
        publish(outcome == progress::done ? result.done : result.error, 1);
        end_run(axis);
    }
    return as_step(outcome);
}

void end_setup_stop(nc_obj& axis)
{
    movement_slot{axis}.clear_setup();
    if (axis.cfg().setup.running != 0)
        end_run(axis);
    show_no_run(setup_record_of(axis.hprio).setup);
}

} // namespace

VRD7AXIS_typ& setup_record_of(const nc_command& command)
{
    return *command.setup_link->as<VRD7AXIS_typ>();
}

VRD7AXIS_typ& running_record(const nc_obj& axis)
{
    return *axis.cfg().setup.struct_link->as<VRD7AXIS_typ>();
}

step_result cmd_ax_setup(nc_obj& axis)
{
    if (axis.cmd.phase == checking) {
        if (!ax_setup_conditions_ok(axis.cfg().setup)) {
            write_err_rec(axis, Error::setupAlreadyActive);
            fail_setup_start(axis);
            return step_result::finished;
        }
        begin_run(axis);
        axis.cmd.phase = building;
    }

    const progress start = send_start_list(axis);
    if (under_way(start))
        return as_step(start);

    if (start == progress::abandoned || axis.cmd.phase != sending) {
        fail_setup_start(axis);
        return step_result::finished;
    }
    // After a failed write the drive may be running all the same, so its state is polled in both cases.
    axis.cfg().setup.list_failed = start != progress::done;
    poll_later(axis);
    movement_slot{axis}.clear_setup();
    return step_result::finished;
}

step_result cmd_read_pident_state(nc_obj& axis)
{
    if (axis.cfg().setup.running == 0) // a stop has ended the run while this command waited
        return step_result::finished;

    if (axis.cmd.phase == reading_state) {
        if (const progress read = read_ident_state(axis); read != progress::done)
            return conclude_run(axis, read);
        if (drive_still_running(axis.cfg().setup)) {
            poll_later(axis);
            return step_result::finished;
        }
        axis.cmd.phase = reading_quality;
    }
    return conclude_run(axis, read_outcome(axis));
}

step_result cmd_ax_setup_save(nc_obj& axis)
{
    SetupRun& run = axis.cfg().setup;
    if (!ax_setup_conditions_ok(run)) {
        write_err_rec(axis, Error::setupAlreadyActive);
        fail_setup_save(axis);
        return step_result::finished;
    }
    take_over_command(run, axis.cmd);
    run.save_pending = 1;
    request_setup_save(axis);
    return step_result::finished;
}

step_result hprio_cmd_stop_setup(nc_obj& axis)
{
    const u8 command[] = {ident_stop_command, static_cast<u8>(axis.obj_type)};
    const progress write = hprio_exchange(axis, par_write(ParId::identCommand, command));
    if (write == progress::done)
        end_setup_stop(axis);
    else if (write == progress::failed)
        fail_setup_stop(axis);
    return as_step(write);
}

void fail_setup_start(nc_obj& axis)
{
    movement_slot{axis}.clear_setup();
    if (axis.cmd.phase == checking)
        turn_start_down(axis);
    else
        conclude_run(axis, progress::failed);
}

void fail_setup_save(nc_obj& axis)
{
    show_save_outcome(setup_record_of(axis.cmd).setup, std::nullopt);
}

void end_setup_save(nc_obj& axis, std::optional<u32> ident)
{
    show_save_outcome(running_record(axis).setup, ident);
    axis.cfg().setup = {};
}

void fail_setup_stop(nc_obj& axis)
{
    if (axis.cfg().setup.running != 0)
        conclude_run(axis, progress::failed);
    end_setup_stop(axis);
}

} // namespace vrd7::man
