// Values and data blocks that do not fit into one frame. Their length travels under their own ParID, and the bytes
// follow in segments of `cyc_data_size` or `acyc_data_size`, the last one under a ParID of its own.
// The reader and the writer only make the requests, so they serve either channel, stepped or blocking:
//
//     for (segment_writer writer{data, acyc_data_size}; !writer.done(); writer.advance())
//         if (!acyc_requ_wait_resp(port, writer.request()))
//             return false;
#pragma once

#include "nc_manager/channels/request.h"

#include <optional>

namespace vrd7::man {

// One segment to write. It always travels with its full size; what `data` lacks is 0.
par_request par_segment(Bytes data, u16 segment_size, bool last);

class segment_writer {
public:
    segment_writer() = default;
    segment_writer(Bytes data, u16 segment_size) : rest_{data}, segment_size_{segment_size} {}

    bool done() const { return rest_.empty(); }
    std::size_t remaining() const { return rest_.size(); }
    par_request request() const;
    void advance(); // the drive has taken the segment

private:
    Bytes rest_;
    u16 segment_size_ = 0;
};

class segment_reader {
public:
    segment_reader() = default;
    // `length` is what the drive has announced; bytes that `destination` has no room for are read but not stored.
    segment_reader(u32 length, u16 segment_size, MutableBytes destination = {})
        : room_{destination}, remaining_{length}, segment_size_{segment_size}
    {
    }

    bool done() const { return remaining_ == 0; }
    u32 remaining() const { return remaining_; }
    par_request request() const;
    Bytes take(Bytes answer); // stores the segment, and returns the part of it that belongs to the block

private:
    MutableBytes room_;
    u32 remaining_ = 0;
    u16 segment_size_ = 0;
};

// Whole blocks over the acyclic channel, for the idle task only. Every error ends them, a warning too.
bool acyc_write_block(const drive_port& port, ParId par_id, Bytes data, u8 resends = usual_resends);
bool acyc_read_segments(const drive_port& port, u32 length, MutableBytes destination, u8 resends = usual_resends);

// Opens a block for reading and gives its length. A read that an earlier user left open is aborted first.
std::optional<u32> acyc_open_block(const drive_port& port, ParId par_id, u8 resends = usual_resends);
// The same for writing.
bool acyc_open_block_write(const drive_port& port, ParId par_id, u32 length, u8 resends = usual_resends);

} // namespace vrd7::man
