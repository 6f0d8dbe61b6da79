// The user record of a channel object: the drive's own trace recorder and the transfers of the channel's axes.
#pragma once

#include "shared/axis.h"

namespace vrd7 {

struct mod_obj_user {
    UserRecordHeader header;
    AxisHardware hardware;
    struct {
        u8 init;
        u8 phase;
        u16 reserved;
    } network;
    u8 trace_status;
    u8 reserved0[3];
    u32 trace_max_length; // of the data that the drive can record
    u8 reserved1[136];
    msg_text_req message;
    NcTestBlock nc_test;
    u8 reserved2[88];
};
VRD7_FIELD_AT(mod_obj_user, network, 92);
VRD7_FIELD_AT(mod_obj_user, trace_max_length, 100);
VRD7_FIELD_AT(mod_obj_user, nc_test.request, 290);
VRD7_SIZE_IS(mod_obj_user, 424);

} // namespace vrd7
