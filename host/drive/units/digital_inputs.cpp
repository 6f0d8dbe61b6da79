// The digital inputs as parameters. Their levels are the lowest bits of the status word.
#include "host/drive/channel.h"

namespace vrd7::host {

namespace {

// Reference switch, both end switches and both triggers.
constexpr u32 forcibleInputs = 0x1F;

void serveInput(Channel& channel, ParId id, StatusBit input)
{
    channel.parameters.onRead(id, [&channel, input] { return Value::of(channel.statusWord().has(input)); });
}

} // namespace

void addDigitalInputs(Channel& channel)
{
    serveInput(channel, ParId::trigger1Status, StatusBit::trigger1);
    serveInput(channel, ParId::trigger2Status, StatusBit::trigger2);
    channel.parameters.onWrite(ParId::inputForce, [&inputs = channel.hardware.inputs](const Value& levels) {
        inputs = StatusBits{(inputs.word() & ~forcibleInputs) | (levels.as<u8>() & forcibleInputs)};
        return accepted;
    });
}

} // namespace vrd7::host
