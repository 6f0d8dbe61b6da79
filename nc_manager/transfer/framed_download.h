// Cam data and parameter sequences go to the drive framed: the first request carries the index and the length of the
// data, and as much of it as fits; the rest follows in segments.
#pragma once

#include "nc_manager/transfer/state.h"

namespace vrd7::man {

// What the first request begins with.
struct framed_header {
    framed_header(u16 index, u32 length) { ByteWriter{bytes}.write(index).write(length); }

    u8 bytes[12]{};
};

// Downloads what the job's `user_record()` describes, and leaves the outcome in the job. For the idle task.
void download_framed(transfer_job& job);

} // namespace vrd7::man
