// The frames of the two parameter channels as they travel between the manager and a drive (little-endian).
#pragma once

#include "shared/par_ids.h"

namespace vrd7::man {

// The data bytes of one frame, which is also the size of a segment of a longer value.
inline constexpr u16 cyc_data_size = 6;
inline constexpr u16 acyc_data_size = 252;

// Bit 0 of a frame's code.
enum class par_access : u8 { read = 0, write = 1 };

// A request stands in every network cycle until the next one replaces it; the drive acts when the counter changes,
// and answers by echoing code and counter. On both channels, a response with `ParId::errorResponse` has the data
// {u16 error number, u32 information}.
struct cyc_frame {
    ParId par_id{};
    u8 data[cyc_data_size]{};
    u16 reserved = 0;
    u8 code = 0; // the access; bits 6 and 7 carry the commands of the multi-axis trace
    u8 counter = 0;
};
VRD7_FIELD_AT(cyc_frame, code, 10);
VRD7_SIZE_IS(cyc_frame, 12);

// Only as much of the data travels as the request or response has.
struct acyc_frame {
    u8 counter = 0;
    u8 code = 0; // the access in the low four bits, the drive channel in the high four
    ParId par_id{};
    u8 data[acyc_data_size]{};
};
inline constexpr u16 acyc_header_size = 4;
VRD7_FIELD_AT(acyc_frame, data, acyc_header_size);
VRD7_SIZE_IS(acyc_frame, 256);

// All that the controller sends to one drive channel in a network cycle.
struct cyc_output_areas {
    cyc_frame request;
    u8 user[20]{};
};
VRD7_SIZE_IS(cyc_output_areas, 32);

inline constexpr u8 send_channels = 3;  // values that a drive channel can offer to other drives
inline constexpr u8 send_data_size = 8; // of each

using send_data = u8[send_channels][send_data_size];

// All that one drive channel sends in a network cycle.
struct cyc_input_areas {
    cyc_frame response;
    u32 status = 0;   // the drive status word, also called the second response
    u8 monitor[16]{}; // the status input: {i32 position, f32 speed} of the real axis, then of the virtual axis
    u8 user[20]{};
    send_data drive_to_drive{};
};
VRD7_FIELD_AT(cyc_input_areas, monitor, 16);
VRD7_FIELD_AT(cyc_input_areas, user, 32);
VRD7_FIELD_AT(cyc_input_areas, drive_to_drive, 52);
VRD7_SIZE_IS(cyc_input_areas, 76);

} // namespace vrd7::man
