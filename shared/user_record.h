// What the user records of all NC objects begin with.
#pragma once

#include "shared/addr32.h"

namespace vrd7 {

struct nc_obj_head;

enum NcObjectType : u16 {
    ncAXIS = 1,
    ncMODULE = 3, // the channel object of a drive channel
    ncV_AXIS = 4,
    ncMULTI_AX_TRACE_OBJECT = 11,
    ncNET_GLOBAL_OBJECT = 12, // the manager object
    ncMANAGER = 254,          // only in the deployment: the manager's own settings
    ncCAN_INTERFACE = 255,
};

enum class InterfaceKind : u16 {
    can = 0, // also in the records that belong to no interface
    powerlink = 1,
    zwi = 0x81, // shared-memory interfaces, the simulated one included
};

struct UserRecordHeader {
    Addr32<nc_obj_head> nc_obj;
    u16 size; // of the whole record
    u16 reserved0;
    u16 sw_version;    // of the NC manager
    u16 drive_version; // of the drive's NC system
    u32 reserved1;
    InterfaceKind if_kind;
    u16 if_idx;
    u16 node_nr;
    NcObjectType obj_type;
    u16 channel; // 0 to 2
    u16 reserved2;
    char name[48];
};
VRD7_FIELD_AT(UserRecordHeader, if_kind, 16);
VRD7_FIELD_AT(UserRecordHeader, name, 28);
VRD7_SIZE_IS(UserRecordHeader, 76);

} // namespace vrd7
