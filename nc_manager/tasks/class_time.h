// The time of a task class in microseconds, which stamps what the class sends to drives. It is the network's time where
// the POWERLINK library provides one, and else the controller's.
#pragma once

#include "nc_manager/coupling/relay_copy.h"
#include "nc_manager/objects/records.h"

namespace vrd7::man {

inline constexpr const char* network_time_object = "%ID.SYSTIME";

// Has the library renew `time` before each cycle of the task class.
inline pl::Result subscribe_to_network_time(const nc_list& list, u8 task_class, u32& time)
{
    pl::Handle handle = 0;
    return list.plk_fn.plCECreate(network_time_object, &time, static_cast<i8>(task_class), &handle);
}

// First in each cycle of the task class.
inline void advance_class_time(nc_list& list, u8 task_class, u32& time)
{
    if (!list.no_network_time)
        nw_coupling_timestamp_function(list, static_cast<i8>(task_class), time);
    else if (list.os_fn._siosGetTimeUsec != nullptr)
        time = list.os_fn._siosGetTimeUsec();
    else
        time = RtkReadUsecCounter();
}

} // namespace vrd7::man
