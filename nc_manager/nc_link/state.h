// What an NC object keeps for the engineering tool's NC test.
#pragma once

#include "shared/types.h"

namespace vrd7 {
struct VRD7AXIS_typ;
}

namespace vrd7::man {

struct nc_link_work;

enum class record_switch : u8 { none, to_copy, back };

// While a switch is requested this belongs to the NC task, otherwise to the task that executes the tool's commands.
struct nc_link_object {
    record_switch requested = record_switch::none;
    bool on_copy = false; // the object's user record is a copy slot
    // The record that is not in use: the copy slot or the program's variable. Null while the axis has no slot.
    VRD7AXIS_typ* other_record = nullptr;

    i16 begun_command = 0; // the exclusive-mode command that has entered the state "switching"
    u32 begun_at = 0;      // in ticks
};

} // namespace vrd7::man
