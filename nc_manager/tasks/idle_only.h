// The manager's waiting helpers are for the NC idle task alone: inside the work of a cycle, a wait holds up the cycle
// and every task below it.
#pragma once

#include "nc_manager/objects/records.h"

namespace vrd7::man {

// Called first by each waiting helper. When the caller is a cyclic program, or one of the manager's tasks in the work
// of its cycle, it writes a fatal entry into the logbook that names the helper and the caller.
void expect_idle_task(const nc_list& list, const char* helper);

// Marks the work of one cycle of a manager's task for expect_idle_task(), from construction to destruction.
class cycle_of_task {
public:
    explicit cycle_of_task(const nc_task_rec& task);
    ~cycle_of_task();
    cycle_of_task(const cycle_of_task&) = delete;
    cycle_of_task& operator=(const cycle_of_task&) = delete;

private:
    const nc_task_rec* outer_;
};

} // namespace vrd7::man
