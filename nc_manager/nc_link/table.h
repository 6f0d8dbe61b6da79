// The NC link table, in which the engineering tool finds the user record of every NC object. One block holds the
// header, an entry for each object and, from the next multiple of four, the work record with the copy slots.
#pragma once

#include "shared/axis.h"
#include "shared/nc_records.h"

namespace vrd7::man {

struct nc_list;
struct nc_obj;

inline constexpr unsigned copy_slot_count = 10;

struct nc_link_header {
    Status post_error; // of the last posting to the idle task that failed
    u16 post_status;   // of the last posting
    u16 sw_version;
    Status init_error;
    u16 object_count;
};
VRD7_SIZE_IS(nc_link_header, 10);

struct [[gnu::packed]] nc_link_entry {
    NcObjectType obj_type;
    u8 node_nr;
    u8 channel;
    u8 if_idx;
    u8 reserved;
    ModuleKind mod_kind;
    Status init_error;
    u32 user_record;          // see Addr32::bits()
    char init_par_module[10]; // a full name has no terminator
};
VRD7_FIELD_AT(nc_link_entry, user_record, 10);
VRD7_SIZE_IS(nc_link_entry, 24);

struct nc_link_work {
    Addr32<nc_obj> next;    // where the search for a command goes on
    Addr32<nc_obj> running; // whose command is executed
    Addr32<nc_obj> first;
    Addr32<nc_obj> last;
    bool posted; // the idle task has the command, and the search rests
    u8 reserved[3];
    u16 slot_in_use[copy_slot_count];
    VRD7AXIS_typ slots[copy_slot_count];
};
VRD7_FIELD_AT(nc_link_work, slot_in_use, 20);
VRD7_SIZE_IS(nc_link_work, 11640);

// Builds the table, once. A failure stands in the NC link area, and no further attempt is made while it does.
void nclink_init(nc_list& list);

} // namespace vrd7::man
