// The manager's life: two phases of start-up, and the exit. All three run in the operating system's module loader.
//
// Start-up can go wrong in two ways. A phase that fails leaves its reason in the logbook and the manager unreachable.
// A start-up error (`nc_list::init_err`) lets the phase succeed, so that clients find the error in every NC object.
#pragma once

#include "shared/types.h"

namespace vrd7::man {

struct nc_list;

enum class phase_result : u8 {
    ok,
    failed,
    nothing_to_manage, // no axis is configured: the manager stays off, which is worth a warning only
};

// Phase 0: reads the configuration, lays the objects out, publishes them and creates the NC idle task.
phase_result nc_man_init_sys1();

// Phase 1: installs the cyclic tasks, whose first cycles bring the drives up.
phase_result nc_man_init_sys2();

void nc_man_init(i32 phase);

// Ends all tasks and withdraws the manager. Memory, FIFO and critical sections stay.
void nc_man_exit();

} // namespace vrd7::man
