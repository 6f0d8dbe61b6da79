// The records of the NC actions of the network coupling. They stay the caller's, who keeps them until the manager has
// set `done` or `error`; after an error the reason stands in the axis' error record.
#pragma once

#include "shared/addr32.h"
#include "shared/par_ids.h"

namespace vrd7 {

struct VRD7AXIS_typ;

// Makes a drive send a parameter to the other drives, or receive what another one sends.
struct NwcActionRec {
    static constexpr u8 noOption = 0xFF;

    u8 done;
    u8 error;
    ParId result;                // receive: the parameter under which the drive now has the value
    Addr32<VRD7AXIS_typ> master; // receive: the sending axis
    ParId parId;                 // send: what to send
    u8 sendCh;                   // 1 to 3; for a receiver, the master's
    u8 recvCh;                   // receive: 1 to 5
    u8 option;                   // receive: the interpolation mode
    u8 reserved[3];
};
VRD7_FIELD_AT(NwcActionRec, sendCh, 10);
VRD7_SIZE_IS(NwcActionRec, 16);

// Asks for 64 bits in the controller's own frame, which the caller then writes in every cycle and drives can read.
struct brc_dp_rec {
    u8 done;
    u8 error;
    u8 reserved0;
    u8 node;         // under which the controller sends the frame
    Addr32<u8> data; // null until a data point is allocated; asking again keeps it
    u16 bit_offset;  // in the frame
    u16 dp_data_bits;
    u8 dp_task_class; // in: the one that writes the data point; 0 for the caller's
    u8 reserved1;
    u16 data_kind;           // 64: just the data; 65 and 66: a 32-bit time stamp follows them
    u32 cycle_us;            // how often a drive sees a new value; 0 without time stamps
    Addr32<u32> time_source; // where the time stamp is to be taken from
};
VRD7_FIELD_AT(brc_dp_rec, dp_task_class, 12);
VRD7_SIZE_IS(brc_dp_rec, 24);

} // namespace vrd7
