// The NC deployment: XML modules that name the NC objects and bind each to a drive channel.
#pragma once

#include "nc_manager/config/nc_cfg.h"
#include "nc_manager/config/network_init_par.h"

namespace vrd7::man {

// The number of elements in all deployment modules; nothing after a logged error.
std::optional<u32> count_nc_obj_depl(const nc_cfg_context& context, const nc_cfg_summary& summary);

// Reads the elements into `room` and makes those that are kept the summary's deployment. Nodes that only the deployment
// names are appended to their interface's list behind `node_count`. False after a logged error.
bool read_nc_depl(const nc_cfg_context& context, nc_cfg_summary& summary, std::span<nc_depl_rec> room);

// Binds the user's variable of the record's name, if there is one of exactly that size.
void get_nc_depl_rec_PV(nc_depl_rec& record, u32 size);

// Evaluates the manager records into the manager's flag word and NetworkInit set. The result is the start-up error.
Error read_depl_nc_man_attr(std::span<const nc_depl_rec> deployment, u32& man_flags, network_init_par& set);

} // namespace vrd7::man
