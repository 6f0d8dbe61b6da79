// What the manager keeps about the interfaces whose drives it reaches through shared memory: the ZWI interfaces and the
// simulated ones.
#pragma once

#include "nc_manager/coupling/records.h"
#include "shared/zwi_records.h"

#include <span>

namespace vrd7::man {

// What a drive channel has for its interface module besides its parameter frames.
struct zwi_channel {
    zwi_node_rec* node = nullptr;
    zwi_mailbox request{};
    zwi_mailbox response{};
    // The MC library's cyclic frames, which are longer here than on POWERLINK.
    u8 library_output[32]{};
    u8 library_input[40]{};
};

// The records of one group, in the order of its drives.
struct zwi_tables {
    std::span<zwi_if_rec> interfaces;
    std::span<nwc_brc_rec> frames; // one for each interface
    std::span<u8> broadcast_buffers;
    std::span<zwi_node_rec> nodes;
    std::span<zwi_channel> channels; // one for each node
};

struct zwi_group {
    zwi_group_rec record{};
    zwi_tables tables;
};

// In nc_list.
struct zwi_state {
    zwi_group first;  // the ZWI interfaces of the NC task class
    zwi_group second; // those of the one other task class, which the ZWI task serves
    zwi_group simulation;
};

} // namespace vrd7::man
