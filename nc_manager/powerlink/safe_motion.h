// Listening in on what a drive and its safe motion controller ("Sekvo") tell each other. Nothing here fails: a block
// whose data cannot be had keeps the reason, and whoever reads it gets that.
#pragma once

namespace vrd7::man {

struct nc_list;
struct nc_mod;

// Finds the data of each channel, in one safety channel for the whole drive or in one for each drive channel.
void nc_net_Init_SKV_PDO_Mapping(nc_list& list, nc_mod& mod);

// Creates the exchange objects of the blocks that were found.
void nc_CECreate_SKV(nc_list& list, nc_mod& mod);

} // namespace vrd7::man
