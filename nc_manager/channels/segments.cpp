/*
 * Cuts long values into frame-sized segments and moves whole blocks over the acyclic channel. A
 * block is opened first, which sends or fetches its length, and then segments follow until the
 * writer or reader is done. Both classes move on only in advance() or take(), so a request can be
 * asked for repeatedly until its exchange has succeeded.
 */
#include "nc_manager/channels/segments.h"

#include "nc_manager/channels/acyclic.h"

namespace vrd7::man {
namespace {

constexpr std::size_t most_bytes_dropped = 0x10000;

template <typename Byte>
std::span<Byte> at_most(std::span<Byte> bytes, std::size_t length)
{
    return bytes.size() > length ? bytes.first(length) : bytes;
}

// Tries once, and only for `already_open` aborts the old block and tries a second time. Any other
// error goes back to the caller as it is.
bool open_block(const drive_port& port, const par_request& open, MutableBytes answer, Error already_open, ParId abort)
{
    const err_rec earlier_warning = port.err;
    if (acyc_requ_wait_resp(port, open, answer))
        return true;
    if (port.err.number != already_open)
        return false;
    // The refusal has been dealt with, so the record returns to what it held before and does not
    // report it.
    port.err = earlier_warning;
    return acyc_requ_wait_resp(port, par_write(abort).with_resends(open.resends)) &&
           acyc_requ_wait_resp(port, open, answer);
}

} // namespace

par_request par_segment(Bytes data, u16 segment_size, bool last)
{
    return {.par_id = last ? ParId::writeLastSegment : ParId::writeSegment,
            .access = par_access::write,
            .length = static_cast<u8>(segment_size),
            .segment = at_most(data, segment_size)};
}

par_request segment_writer::request() const
{
    // Exactly one full segment left is already the last. In acyclic segments, 300 bytes go as 252
    // and then 48 under the last ParID.
    return par_segment(rest_, segment_size_, rest_.size() <= segment_size_);
}

void segment_writer::advance()
{
    rest_ = rest_.subspan(at_most(rest_, segment_size_).size());
}

par_request segment_reader::request() const
{
    return par_read(remaining_ <= segment_size_ ? ParId::readLastSegment : ParId::readSegment);
}

Bytes segment_reader::take(Bytes answer)
{
    const u32 length = remaining_ < segment_size_ ? remaining_ : segment_size_;
    const Bytes segment = at_most(answer, length);
    // Room and remainder shrink separately. With 300 bytes announced and room for 260, the first
    // segment stores 252 and the second 8 of its 48, yet the remainder still reaches 0.
    room_ = room_.subspan(copyBytes(room_, segment));
    remaining_ -= length;
    return segment;
}

bool acyc_write_block(const drive_port& port, ParId par_id, Bytes data, u8 resends)
{
    if (!acyc_open_block_write(port, par_id, static_cast<u32>(data.size()), resends))
        return false;
    // An empty block is opened with length 0 and sends no segment.
    for (segment_writer writer{data, acyc_data_size}; !writer.done(); writer.advance())
        if (!acyc_requ_wait_resp(port, writer.request().with_resends(resends)))
            return false;
    return true;
}

bool acyc_read_segments(const drive_port& port, u32 length, MutableBytes destination, u8 resends)
{
    // Reading and dropping whatever a faulty drive announces would hold the idle task, and all other drives, for days.
    if (length > destination.size() + most_bytes_dropped) {
        // No segment has been requested yet. For a destination of 100 bytes, a length of 65636 is
        // still read and 65637 is refused.
        port.err = {ParId::readSegment, Error::transferBufferTooSmall};
        return false;
    }
    u8 answer[acyc_data_size]{};
    for (segment_reader reader{length, acyc_data_size, destination}; !reader.done(); reader.take(answer))
        if (!acyc_requ_wait_resp(port, reader.request().with_resends(resends), answer))
            return false;
    return true;
}

std::optional<u32> acyc_open_block(const drive_port& port, ParId par_id, u8 resends)
{
    u32 length = 0;
    const bool opened = open_block(port, par_read(par_id).with_resends(resends), mutableBytesOf(length),
                                   Error::blockReadAlreadyOpen, ParId::abortBlockRead);
    // An empty optional means failure; a block of length 0 is a valid result.
    return opened ? std::optional{length} : std::nullopt;
}

bool acyc_open_block_write(const drive_port& port, ParId par_id, u32 length, u8 resends)
{
    return open_block(port, par_write(par_id, length).with_resends(resends), {}, Error::blockWriteAlreadyOpen,
                      ParId::abortBlockWrite);
}

} // namespace vrd7::man
