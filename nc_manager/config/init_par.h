// Init-parameter modules: pieces of an axis record that are entered at start-up or by an NC action.
#pragma once

#include "shared/bytes.h"
#include "shared/err_rec.h"
#include "shared/nc_records.h"

#include <string_view>

namespace vrd7::man {

struct nc_list;
struct nc_obj;

// Section 2 begins with this. The chunks follow the information block, which may be longer than initpar_info.
struct initpar_info {
    HardwareId hw_id;
    u8 reserved0;
    u16 version_big_endian;
    ModuleKind mod_kind;
    u8 if_idx;
    u8 reserved1;
    u8 obj_type;
    u8 channel;
    u8 node_nr; // 0: the module is not addressed by node
    u8 reserved2;
};

struct initpar_header {
    u16 info_length;
    u16 reserved;
    initpar_info info;

    u32 first_chunk() const { return offsetof(initpar_header, info) + u32{info_length}; }
};
VRD7_SIZE_IS(initpar_header, 16);

// `length` bytes for the user record follow; a length of 0 ends the list.
struct initpar_chunk {
    u16 length;
    u16 offset;
};

// The first module that start-up entered into an object of one type. Saved modules are made after its pattern.
struct initpar_template {
    bool entered = false;
    u16 allocation_status = 0; // nonzero when there was no memory for the copy
    MutableBytes copy;         // the image up to the end of section 2
    u32 data_offset = 0;       // of section 2
};

struct initpar_templates {
    initpar_template axis;
    initpar_template virtual_axis;

    initpar_template* of(NcObjectType type)
    {
        return type == ncAXIS ? &axis : type == ncV_AXIS ? &virtual_axis : nullptr;
    }
};

// Enters every init-parameter module into the objects that it belongs to. Problems become their error records.
void read_initpar_mod(nc_list& list);

// Enters one module's data. The result's number is Error::none, or says why the rest of the data was refused.
err_rec enter_initpar_dat(nc_list& list, nc_obj& obj, Bytes data, std::string_view module_name);

} // namespace vrd7::man
