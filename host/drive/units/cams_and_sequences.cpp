// The cams and the parameter sequences that a channel keeps for both of its axes, and working a sequence off.
#include "host/drive/channel.h"

#include <utility>

namespace vrd7::host {

namespace {

constexpr u16 camCount = 20;
constexpr u16 sequenceCount = 10;

Refusal checkIndex(u16 index, u16 count)
{
    return index >= 1 && index <= count ? accepted : refusal(driveError::invalidValue, index);
}

// The first request of a framed write names the index and the length, and brings the first data along.
void serveFramedWrites(Channel& channel, ParId frame, ParId block, u16 count)
{
    channel.onRequest(frame, [&channel, block, count](const Request& request) -> Answer {
        constexpr std::size_t unusedHeaderBytes = 6;
        ByteReader reader{request.data};
        const auto index = reader.read<u16>();
        const auto length = reader.read<u32>();
        reader.skip(unusedHeaderBytes);
        if (!request.isWrite || !reader.ok())
            return refusal(driveError::invalidValue);
        if (const Refusal refused = checkIndex(index, count))
            return refused;
        return channel.blocks.beginWrite(block, index, length, reader.rest());
    });
}

struct SequenceEntry {
    ParId parId;
    u8 value[4];
};

// An entry without a ParID extends the value of the one before.
std::vector<Request> requestsOf(const Buffer& sequence, u8 channel)
{
    std::vector<Request> requests;
    for (ByteReader reader{sequence}; reader.remaining() >= sizeof(SequenceEntry);) {
        const auto entry = reader.read<SequenceEntry>();
        if (entry.parId != ParId::none || requests.empty())
            requests.push_back({.channel = channel, .parId = entry.parId, .isWrite = true});
        Buffer& data = requests.back().data;
        data.insert(data.end(), std::begin(entry.value), std::end(entry.value));
    }
    for (Request& request : requests)
        request.data = writtenData(request.parId, Value{request.data}.bytes());
    return requests;
}

class SequenceRunner final : public Unit {
public:
    explicit SequenceRunner(DriveAxis& axis) : axis_{axis}
    {
        axis.channel().parameters.onWrite(axis.pick(ParId::sequenceInit, ParId::sequenceInitVirtual),
                                          [this](const Value& index) { return start(index.as<u16>()); });
    }

private:
    StatusBit doneBit() const { return axis_.isVirtual() ? StatusBit::sequenceDoneVirtual : StatusBit::sequenceDone; }

    Refusal start(u16 index)
    {
        Channel& channel = axis_.channel();
        const Buffer* sequence = channel.blocks.stored(ParId::sequenceData, index);
        if (sequence == nullptr)
            return refusal(driveError::invalidValue, index);
        channel.status.clear(doneBit());
        due_ = requestsOf(*sequence, channel.number);
        if (!std::exchange(hooked_, true))
            channel.onTime([this](f64 /*seconds*/) { workOff(); });
        return accepted;
    }

    void workOff()
    {
        const std::optional<std::vector<Request>> requests = std::exchange(due_, std::nullopt);
        if (!requests)
            return;
        for (const Request& request : *requests) {
            if (axis_.channel().serve(request).refusal) {
                axis_.queueMessage(Error::sequenceWriteFailed, toNumber(request.parId));
                return;
            }
        }
        axis_.channel().status.set(doneBit());
    }

    DriveAxis& axis_;
    std::optional<std::vector<Request>> due_;
    bool hooked_ = false;
};

} // namespace

void addCamsAndSequences(Channel& channel)
{
    serveFramedWrites(channel, ParId::camIndexAndData, ParId::camData, camCount);
    channel.blocks.onWrite(ParId::camData, [](u16 index, const Buffer&) { return checkIndex(index, camCount); });
    serveFramedWrites(channel, ParId::sequenceIndexAndData, ParId::sequenceData, sequenceCount);
    for (DriveAxis* axis : channel.axes())
        channel.add<SequenceRunner>(*axis);
}

} // namespace vrd7::host
