/*
 * Carries blocks in and out in segments, with at most one read and one write open, each on its own
 * buffer. An opened read takes its bytes from a reader, from storage or from a fresh buffer, and
 * each segment request moves its position on. A write collects segments up to its announced
 * length, is shown to its writer and then goes into `stored_`. Segment requests need an open
 * transfer, else they are refused with noBlockOpen.
 */
#include "host/drive/blocks.h"

#include <algorithm>

namespace vrd7::host {

Blocks::Blocks(Parameters& parameters) : parameters_{parameters}
{
    // The hooks hold `this`, so the object has to stay where it is for as long as the parameters
    // can call them. An abort with nothing open is accepted.
    parameters.onWrite(ParId::abortBlockRead, [this](const Value&) {
        read_.reset();
        return accepted;
    });
    parameters.onWrite(ParId::abortBlockWrite, [this](const Value&) {
        write_.reset();
        return accepted;
    });
    parameters.onWrite(ParId::blockReadOffset, [this](const Value& offset) {
        if (!read_)
            return refusal(driveError::noBlockOpen);
        // An offset past the end stops there: 500 in a block of 120 bytes gives position 120 and 0
        // bytes left. This keeps the subspan in readSegment() within the data.
        read_->position = std::min<std::size_t>(offset.as<u32>(), read_->data.size());
        return accepted;
    });
    parameters.onRead(ParId::blockBytesLeft, [this] { return Value::of(bytesLeft()); });
    indexBy(ParId::camData, ParId::camDataIndex);
}

const Buffer* Blocks::stored(ParId id, u16 index) const
{
    const auto found = stored_.find({id, index});
    return found != stored_.end() ? &found->second : nullptr;
}

void Blocks::pin(ParId id, u16 index, Buffer data)
{
    // content() asks readers first, so the pinned data would stay hidden behind one.
    readers_.erase({id, index});
    stored_[{id, index}] = std::move(data);
}

u16 Blocks::presentIndex(ParId id) const
{
    const auto found = indexParIds_.find(id);
    return found != indexParIds_.end() ? parameters_.get<u16>(found->second) : 0;
}

std::optional<Buffer> Blocks::content(ParId id) const
{
    // A reader has the last word: if it returns nothing, storage is not tried.
    if (const auto reader = readers_.find({id, presentIndex(id)}); reader != readers_.end())
        return reader->second();
    if (const Buffer* data = stored(id, presentIndex(id)))
        return *data;
    const ParForm form = formOf(id);
    return form.isDataBlock() ? std::nullopt : std::optional{Buffer(form.length)};
}

u32 Blocks::bytesLeft() const
{
    return read_ ? static_cast<u32>(read_->data.size() - read_->position) : 0;
}

Answer Blocks::open(const Request& request)
{
    // The data of a request that opens a write is the length of the block, not its first bytes.
    return request.isWrite ? Answer{openWrite(request.parId, load<u32>(request.data))} : openRead(request.parId);
}

Answer Blocks::openRead(ParId id)
{
    if (read_)
        return refusal(Error::blockReadAlreadyOpen);
    std::optional<Buffer> data = content(id);
    if (!data)
        return refusal(Error::dataBlockNotAvailable);
    // The read owns its bytes, so a write to the same block that completes meanwhile does not
    // alter them.
    read_ = OpenRead{std::move(*data)};
    return Value::of(bytesLeft());
}

Refusal Blocks::continueReadWith(Buffer data)
{
    if (!read_)
        return refusal(driveError::noBlockOpen);
    read_ = OpenRead{std::move(data)};
    return accepted;
}

Answer Blocks::readSegment(const Request& request)
{
    if (!read_)
        return refusal(driveError::noBlockOpen);
    Buffer segment(request.segmentBytes());
    // With 10 bytes and segments of 4, the position goes 4, 8, 10. The third segment keeps its
    // full size, though only 2 of its bytes come from the block.
    read_->position += copyBytes(segment, Bytes{read_->data}.subspan(read_->position));
    // The ParID closes the read, not the end of the data, so a reader may leave early.
    if (request.parId == ParId::readLastSegment)
        read_.reset();
    return segment;
}

Refusal Blocks::openWrite(ParId id, u32 length)
{
    if (write_)
        return refusal(Error::blockWriteAlreadyOpen);
    // The index is fixed now; changing the index parameter between segments does not redirect the
    // write.
    write_ = OpenWrite{id, presentIndex(id), length};
    return accepted;
}

Refusal Blocks::beginWrite(ParId id, u16 index, u32 length, Bytes first)
{
    write_ = OpenWrite{id, index, length};
    append(first);
    // A block that fits into the first bytes, also one of length 0, is finished here, and the
    // caller gets the writer's refusal directly.
    return length <= first.size() ? finishWrite() : accepted;
}

void Blocks::append(Bytes data)
{
    // Bytes beyond the announced length are dropped: with 8 of 10 present, a segment of 4 adds 2.
    // So the data never outgrows the length, and the subtraction cannot wrap.
    const Bytes taken = data.first(std::min(data.size(), write_->length - write_->data.size()));
    write_->data.insert(write_->data.end(), taken.begin(), taken.end());
}

Answer Blocks::writeSegment(const Request& request)
{
    if (!write_)
        return refusal(driveError::noBlockOpen);
    append(request.data);
    return request.parId == ParId::writeLastSegment ? finishWrite() : accepted;
}

Refusal Blocks::finishWrite()
{
    OpenWrite finished = std::move(*write_);
    // The write is closed before anything is checked, so after a refusal it has to be opened anew.
    write_.reset();
    if (finished.data.size() < finished.length)
        return refusal(driveError::blockIncomplete, static_cast<u32>(finished.data.size()));
    if (const auto writer = writers_.find(finished.id); writer != writers_.end()) {
        // Returning here leaves the block stored before as it was.
        if (const Refusal refused = writer->second(finished.index, finished.data))
            return refused;
    }
    stored_[{finished.id, finished.index}] = std::move(finished.data);
    return accepted;
}

} // namespace vrd7::host
