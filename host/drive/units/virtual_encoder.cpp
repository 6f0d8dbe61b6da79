// The channel's virtual encoder, which takes its position from another parameter, such as a value received from the
// network. While its mode is on, its filtered position is what the parameter that its position input names holds;
// when the mode is off, it keeps the value that it followed last. It neither filters nor scales.
#include "host/drive/channel.h"

namespace vrd7::host {

namespace {

class VirtualEncoder final : public Unit {
public:
    explicit VirtualEncoder(Channel& channel) : parameters_{channel.parameters}
    {
        parameters_.onRead(ParId::netEncoderPosition, [this] { return Value::of(position()); });
        // The position is taken when it is read; a new mode must not lose what the old one followed until now.
        parameters_.onWrite(ParId::netEncoderMode, [this](const Value&) {
            position();
            return Refusal{};
        });
    }

private:
    i32 position()
    {
        const auto input = parameters_.get<ParId>(ParId::netEncoderPositionSource);
        if (parameters_.get<u32>(ParId::netEncoderMode) != 0 && input != ParId::none)
            last_ = parameters_.get<i32>(input);
        return last_;
    }

    Parameters& parameters_;
    i32 last_ = 0;
};

} // namespace

void addVirtualEncoder(Channel& channel)
{
    channel.add<VirtualEncoder>(channel);
}

} // namespace vrd7::host
