// The LATCH function block: takes the value of one parameter at an edge of another. The result is plain storage in
// between, so it can be preset.
#include "host/drive/units/function_blocks.h"

#include <utility>

namespace vrd7::host {

namespace {

class Latch {
public:
    Latch(Parameters& parameters, u8 slot) : parameters_{parameters}, slot_{slot} {}

    void operator()(f64 /*seconds*/)
    {
        const bool high = parameters_.number(setting<ParId>(ParId::latchTriggerInput)) != 0;
        const bool changed = std::exchange(wasHigh_, high) != high;
        const bool wanted = high != (setting<u8>(ParId::latchTriggerType) == fallingEdge);
        if (changed && wanted && setting<u16>(ParId::latchMode) == atEveryEdge)
            parameters_.set(instanceParId(ParId::latchResult, slot_),
                            parameters_.read(setting<ParId>(ParId::latchInput)));
    }

private:
    static constexpr u16 atEveryEdge = 4;
    static constexpr u8 fallingEdge = 1;

    template <typename T>
    T setting(ParId id) const
    {
        return parameters_.get<T>(instanceParId(id, slot_));
    }

    Parameters& parameters_;
    u8 slot_;
    bool wasHigh_ = false;
};

} // namespace

void addLatches(Channel& channel)
{
    channel.unit<FunctionBlocks>().onCreation(ParId::latchMode, [&channel](u8 slot) {
        channel.onTime(Latch{channel.parameters, slot});
    });
}

} // namespace vrd7::host
