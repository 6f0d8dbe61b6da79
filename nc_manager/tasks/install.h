// Installing and deleting the manager's tasks. Failures are written to the logbook.
#pragma once

#include "nc_manager/objects/records.h"

namespace vrd7::man {

// A kernel task of the record's name that the task class wakes at the start of each cycle.
bool nc_task_install(u8 task_class, nc_task_rec& task, kx::TaskBody body, void* argument);

// A dynamic cyclic program of the task class.
bool nc_task_function_install_cyp(const os_fn& os, u8 task_class, nc_task_rec& task, kx::TaskBody body, void* argument,
                                  u32 options);

// The two forms of a cyclic task's code.
struct cyclic_body {
    kx::TaskBody once;    // one cycle
    kx::TaskBody forever; // waits for each cycle with await_cycle()
};

// Installs the task in whichever of the two ways the operating system offers.
bool install_cyclic_task(const os_fn& os, u8 task_class, nc_task_rec& task, cyclic_body body, void* argument);

// In a kernel task: waits for the next cycle of its task class.
void await_cycle(const nc_task_rec& task);

// An empty record is left alone.
void nc_task_delete(const os_fn& os, nc_task_rec& task);

struct task_class_info {
    Error error = Error::none;
    u32 cycle_us = 0;
    u32 tolerance_us = 0;
};

task_class_info nc_get_taskclass_info(u8 task_class);

} // namespace vrd7::man
