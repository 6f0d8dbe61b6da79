// The memory that the NC manager shares with the interface modules "vrd7zwi", "vrd7zwi2" and "vrd7sim", which carry
// frames to drives that are not on POWERLINK. A module gets its group record from `ncalloc` and enters its functions.
#pragma once

#include "shared/nc_records.h"

namespace vrd7 {

struct zwi_group_rec;

// Called once, in the NC idle task, when the group's records are complete. Both records are the group's, and `count` is
// the number of its interfaces. Answers 0, or an error value for the logbook.
using ZwiStartFunction = u32(zwi_group_rec* group, zwi_group_rec* argument, const char* name, u32 count);
// Called in every cycle of the group's task class from the moment it is entered, so also before the start function.
using ZwiTaskFunction = void();

// One acyclic frame. The writer sets `full` last and only while it is 0; the reader clears it.
struct zwi_mailbox {
    u32 full;
    u32 length;
    u8 frame[256];
};
VRD7_SIZE_IS(zwi_mailbox, 264);

// A ZWI drive, or one channel of a simulated drive.
struct zwi_node_rec {
    char name[28];              // of a ZWI drive
    Addr32<nc_mod_head> module; // of a simulated channel
    u8 channel;                 // likewise
    u8 reserved0[3];
    Addr32<u8> request;  // the cyclic parameter frames
    Addr32<u8> response; // status word, status input and drive-to-drive data lie 12, 16 and 52 bytes behind its start
    Addr32<zwi_mailbox> acyclic_request;
    Addr32<zwi_mailbox> acyclic_response;
    u16 user_output_length;
    u16 reserved1;
    Addr32<u8> user_output;
    u16 user_input_length;
    u16 reserved2;
    Addr32<u8> user_input;
};
VRD7_FIELD_AT(zwi_node_rec, module, 28);
VRD7_FIELD_AT(zwi_node_rec, request, 36);
VRD7_FIELD_AT(zwi_node_rec, user_output_length, 52);
VRD7_FIELD_AT(zwi_node_rec, user_input_length, 60);
VRD7_SIZE_IS(zwi_node_rec, 68);

struct zwi_if_rec {
    u16 if_idx; // among the configuration's ZWI interfaces or, of a simulated one, its POWERLINK interfaces
    u16 node_count;
    Addr32<zwi_node_rec> nodes; // by rising node number
    u16 broadcast_size;
    u16 reserved0;
    Addr32<u8> broadcast; // the controller's own frame, which drives know as that of node 0
    u8 reserved1[16];
};
VRD7_FIELD_AT(zwi_if_rec, broadcast, 12);
VRD7_SIZE_IS(zwi_if_rec, 32);

// The interfaces that one module serves.
struct zwi_group_rec {
    u8 task_class;
    u8 reserved0[3];
    u32 cycle_us;
    u32 tolerance_us;
    Addr32<u32> time; // of the task class, in microseconds
    u16 if_count;
    u16 node_count; // 0: the group is not used
    Addr32<zwi_if_rec> interfaces;

    // These are the interface module's to write.
    Addr32<ZwiStartFunction> start_function;
    Addr32<ZwiTaskFunction> task_function;
    u32 timeout_acyc_resp_usec; // 0 for the default
    u32 timeout_cyc_resp_usec;  // likewise
    u8 reserved1[20];
};
VRD7_FIELD_AT(zwi_group_rec, if_count, 16);
VRD7_FIELD_AT(zwi_group_rec, start_function, 24);
VRD7_FIELD_AT(zwi_group_rec, timeout_cyc_resp_usec, 36);
VRD7_SIZE_IS(zwi_group_rec, 60);

} // namespace vrd7
