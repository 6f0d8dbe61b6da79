// The further drive parameters that the configuration gives a channel: first those in "vrd7cfg", then the tables that
// its objects name in the deployment. The idle task writes them over the cyclic parameter channels during a network
// initialisation. What fails is recorded in the object concerned, and the initialisation goes on.
#pragma once

#include "nc_manager/channels/segments.h"
#include "nc_manager/transfer/par_table_reader.h"
#include "shared/nc_records.h"

namespace vrd7::man {

struct nc_list;

void VrdParInit_transfer_par_NcMod(nc_mod& mod);
// All drives of a basis initialisation, side by side.
void VrdParInit_transfer_par_AllNcMod(nc_list& list);

// How far one channel has come.
struct vrd_par_init_chan {
    enum class stage : u8 { cfg_list, next_table, await_encoder, table, finished };

    stage at = stage::cfg_list;
    Bytes cfg_list; // what is left of it

    u8 next_object = 0;          // of the module
    nc_obj* owner = nullptr;     // names the tables; null before the first
    std::string_view names_left; // of the owner's tables
    u32 names_taken = 0;
    std::string_view table_name;
    u32 table_found_at = 0; // in ticks
    par_table_reader table;

    table_value value;
    segment_writer long_value; // what is left of `value`
    par_request request;
    bool placed = false;
};

// In nc_mod.
struct par_init_state {
    Bytes cfg_lists[channelsPerDrive]; // set at start-up
    vrd_par_init_chan channels[channelsPerDrive];
    bool traced_encoder_busy = false;
};

} // namespace vrd7::man
