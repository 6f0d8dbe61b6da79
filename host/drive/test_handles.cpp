// The members of Drive by which tests look at it and interfere with it.
#include "host/drive/drive.h"

#include <algorithm>
#include <sstream>

namespace vrd7::host {

namespace {

template <typename Predicate>
std::vector<Write> writesIn(const std::vector<LoggedRequest>& log, Predicate wanted)
{
    std::vector<Write> writes;
    for (const Request& request : log) {
        if (request.isWrite && wanted(request))
            writes.push_back({request.parId, request.data});
    }
    return writes;
}

} // namespace

Channel& Drive::channel(u8 number)
{
    if (number >= channelCount_)
        throw std::out_of_range{"the drive has no channel " + std::to_string(number)};
    return *channels_[number];
}

Node& Drive::node()
{
    if (node_ == nullptr)
        throw std::logic_error{"the drive is not on a bus"};
    return *node_;
}

std::string Drive::logText(std::size_t lines) const
{
    std::ostringstream text;
    for (const LoggedRequest& request : std::span{log_}.last(std::min(lines, log_.size())))
        text << request << '\n';
    return text.str();
}

void Drive::clearLog()
{
    firstLogged_ += log_.size();
    log_.clear();
}

std::vector<Write> Drive::writes() const
{
    return writesIn(log_, [](const Request&) { return true; });
}

std::vector<Write> Drive::writesOnChannel(u8 number) const
{
    return writesIn(log_, [number](const Request& request) { return request.channel == number; });
}

std::vector<Write> Drive::writesOf(ParId id) const
{
    return writesIn(log_, [id](const Request& request) { return request.parId == id; });
}

std::vector<ParId> Drive::reads() const
{
    std::vector<ParId> ids;
    for (const Request& request : log_) {
        if (!request.isWrite)
            ids.push_back(request.parId);
    }
    return ids;
}

void Drive::setValue(ParId id, const Value& value, u8 channelNumber)
{
    channel(channelNumber).parameters.pin(id, value);
}

void Drive::setValue(ParId id, f64 number, u8 channelNumber)
{
    setValue(id, Value::fromNumber(id, number), channelNumber);
}

Buffer Drive::block(ParId id, u16 index, u8 channelNumber)
{
    const Buffer* stored = channel(channelNumber).blocks.stored(id, index);
    return stored != nullptr ? *stored : Buffer{};
}

void Drive::setBlock(ParId id, Buffer data, u16 index, u8 channelNumber)
{
    channel(channelNumber).blocks.pin(id, index, std::move(data));
}

Refusal Drive::command(const Write& write, u8 channelNumber)
{
    return serve({Road::acyclic, channelNumber, write.parId, true, write.data}).refusal;
}

void Drive::setInput(StatusBit input, bool level, u8 channelNumber)
{
    channel(channelNumber).hardware.inputs.set(input, level);
}

void Drive::overrideStatus(StatusBit bit, std::optional<bool> level, u8 channelNumber)
{
    ChannelHardware& hardware = channel(channelNumber).hardware;
    hardware.heldSet.set(bit, level == true);
    hardware.heldClear.set(bit, level == false);
}

void Drive::refuse(const Requests& which, Error number, u32 info)
{
    script_.add(which, {.refusal = refusal(number, info)});
}

void Drive::delay(const Requests& which, Duration time)
{
    script_.add(which, {.delay = time});
}

void Drive::ignore(const Requests& which)
{
    script_.add(which, {.carriedOut = false});
}

void Drive::misreport(const Requests& which, const Value& value)
{
    script_.add(which, {.falseValue = value});
}

void Drive::dropAnswer(const Requests& which)
{
    script_.add(which, {.answered = false});
}

} // namespace vrd7::host
