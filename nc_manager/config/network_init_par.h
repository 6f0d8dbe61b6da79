// The NetworkInit parameters: how a drive is brought up. The manager has one set, and every drive module a copy.
#pragma once

#include "shared/errors.h"

namespace vrd7::man {

struct nc_depl_rec;
struct vrd7cfg_header;

enum class node_select_input : u8 {
    none = 0,
    reference_switch = 1,
    pos_hw_end = 2,
    neg_hw_end = 4,
    trigger1 = 8,
    trigger2 = 16,
};

enum class network_init_source : u16 { configuration = 0, manager_record = 0x40, axis_record = 0x80 };

struct network_init_par {
    bool basis_init_off = false;
    bool automatic_init_off = false;
    bool sw_node_select = false;
    node_select_input select_input = node_select_input::none;
    u8 select_level = 0;
    bool wait_for_drive = false; // the basis initialisation waits until a first drive answers
    u8 report_boot_order = 0;    // as in vrd7cfg_header
    u8 live_sign_monitoring = 0; // likewise
    network_init_source source = network_init_source::configuration;
};

// The manager's set before the deployment has had its say.
network_init_par configured_network_init(const vrd7cfg_header& header);

void setDefaultNetworkInitPar(network_init_par& set);

// Applies a record's "NetworkInit" text, and after success notes the record's kind as the source.
Error read_NetworkInit(network_init_par& set, const nc_depl_rec& record);

} // namespace vrd7::man
