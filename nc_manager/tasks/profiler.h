// The marks by which the controller's profiler, where there is one, shows what the manager's tasks are doing.
#pragma once

#include "nc_manager/objects/records.h"

namespace vrd7::man {

enum class profiler_mark : u32 {
    begin_hook = 0x8001,
    zwi_module = 0x8002,
    simulation_module = 0x8003,
    safety_logbook = 0x8004,

    cam_wake_up_begin = 0x8010,
    cam_task_still_awake = 0x8011,
    cam_wake_up_end = 0x8012,
    cam_task_round_begin = 0x8015,
    cam_task_round_end = 0x8016,
    cam_round_begin = 0x8020,
    cam_round_end = 0x8021,
    cam_poll = 0x8031,
    cam_last_request = 0x8032,
};

inline void mark(const nc_list& list, profiler_mark phase)
{
    if (list.os_fn._UserLogEvent != nullptr)
        list.os_fn._UserLogEvent(1, raw(phase), nullptr, 0);
}

} // namespace vrd7::man
