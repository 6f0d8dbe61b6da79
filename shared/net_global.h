// The user record of the manager object: the basis initialisation of all drives and the network trace.
#pragma once

#include "shared/err_rec.h"
#include "shared/user_record.h"

namespace vrd7 {

struct NetGlobalNetwork {
    u8 requested; // a basis initialisation was asked for
    u8 phase;     // 1 while it runs, then 90
    u8 init;      // it has ended; what failed stands in the objects
    u8 reserved;
};

struct NetTraceSave {
    u32 ident; // of the data module
    u8 done;
    u8 error;
    u16 reserved;
    char name[32];
    char device[32];
    u16 target; // 0 module, 1 file, 2 file with the time in its name
    u16 format;
    err_rec error_record;
};

struct NetGlobalTrace {
    u8 on;
    u8 reset_requested;
    u8 startup_held;
    u8 hold_set;
    NetTraceSave save;
};

struct ncNET_GLOBAL {
    UserRecordHeader header;
    u8 reserved0[16];
    NetGlobalNetwork network;
    NetGlobalTrace net_trace;
    msg_text_req message;
    u32 reserved1;
};
VRD7_FIELD_AT(ncNET_GLOBAL, network, 92);
VRD7_FIELD_AT(ncNET_GLOBAL, net_trace.save.target, 172);
VRD7_FIELD_AT(ncNET_GLOBAL, message, 184);
VRD7_SIZE_IS(ncNET_GLOBAL, 232);

} // namespace vrd7
