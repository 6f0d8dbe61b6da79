// The binary image of a multi-axis trace: an mtrc_bin_hdr, a name for each drive, and each drive's block as it came.
#pragma once

#include "shared/multi_ax_trace.h"
#include "shared/net_trace_format.h"

namespace vrd7::man {

struct trace_block_name {
    char text[48];
};

constexpr u16 trace_header_length(std::size_t block_count)
{
    return static_cast<u16>(sizeof(mtrc_bin_hdr) + block_count * sizeof(trace_block_name));
}

struct trace_column {
    ParId par_id; // ParId::none ends the list
    ParType type;
    u8 reserved;
};

// The samples follow, row after row. A value takes four bytes, unless it is a 64-bit float.
struct trace_block_head {
    u32 rows;
    f32 period; // seconds
    u32 reserved;
    u32 first_sample_us; // on the clock that all drives share
    u32 bytes_before_trigger;
    trace_column columns[traceChannelCount];
};
VRD7_SIZE_IS(trace_block_head, 60);

// Only traces know this type.
inline constexpr ParType trace_float64{17};

} // namespace vrd7::man
