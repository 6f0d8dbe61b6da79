// Values that a drive sends to other drives in every cycle, and those that it takes from their frames or from the
// controller's. A value travels as 32 bits and a fraction. The drives send a fraction of 0; from a data point of the
// controller's frame the drive takes both, as whole increments and the part of one. Nothing is interpolated.
#include "host/drive/channel.h"

#include <algorithm>
#include <utility>

namespace vrd7::host {

namespace {

constexpr std::array<ParId, sendChannels> sendSources{ParId::sendSource1, ParId::sendSource2, ParId::sendSource3};

struct ReceiveChannel {
    ParId station;
    ParId value;
};

constexpr ReceiveChannel receiveChannels[]{
    {ParId::receiveStation1, ParId::receivedValue1}, {ParId::receiveStation2, ParId::receivedValue2},
    {ParId::receiveStation3, ParId::receivedValue3}, {ParId::receiveStation4, ParId::receivedValue4},
    {ParId::receiveStation5, ParId::receivedValue5},
};

// The controller's own node, whose frame every station reads.
constexpr u8 controllerNode = 240;

struct Sender {
    u8 node;
    u8 channel;
    ParId source; // one of the sender's `sendSources`, or the ParID that holds a bit offset
};

class NetworkCoupling final : public Unit {
public:
    explicit NetworkCoupling(Channel& channel) : channel_{channel}, parameters_{channel.parameters}
    {
        for (const ParId source : sendSources)
            parameters_.onWrite(source, [this](const Value& id) { return startSending(id.as<ParId>()); });
        for (const ReceiveChannel& receiver : receiveChannels) {
            parameters_.onWrite(receiver.station, [this, &receiver](const Value& station) {
                return listen(receiver.value, station.as<Sender>());
            });
        }
    }

private:
    Refusal startSending(ParId id)
    {
        const ParForm form = formOf(id);
        if (id != ParId::none && (!form.known || form.isSegmented()))
            return refusal(driveError::invalidValue, toNumber(id));
        if (!std::exchange(sending_, true))
            channel_.onInputs([this](const ChannelFrames& frames) { send(frames); });
        return accepted;
    }

    void send(const ChannelFrames& frames) const
    {
        for (std::size_t index = 0; index < sendChannels; ++index) {
            if (const auto id = parameters_.get<ParId>(sendSources[index]); id != ParId::none)
                ByteWriter{frames.driveToDrive[index]}.write(parameters_.get<u32>(id)).write(f32{0});
        }
    }

    // A drive knows its own mapping, and takes the basic layout for that of any other.
    std::optional<std::size_t> byteOffsetOf(const Sender& station) const
    {
        if (station.source == ParId::dataPointBitOffset)
            return parameters_.get<u16>(station.source) / 8;

        const DriveOptions& own = channel_.device.options;
        const bool mapped = station.node == own.node && own.mapping && !own.mapping->empty();
        const FrameLayout layout = mapped ? *own.mapping : basicLayout(maxDriveChannels);
        const auto source = std::find(sendSources.begin(), sendSources.end(), station.source);
        if (station.channel >= layout.size() || source == sendSources.end())
            return std::nullopt;
        return layout[station.channel].driveToDrive[static_cast<std::size_t>(source - sendSources.begin())].offset;
    }

    Refusal listen(ParId value, const Sender& station)
    {
        const std::optional<std::size_t> offset = byteOffsetOf(station);
        if (!offset)
            return refusal(driveError::invalidValue, toNumber(station.source));
        parameters_.onRead(value, [this, node = station.node, at = *offset] {
            ByteReader frame{channel_.device.frameSentBy(node)};
            frame.seek(at);
            return Value::of(frame.read<u32>());
        });
        // A data point of the controller's frame carries the part of an increment behind the whole ones.
        if (station.node != controllerNode || station.source != ParId::dataPointBitOffset) {
            parameters_.onNumber(value, nullptr);
            return accepted;
        }
        parameters_.onNumber(value, [this, at = *offset] {
            ByteReader frame{channel_.device.frameSentBy(controllerNode)};
            frame.seek(at);
            const auto whole = frame.read<i32>();
            return whole + f64{frame.read<f32>()};
        });
        return accepted;
    }

    Channel& channel_;
    Parameters& parameters_;
    bool sending_ = false;
};

} // namespace

void addNetworkCoupling(Channel& channel)
{
    channel.add<NetworkCoupling>(channel);
}

} // namespace vrd7::host
