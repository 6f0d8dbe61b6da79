// Reading the NC configuration at start-up: the binary configuration and the deployment.
#pragma once

#include "nc_manager/config/depl_rec.h"
#include "nc_manager/config/modules.h"
#include "nc_manager/config/vrd7cfg.h"

namespace vrd7::man {

// The user records of the axes that are handed to the CNC package. There is room for one a deployment record.
struct flagged_objects {
    u32 count;

    void append(void* user_record) { reinterpret_cast<Addr32<void>*>(this + 1)[count++] = user_record; }
};

// What start-up knows before it reads the configuration.
struct nc_cfg_context {
    const os_fn& os;
    u16 nc_sw_version;
    bool other_motion_library; // the competing package's axis module is present
    bool simulation_target;
};

// The configuration as the manager keeps it. All of it lies in one block that is never freed.
struct nc_cfg_summary {
    ncmod_props module; // "vrd7cfg"
    MutableBytes copy;  // of its data, with the node lists completed
    vrd7cfg_header* header = nullptr;
    std::span<can_if_cfg> can;
    std::span<plk_if_cfg> plk;
    std::span<zwi_if_cfg> zwi;
    u16 node_count = 0; // of all interfaces

    u8 zwi_nc_task_class = 0;    // the NC task class, when a ZWI interface runs in it
    u8 zwi_other_task_class = 0; // the one other task class with ZWI interfaces

    u32 trace_entries = 0;
    u32 trace_header_length = 0; // 16, or 28 with 32-bit indexes

    bool shared_with_cnc = false;
    std::span<nc_depl_rec> deployment;
    flagged_objects* flagged = nullptr;
    u32 prio_idle_task = 0;     // "PrioNcIdleTask"
    u32 cfg_parameters_off = 0; // "VordanPar_Vrd7cfg_Disabled"
};

enum class cfg_outcome { ok, failed, no_axis };

// A failure without a number has written its reason into the logbook.
struct cfg_result {
    cfg_outcome outcome = cfg_outcome::ok;
    u16 number = 0; // an error number, or the status for a lack of memory
    u32 info = 0;
};

cfg_result read_nc_cfg(const nc_cfg_context& context, nc_cfg_summary& summary);

} // namespace vrd7::man
