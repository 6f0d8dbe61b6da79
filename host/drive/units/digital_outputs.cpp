// The outputs of the digital I/O units: one command sets bits of a unit's output word, another clears them. An output
// whose source names a parameter follows that parameter instead, set while it is not 0.
#include "host/drive/channel.h"

#include <array>
#include <memory>

namespace vrd7::host {

void addDigitalOutputs(Channel& channel)
{
    constexpr unsigned unitCount = 8;
    constexpr unsigned outputCount = 10;
    constexpr unsigned sourceStep = 8; // the sources of outputs 2 to 10 follow that of output 1 in steps of 8
    Parameters& parameters = channel.parameters;
    auto commanded = std::make_shared<std::array<u16, unitCount>>();
    for (unsigned unit = 0; unit < unitCount; ++unit) {
        parameters.onRead(offsetParId(ParId::dioOutputs, unit), [&parameters, commanded, unit] {
            u16 word = commanded->at(unit);
            for (unsigned output = 0; output < outputCount; ++output) {
                const auto source =
                    parameters.get<ParId>(offsetParId(ParId::dioOutput1Source, sourceStep * output + unit));
                if (source == ParId::none)
                    continue;
                const auto bit = static_cast<u16>(1U << output);
                word = parameters.number(source) != 0 ? static_cast<u16>(word | bit) : static_cast<u16>(word & ~bit);
            }
            return Value::of(word);
        });
        parameters.onWrite(offsetParId(ParId::dioSetOutputs, unit), [commanded, unit](const Value& bits) {
            commanded->at(unit) |= bits.as<u16>();
            return accepted;
        });
        parameters.onWrite(offsetParId(ParId::dioClearOutputs, unit), [commanded, unit](const Value& bits) {
            commanded->at(unit) &= static_cast<u16>(~bits.as<u16>());
            return accepted;
        });
    }
}

} // namespace vrd7::host
