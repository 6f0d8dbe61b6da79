// The error record, and the message record through which a user record shows its errors.
#pragma once

#include "shared/addr32.h"
#include "shared/errors.h"
#include "shared/par_ids.h"

namespace vrd7 {

struct err_rec {
    ParId par_id; // the drive parameter concerned, if any
    Error number;
    u32 info; // the error's row in errors.def says what this means
};
VRD7_SIZE_IS(err_rec, 8);

// The unacknowledged records of an NC object, the oldest of them, and the request to turn a record into text.
struct msg_text_req {
    u8 error_count;
    u8 warning_count;
    u8 library_count;
    u8 reserved0;
    err_rec shown;
    u16 lines;  // result: lines of text
    u16 status; // result: 0, or why there is no text
    u16 format;
    u16 columns;
    char text_module[12]; // empty for the built-in texts
    u16 buffer_length;
    u16 reserved1;
    Addr32<char> buffer;
    Addr32<err_rec> record; // the record to explain; null for the one shown
};
VRD7_FIELD_AT(msg_text_req, lines, 12);
VRD7_FIELD_AT(msg_text_req, buffer_length, 32);
VRD7_SIZE_IS(msg_text_req, 44);

} // namespace vrd7
