// What the manager keeps about its tasks and from one NC cycle to the next.
#pragma once

#include "platform/task_classes.h"
#include "shared/nc_records.h"

namespace vrd7::man {

struct nc_list;

// A task of the manager: a dynamic cyclic program, or a kernel task that may be woken by a task class.
struct nc_task_rec {
    u8 task_class = 0;
    kx::Ident ident = 0; // of a kernel task
    u32 handle = 0;      // the program, or the kernel task's subscription to its task class
    char name[16]{};
    bool dynamic = false;
};

// The manager's task in a task class, and what that task runs.
struct task_class_slot {
    nc_task_rec task;
    nc_list* list = nullptr;
    u8 task_class = 0;
    bool runs_mc_hook = false;         // some channel's cyclic PLCopen data are handled here
    bool runs_zwi_task = false;        // this is the second ZWI task class
    TaskClassHook* function = nullptr; // a client's function; written after its argument
    void* function_argument = nullptr;
};

enum class manager_state : u8 {
    idle = 0, // no basis initialisation was asked for yet
    // The three requests for a basis initialisation.
    init_without_reset = 8,
    init_with_reset = 9,
    init_after_startup = 10,
    init_posted = 11,
    init_running = 12, // in the idle task
    reporting_network_errors = 60,
    checking_objects = 98,
    preparing_init = 99, // the modules' commands end; then comes `cyc_target`
    running = 100,
};

// The NC task class in the terms that a module's time-outs use.
struct cycle_timing {
    u32 cycle_us = 0;
    u32 tolerance_us = 0;
    u32 live_sign_us = 0; // the tolerance plus two cycles
    u32 cycles_in_100ms = 0;
    u32 cycles_in_1s = 0;
};

// Watches that a drive's network time moves on, which is what makes its cyclic inputs valid.
struct net_time_watch {
    u32 last_seen = 0;
    u32 stale_cycles = 0;
    bool nettime_to_sent = false; // the time-out has been reported
};

} // namespace vrd7::man
