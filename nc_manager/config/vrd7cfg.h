// The records of the binary NC configuration, section 2 of the module "vrd7cfg": the header, the CAN records, a count,
// the POWERLINK records, a count and the ZWI records.
#pragma once

#include "shared/types.h"

#include <span>

namespace vrd7::man {

enum class basis_init_setting : u8 {
    drives_off = 0, // it runs, but no drive takes part unless its own NetworkInit text says so
    on = 1,
    wait_for_drive = 2, // it waits until a first drive answers
    not_requested = 3,
};

struct vrd7cfg_header {
    u16 format_mark;
    u16 trace_entries_per_node;
    u16 buffer_length; // at least 252 in the manager's copy
    u8 task_class;     // 0 means 1
    u8 early_binding;  // 1: axis variables are bound while the deployment is read
    u8 download_option;
    u8 restart_after_download;
    u8 read_safety_logbook;
    u8 reserved0;
    basis_init_setting basis_init;
    u8 automatic_init;
    u8 report_boot_order;    // report a drive whose boot-state change was cut off by the restart of one before it
    u8 live_sign_monitoring; // leave the drives' monitoring of the network on
    u8 trace_data_blocks;
    u8 trace_actions; // NC actions and function-block events
    u8 hold_startup_trace;
    u8 long_trace_ring; // more than 65535 entries are allowed
    u8 parallel_cam_transfer;
    u8 cam_transfer_task_class; // 0 means the NC task class
    u8 reserved1[2];
    u16 flags; // bit 0: never share the configuration with the CNC package
    u8 reserved2;
    u8 can_count;

    u8 nc_task_class() const { return task_class == 0 ? u8{1} : task_class; }
};
VRD7_FIELD_AT(vrd7cfg_header, basis_init, 12);
VRD7_SIZE_IS(vrd7cfg_header, 28);

// In all three interface records the node list ends at its first 0, valid node numbers run from 1 to the list's
// capacity, and `node_count` is written by the reader, which also sorts the list.
struct can_if_cfg {
    char name[32];
    u8 reserved0;
    u8 node_count;
    u8 reserved1[6];
    u16 node_list[32];
};
VRD7_SIZE_IS(can_if_cfg, 104);

struct plk_if_cfg {
    char name[32];
    u8 reserved0;
    u8 broadcast_option;
    u8 cycle_time_mode;        // of the drives
    u8 cyclic_data_task_class; // 0 means the NC task class
    u8 node_count;
    u8 reserved1;
    u16 node_list[253];

    std::span<const u16> nodes() const { return {node_list, node_count}; }
};
VRD7_FIELD_AT(plk_if_cfg, node_count, 36);
VRD7_SIZE_IS(plk_if_cfg, 544);

struct zwi_if_cfg {
    char name[32];
    u16 size; // of the interface's broadcast buffer
    u8 broadcast_option;
    u8 task_class; // 0 means the NC task class
    u8 reserved[3];
    u8 node_count;
    u16 node_list[200];

    std::span<const u16> nodes() const { return {node_list, node_count}; }
};
VRD7_FIELD_AT(zwi_if_cfg, node_count, 39);
VRD7_SIZE_IS(zwi_if_cfg, 440);

} // namespace vrd7::man
