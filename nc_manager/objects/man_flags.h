// The bits of the manager's control word, the deployment attribute "NcManCtrl".
#pragma once

#include "shared/types.h"

namespace vrd7::man {

enum class man_flag : u32 {
    no_reset = 1u << 1,            // drives are not reset before their initialisation
    reset_boot_loader = 1u << 2,   // a drive that is in its boot loader is reset as well
    no_cyclic_boot_read = 1u << 3, // system-module data are read over the acyclic channel only
    no_cyclic_timeout = 1u << 8,   // a network time that stands still is not reported
    no_error_read = 1u << 9,       // the drives' error records are not read automatically
    no_pdo_mapping = 1u << 10,     // every drive has the basic layout, and no safe-motion data are mapped
    log_pdo_mapping = 1u << 11,
    no_override = 1u << 12, // changed overrides are not sent automatically
    nc_test_keep_movement = 1u << 16,
    nc_test_direct_mode = 1u << 17,
    trace_diagnostics = 1u << 20,  // every request of the diagnostics server goes into the network trace
    dump_hardware_tree = 1u << 21, // into text files, before and after the drives are entered
    profile_cycle = 1u << 22,      // the phases of the NC cycle are marked in the profiler
    no_microsecond_io = 1u << 30,
    pipelined_channels = 1u << 31, // NetCyc, also without a motion library
};

struct control_word {
    u32 bits = 0;

    constexpr bool has(man_flag flag) const { return (bits & raw(flag)) != 0; }

    constexpr u8 resp_timeout_factor() const
    {
        const u8 factor = bits >> 24 & 0x7;
        return factor == 0 ? 2 : factor;
    }
};

} // namespace vrd7::man
