#include "host/drive/protocols.h"

#include <algorithm>
#include <utility>

namespace vrd7::host {

namespace {

// Requests and responses have the same form.
struct CyclicFrame {
    ParId parId;
    std::array<u8, Value::capacity> data;
    u16 reserved;
    u8 code;
    u8 counter;
};
VRD7_SIZE_IS(CyclicFrame, CyclicProtocol::frameBytes);

struct AcyclicHeader {
    u8 sequence;
    u8 code; // the drive channel is its high nibble
    ParId parId;
};
VRD7_SIZE_IS(AcyclicHeader, 4);

constexpr u8 writeCode = 1;
constexpr int channelShift = 4;

Request requestOf(Road road, u8 channel, ParId id, u8 code, Bytes data)
{
    const bool isWrite = (code & writeCode) != 0;
    return {road, channel, id, isWrite, isWrite ? writtenData(id, data) : Buffer{}};
}

// What both channels put into a response.
struct ResponseFields {
    ParId parId;
    Buffer data;
};

ResponseFields responseTo(ParId id, const Answer& answer)
{
    if (answer.refusal)
        return {ParId::errorResponse, Answer{Value::of(answer.refusal->number, answer.refusal->info)}.data};
    Buffer data = answer.data;
    data.resize(std::max(data.size(), Value::capacity));
    return {id, std::move(data)};
}

} // namespace

void CyclicProtocol::step(RequestServer& server, const Cycle& cycle)
{
    if (std::exchange(answerLost_, false)) {
        standing_ = {};
        unsent_ = true;
    }
    if (cycle.request.size() >= sizeof(CyclicFrame) && cycle.request[offsetof(CyclicFrame, counter)] != lastCounter_)
        take(server, cycle);
    // One answer a cycle, or the controller would miss some.
    if (!waiting_.empty() && waiting_.front().due <= cycle.now)
        answerOldest(server);
    // A drive that is cut off changes nothing in the controller's image; its answer arrives with the next frame.
    if (unsent_ && cycle.response.size() >= frameBytes) {
        copyBytes(cycle.response, standing_);
        unsent_ = false;
    }
}

void CyclicProtocol::take(RequestServer& server, const Cycle& cycle)
{
    const auto frame = load<CyclicFrame>(cycle.request);
    lastCounter_ = frame.counter;
    AdmittedRequest admitted =
        server.admit(requestOf(Road::cyclic, cycle.channel, frame.parId, frame.code, frame.data));
    const Duration due = cycle.now + cycle.answerDelay + admitted.treatment.delay;
    waiting_.push_back({std::move(admitted), frame.code, frame.counter, due});
}

void CyclicProtocol::answerOldest(RequestServer& server)
{
    const Waiting oldest = std::move(waiting_.front());
    waiting_.pop_front();
    const std::optional<Answer> answer = server.carryOut(oldest.admitted);
    if (!answer || !oldest.admitted.treatment.answered)
        return;
    const ResponseFields fields = responseTo(oldest.admitted.request.parId, *answer);
    CyclicFrame frame{.parId = fields.parId, .code = oldest.code, .counter = oldest.counter};
    copyBytes(frame.data, fields.data);
    store(standing_, frame);
    unsent_ = true;
}

void CyclicProtocol::restart()
{
    waiting_.clear();
    answerLost_ = true;
}

std::optional<AcyclicAnswer> AcyclicProtocol::receive(RequestServer& server, Bytes frame, bool broadcast)
{
    if (frame.size() < sizeof(AcyclicHeader))
        return std::nullopt;
    if (!broadcast && std::equal(frame.begin(), frame.end(), previous_.begin(), previous_.end()))
        return AcyclicAnswer{previousAnswer_};

    const auto header = load<AcyclicHeader>(frame);
    const AdmittedRequest admitted =
        server.admit(requestOf(broadcast ? Road::broadcast : Road::acyclic, header.code >> channelShift, header.parId,
                               header.code, frame.subspan(sizeof header)));
    // Remembered first, since a reset must be able to forget it.
    if (!broadcast && admitted.treatment.carriedOut)
        previous_.assign(frame.begin(), frame.end());
    const std::optional<Answer> answer = server.carryOut(admitted);
    if (!answer || broadcast)
        return std::nullopt;

    const ResponseFields fields = responseTo(header.parId, *answer);
    previousAnswer_.resize(sizeof header + fields.data.size());
    ByteWriter{previousAnswer_}.write(AcyclicHeader{header.sequence, header.code, fields.parId}).append(fields.data);
    if (!admitted.treatment.answered)
        return std::nullopt;
    return AcyclicAnswer{previousAnswer_, admitted.treatment.delay};
}

} // namespace vrd7::host
