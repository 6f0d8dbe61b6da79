// The outputs of the digital I/O units: one command sets bits of a unit's output word, another clears them.
#include "host/drive/channel.h"

namespace vrd7::host {

void addDigitalOutputs(Channel& channel)
{
    constexpr unsigned unitCount = 8;
    Parameters& parameters = channel.parameters;
    for (unsigned unit = 0; unit < unitCount; ++unit) {
        const ParId outputs = offsetParId(ParId::dioOutputs, unit);
        parameters.onWrite(offsetParId(ParId::dioSetOutputs, unit), [&parameters, outputs](const Value& bits) {
            parameters.set(outputs, parameters.get<u16>(outputs) | bits.as<u16>());
            return accepted;
        });
        parameters.onWrite(offsetParId(ParId::dioClearOutputs, unit), [&parameters, outputs](const Value& bits) {
            parameters.set(outputs, parameters.get<u16>(outputs) & ~bits.as<u16>());
            return accepted;
        });
    }
}

} // namespace vrd7::host
