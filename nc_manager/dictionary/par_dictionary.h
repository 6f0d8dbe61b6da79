// What the manager knows of a ParID: its data type and length. The rows are those of shared/par_ids.def. Everything
// here is pure and may run in any task.
#pragma once

#include "shared/par_ids.h"

namespace vrd7 {
struct ParRow;
}

namespace vrd7::man {

using par_desc = ParRow;

// Null for an unknown ParID. The instances of a drive function block share one descriptor.
const par_desc* ptr_par_desc(ParId id);

// Stands for the type and the length of a ParID without descriptor.
inline constexpr u16 unknown_par = 0xFFFF;

u16 len_par_dat(ParId id);

struct par_info {
    u16 type; // a ParType
    u16 length;
};

par_info info_par_dat(ParId id);

} // namespace vrd7::man
