// Turns the image of a trace into a "CHART-DATA-ASCII" text: a header line and a pair of columns (time, value) for each
// traced parameter. Each drive has its own time base, with 0 at the trigger. The conversion is pure, and trusts nothing
// that a drive has put into its block.
#pragma once

#include "nc_manager/dictionary/date_time.h"
#include "nc_manager/trace/image.h"
#include "shared/bytes.h"

#include <string_view>

namespace vrd7::man {

struct trace_image {
    Bytes bytes;
    std::span<const u32> block_lengths; // at most `tracePointCount`; the image does not hold them
    std::size_t reference_block = 0;    // its trigger is time 0
};

// Takes the text in small pieces.
class text_receiver {
public:
    virtual bool take(std::string_view piece) = 0;

protected:
    ~text_receiver() = default;
};

// False as soon as the receiver has refused a piece.
bool write_chart_text(const trace_image& image, TraceFormat format, const calendar_time& now, text_receiver& receiver);

} // namespace vrd7::man
