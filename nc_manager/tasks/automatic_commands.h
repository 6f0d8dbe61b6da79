// The commands that nobody asks for: the NC task starts them when the drive's status or an axis record calls for one.
#pragma once

namespace vrd7::man {

struct nc_mod;

// For a channel of an initialised drive, under `cs_glvar`. What finds its slot taken is tried again in the next cycle.
void start_automatic_commands(nc_mod& mod, unsigned channel);

} // namespace vrd7::man
