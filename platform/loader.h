// The two entries that every module defines for the loader. It calls phase 0 of all modules, then
// phase 1 of all modules, and the exit entries in reverse order when it unloads them.
#pragma once

#include "shared/types.h"

extern "C" {

[[gnu::visibility("default")]] vrd7::i32 __QVZ__ENTRY_INIT__(vrd7::i32 phase);
[[gnu::visibility("default")]] vrd7::i32 __QVZ__ENTRY_EXIT__();
}
