// The channel's virtual encoder, which takes its position from another parameter, such as a value received from the
// network. While its mode is on, its filtered position follows the parameter that its position input names, in every
// cycle; when the mode is off, it keeps its last value. It neither filters nor scales.
#include "host/drive/channel.h"

#include <utility>

namespace vrd7::host {

namespace {

class VirtualEncoder final : public Unit {
public:
    explicit VirtualEncoder(Channel& channel) : channel_{channel}, parameters_{channel.parameters}
    {
        parameters_.onWrite(ParId::netEncoderMode, [this](const Value& mode) { return switchMode(mode.as<u32>()); });
        parameters_.onRead(ParId::netEncoderPosition, [this] { return Value::of(position_); });
    }

private:
    Refusal switchMode(u32 mode)
    {
        if (mode != 0 && !std::exchange(isTimed_, true))
            channel_.onTime([this](f64) { follow(); });
        return accepted;
    }

    void follow()
    {
        if (parameters_.get<u32>(ParId::netEncoderMode) == 0)
            return;
        if (const auto input = parameters_.get<ParId>(ParId::netEncoderPositionSource); input != ParId::none)
            position_ = parameters_.get<i32>(input);
    }

    Channel& channel_;
    Parameters& parameters_;
    i32 position_ = 0;
    bool isTimed_ = false;
};

} // namespace

void addVirtualEncoder(Channel& channel)
{
    channel.add<VirtualEncoder>(channel);
}

} // namespace vrd7::host
