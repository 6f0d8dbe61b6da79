// The monitor data of the real axis: two 4-byte values in each cycle, by default its set position and set speed. The
// controller may point either at any other parameter of 4 bytes: it names the value by its index, then its ParID.
#include "host/drive/channel.h"

#include <array>

namespace vrd7::host {

namespace {

class MonitorData final : public Unit {
public:
    explicit MonitorData(Channel& channel) : parameters_{channel.parameters}
    {
        // What the position controller takes as its actual position, until the controller names another source.
        parameters_.set(ParId::actualPositionSource, Value::of(ParId::encoder1Position));
        parameters_.onRead(ParId::monitorSlot, [this] { return Value::of(index_); });
        parameters_.onWrite(ParId::monitorSlot, [this](const Value& index) {
            if (index.as<u8>() >= sources_.size())
                return refusal(driveError::invalidValue);
            index_ = index.as<u8>();
            return accepted;
        });
        parameters_.onRead(ParId::monitorParId, [this] { return Value::of(sources_[index_]); });
        parameters_.onWrite(ParId::monitorParId, [this](const Value& source) {
            const ParForm form = formOf(source.as<ParId>());
            if (!form.known || form.length != sizeof(u32))
                return refusal(driveError::invalidValue);
            sources_[index_] = source.as<ParId>();
            return accepted;
        });
        // After the channel's own monitor values, which are those of the default sources.
        channel.onInputs([this](const ChannelFrames& frames) {
            if (frames.monitor.size() < sources_.size() * sizeof(u32))
                return;
            for (std::size_t index = 0; index < sources_.size(); ++index) {
                const Value value = parameters_.read(sources_[index]);
                if (value.bytes().size() >= sizeof(u32))
                    copyBytes(frames.monitor.subspan(index * sizeof(u32), sizeof(u32)), value.bytes().first(sizeof(u32)));
            }
        });
    }

private:
    Parameters& parameters_;
    std::array<ParId, 2> sources_{ParId::setPosition, ParId::setSpeed};
    u8 index_ = 0;
};

} // namespace

void addMonitorData(Channel& channel)
{
    channel.add<MonitorData>(channel);
}

} // namespace vrd7::host
