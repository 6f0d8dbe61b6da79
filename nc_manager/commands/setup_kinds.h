// The kinds of setup run: what each sends to start, what it reads back, and where its result shows.
#pragma once

#include "nc_manager/commands/par_init_list.h"
#include "shared/axis.h"

namespace vrd7::man {

struct setup_result {
    u8& done;
    u8& error;
    f32* quality = nullptr; // only some kinds show it
};

struct setup_kind {
    u16 id; // see `setupKind`
    setup_result (*result)(AxisSetup& setup);
    // All but the start command. Null for the run from a table, whose list the idle task builds.
    void (*build)(par_init_list& list, const AxisSetup& setup);
    // After a successful run; null when there is nothing to read. `sub_mode` is the controller's at the start.
    void (*read_back)(par_init_list& list, VRD7AXIS_typ& record, u16 sub_mode) = nullptr;
};

// What is none of the other kinds is a run from a table.
const setup_kind& setup_kind_of(u16 id);
const setup_kind& setup_kind_of_subject(u16 subject);

} // namespace vrd7::man
