// Giving drives the boot loader and the operating system that the controller holds for them, where theirs differ.
#pragma once

#include "shared/types.h"

namespace vrd7::man {

struct nc_list;
struct nc_mod;

enum class sysmod_kind : u8 { boot_loader, operating_system }; // the modules "vrd7bsl" and "vrd7sys"

// To one drive, or without a target to those of the running basis initialisation; their firmware data must have been
// read. Blocks the idle task until the drives are back in their boot loader. True also when there is no such module or
// no drive needs it; after false the errors are in the objects already.
bool sysmod_RPS_dl(nc_list& list, sysmod_kind kind, nc_mod* target = nullptr);

} // namespace vrd7::man
