// How far a drive module has come on its way into the network.
#pragma once

#include "shared/types.h"

namespace vrd7::man {

enum class net_phase : u8 {
    none = 0, // not initialised: switched off, failed or lost
    started = 1,
    reading_boot_states = 9,
    reading_identity = 10,
    resetting = 20,
    boot_loader_download = 30,
    boot_loader_download_without_restart = 31,
    system_download = 40,
    system_download_without_restart = 41,
    starting_system = 50,
    default_values = 60,
    parameter_tables = 70,
    hardware_info = 80,
    initialised = 90,
};

struct network_state {
    net_phase phase = net_phase::none;
    net_phase last_final_phase = net_phase::none; // none, started or initialised
    bool init = false;                            // the network initialisation is done
    bool ok = false;
    u8 channel_count = 0; // that the drive has, once it is known
    u16 reached_step = 0;
};

} // namespace vrd7::man
