// The cyclic user areas of a drive channel: where they are, and who exchanges them in which task class.
#pragma once

#include "shared/addr32.h"

namespace vrd7 {

struct CycDataArea {
    u8 active; // the area is exchanged with the drive
    u8 reserved0;
    u16 error; // of the last attempt to create its exchange object
    Addr32<u8> data;
    i8 task_class; // 0 is the NC task class
    u8 length;
    u16 reserved1;
};
VRD7_FIELD_AT(CycDataArea, task_class, 8);
VRD7_SIZE_IS(CycDataArea, 12);

struct CycDataChan {
    u8 cyc_owner_mc; // the MC library owns the user areas
    u8 requested;    // a client has reserved them through ncalloc
    u16 reserved;
    CycDataArea user_output;
    CycDataArea user_input; // its task class is the one that handles the channel's cyclic data
    CycDataArea drive_to_drive;
    CycDataArea status_input;
};
VRD7_FIELD_AT(CycDataChan, user_input, 16);
VRD7_SIZE_IS(CycDataChan, 52);

} // namespace vrd7
