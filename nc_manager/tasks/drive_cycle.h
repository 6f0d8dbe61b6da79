// What the NC task does for each drive in each cycle.
#pragma once

namespace vrd7::man {

struct nc_list;
struct nc_mod;

void TK_begin(nc_list& list, nc_mod& mod);

} // namespace vrd7::man
