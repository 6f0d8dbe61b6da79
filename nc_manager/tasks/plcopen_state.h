// The state byte of an axis record that the engineering tool shows: the MC library's own state where the library runs,
// else the nearest that the record itself tells.
#pragma once

#include "shared/types.h"

namespace vrd7::man {

struct nc_mod;
struct nc_obj;

enum class plcopen_state : u8 {
    disabled = 1,
    standstill = 2,
    homing = 3,
    stopping_by_drive = 4,
    stopping = 5,
    discrete_motion = 6,
    continuous_motion = 7,
    other_motion = 9,
    error_stop = 10,
};

void set_PLCopen_AxState(nc_obj& axis);

// For both axes of a channel, as far as anybody looks at the byte.
void show_plcopen_states(nc_mod& mod, unsigned channel);

} // namespace vrd7::man
