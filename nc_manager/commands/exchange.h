// What commands are made of: round trips on the axis' drive channel, and work that the idle task does for them. Each
// function makes one step and keeps its state in the axis' normal command. An error goes into the axis.
#pragma once

#include "nc_manager/channels/cyclic.h"
#include "nc_manager/objects/records.h"
#include "nc_manager/tasks/idle_message.h"

namespace vrd7::man {

enum class progress : u8 {
    busy,
    yielded,
    done,
    failed,
    abandoned, // a stop came before the movement or setup run that was being prepared
};

constexpr bool under_way(progress state)
{
    return state == progress::busy || state == progress::yielded;
}

constexpr step_result as_step(progress state)
{
    if (state == progress::busy)
        return step_result::busy;
    return state == progress::yielded ? step_result::yielded : step_result::finished;
}

// What keeps a command from placing its next request, if anything. Every request of a normal command asks this first,
// which is why no start follows a stop and why a stop waits for one round trip at most.
std::optional<progress> obstacle_to_request(nc_obj& axis);

// One round trip of the normal command. `request` counts in the step that places it.
progress exchange(nc_obj& axis, const par_request& request);

// One round trip of the normal command that nothing holds back, for one that finishes what the drive has begun.
progress exchange_regardless(nc_obj& axis, const par_request& request);

// One round trip of the high-priority command.
progress hprio_exchange(nc_obj& axis, const par_request& request);

template <typename T>
T answer_as(nc_obj& axis)
{
    return cyc_answer_as<T>(port_of(axis));
}

// Posts the message and waits until the idle task has published a higher `cmd.step`. The channel is not needed
// meanwhile, so a stop does not wait for a file.
progress idle_task_work(nc_obj& axis, const nc_idle_msg& message);

// The function blocks learn the outcome of some commands from `command` of the axis' second area.
inline bool has_motion_library(const nc_obj& axis)
{
    return axis.mod().mc_lib_mode != motion_library::none;
}

void report_failure_to_library(nc_obj& axis);

// Picks between the twin ParIDs of a drive channel.
inline ParId for_axis(const nc_obj& axis, ParId of_real_axis, ParId of_virtual_axis)
{
    return axis.is_real_axis() ? of_real_axis : of_virtual_axis;
}

} // namespace vrd7::man
