// The records with which a caller hands data to the NC manager. They stay the caller's, who keeps them until the
// manager has set a done or an error byte.
#pragma once

#include "shared/err_rec.h"

namespace vrd7 {

// Downloads cam data or a parameter sequence, or initialises a sequence that the drive has.
struct datbl_user {
    static constexpr u16 noIndex = 0x1;

    u32 sent_length;
    u8 initialised; // the drive has worked the sequence off
    u8 done;        // with the download
    u8 error;
    u8 reserved0;
    u32 ident;
    u32 length;
    Addr32<const void> data; // null when a module is named
    char name[12];           // of a cam data module
    u16 index;               // of the profile or sequence in the drive
    u16 flags;
    u16 element_format; // of a sequence: a ParListFormat from 0 to 3
    u16 reserved1;

    void clearResults()
    {
        sent_length = 0;
        initialised = 0;
        done = 0;
        error = 0;
        ident = 0;
    }
};
VRD7_FIELD_AT(datbl_user, index, 32);
VRD7_SIZE_IS(datbl_user, 40);

// Makes a data module from a buffer.
struct ParStructReq {
    u32 ident; // of the installed module
    u8 done;
    u8 error;
    u16 reserved0;
    err_rec error_record;
    char name[32];
    u16 module_type;
    u16 reserved1;
    u16 hardware; // the hardware id in the high byte; 0 for our own
    u16 version;
    u32 length;
    Addr32<const void> data;

    void clearResults()
    {
        ident = 0;
        done = 0;
        error = 0;
        error_record = {};
    }
};
VRD7_FIELD_AT(ParStructReq, module_type, 48);
VRD7_SIZE_IS(ParStructReq, 64);

// Asks what the manager knows of a ParID. Type and length are 0xFFFF when it knows nothing.
struct ParIdInfoRequest {
    ParId par_id;
    u16 reserved;
    u16 type;
    u16 length;
};
VRD7_SIZE_IS(ParIdInfoRequest, 8);

} // namespace vrd7
