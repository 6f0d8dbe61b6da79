// What a network initialisation is waiting for, as the network trace shows it.
#pragma once

namespace vrd7::man {

struct nc_mod;

// True while a command of the module is busy. Each such command is traced once. The caller holds `cs_glvar`.
bool TestCommandNcMod(nc_mod& mod);

} // namespace vrd7::man
