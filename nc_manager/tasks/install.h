// Installing and deleting the manager's tasks. Failures are written to the logbook.
#pragma once

#include "nc_manager/objects/records.h"

#include <optional>

namespace vrd7::man {

// Tasks, FIFOs and critical sections share one name space.
bool kernel_object_exists(const char* name);

// A kernel task of the record's name that the task class wakes at the start of each cycle.
bool nc_task_install(u8 task_class, nc_task_rec& task, kx::TaskBody body, void* argument);

// A dynamic cyclic program of the task class.
bool nc_task_function_install_cyp(const os_fn& os, u8 task_class, nc_task_rec& task, kx::TaskBody body, void* argument,
                                  u32 options);

// The two forms of a cyclic task's code.
struct cyclic_body {
    kx::TaskBody once;    // one cycle
    kx::TaskBody forever; // calls run_every_cycle()
};

// Installs the task in whichever of the two ways the operating system offers.
bool install_cyclic_task(const os_fn& os, u8 task_class, nc_task_rec& task, cyclic_body body, void* argument);

// The loop of a kernel task.
[[noreturn]] void run_every_cycle(const nc_task_rec& task, kx::TaskBody once, void* argument);

// The priority of a task class' programs. Only with `sios_avail`.
std::optional<kx::Priority> cyclic_priority_of(const os_fn& os, u8 task_class);

// A kernel task of the record's name that belongs to no task class.
bool create_kernel_task(nc_task_rec& task, kx::Priority priority, kx::TaskBody body, void* argument);

// Logs how the installation of such a task has ended, and passes `installed` on.
bool log_installation(const nc_task_rec& task, bool installed, u32 info = 0);

// An empty record is left alone.
void nc_task_delete(const os_fn& os, nc_task_rec& task);

struct task_class_info {
    Error error = Error::none;
    u32 cycle_us = 0;
    u32 tolerance_us = 0;
};

task_class_info nc_get_taskclass_info(u8 task_class);

// Tells the MC library that the manager has a task in the class, and how often that runs.
void enter_task_class(nc_list& list, u8 task_class, u32 cycle_us);

} // namespace vrd7::man
