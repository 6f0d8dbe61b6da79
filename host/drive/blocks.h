// Data blocks and long values of one drive channel, and their transfer in segments: one read and one write at a time.
#pragma once

#include "host/drive/parameters.h"

#include <map>

namespace vrd7::host {

class Blocks {
public:
    // Nothing: the block is not available.
    using Reader = std::function<std::optional<Buffer>()>;
    using Writer = std::function<Refusal(u16 index, const Buffer&)>;

    explicit Blocks(Parameters& parameters);

    // Reads get the block from here, not from storage.
    void onRead(ParId id, Reader reader) { onRead(id, 0, std::move(reader)); }
    void onRead(ParId id, u16 index, Reader reader) { readers_[{id, index}] = std::move(reader); }
    // Sees a completed write before it is stored. A refusal answers its last segment.
    void onWrite(ParId id, Writer writer) { writers_[id] = std::move(writer); }
    // Transfers of `id` concern the block whose index stands in `index` when they begin; others have index 0.
    void indexBy(ParId id, ParId index) { indexParIds_[id] = index; }

    // Null when there is none.
    const Buffer* stored(ParId id, u16 index = 0) const;
    // Also cuts the block off from its reader.
    void pin(ParId id, u16 index, Buffer data);

    // The request that opens a transfer.
    Answer open(const Request& request);
    // Opens a write whose first bytes come along, and drops an unfinished one.
    Refusal beginWrite(ParId id, u16 index, u32 length, Bytes first);
    // The open read goes on at the start of other bytes, such as a part of its block.
    Refusal continueReadWith(Buffer data);
    Answer readSegment(const Request& request);
    Answer writeSegment(const Request& request);

private:
    struct OpenRead {
        Buffer data;
        std::size_t position = 0;
    };
    struct OpenWrite {
        ParId id;
        u16 index;
        u32 length;
        Buffer data;
    };

    u16 presentIndex(ParId id) const;
    std::optional<Buffer> content(ParId id) const;
    Answer openRead(ParId id);
    Refusal openWrite(ParId id, u32 length);
    void append(Bytes data);
    Refusal finishWrite();
    u32 bytesLeft() const;

    Parameters& parameters_;
    std::map<std::pair<ParId, u16>, Reader> readers_;
    std::map<ParId, Writer> writers_;
    std::map<ParId, ParId> indexParIds_;
    std::map<std::pair<ParId, u16>, Buffer> stored_;
    std::optional<OpenRead> read_;
    std::optional<OpenWrite> write_;
};

} // namespace vrd7::host
