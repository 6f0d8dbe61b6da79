// The drive's function block BIT, in the one mode that gathers masked and shifted inputs into one word. Its results
// are that word, its lower half and its lowest byte.
#include "host/drive/units/function_blocks.h"

namespace vrd7::host {

namespace {

constexpr u16 shiftAndCombine = 4;

struct InputIds {
    ParId source;
    ParId mask;
    ParId shift;
};

constexpr InputIds inputs[] = {{ParId::bitInput1, ParId::bitOperandA1, ParId::bitOperandB1},
                               {ParId::bitInput2, ParId::bitOperandA2, ParId::bitOperandB2},
                               {ParId::bitInput3, ParId::bitOperandA3, ParId::bitOperandB3},
                               {ParId::bitInput4, ParId::bitOperandA4, ParId::bitOperandB4}};

u32 resultOf(const Parameters& parameters, u8 slot)
{
    const auto own = [&](ParId id) { return parameters.read(instanceParId(id, slot)); };
    if (own(ParId::bitMode).as<u16>() != shiftAndCombine)
        return 0;
    u32 result = 0;
    for (const InputIds& input : inputs) {
        const auto source = own(input.source).as<ParId>();
        if (source != ParId::none)
            result |= (parameters.get<u32>(source) & own(input.mask).as<u32>()) << (own(input.shift).as<u32>() % 32);
    }
    return result;
}

} // namespace

void addBitBlocks(Channel& channel)
{
    channel.unit<FunctionBlocks>().onCreation(ParId::bitMode, [&parameters = channel.parameters](u8 slot) {
        parameters.onRead(instanceParId(ParId::bitResultU8, slot),
                          [&parameters, slot] { return Value::of(static_cast<u8>(resultOf(parameters, slot))); });
        parameters.onRead(instanceParId(ParId::bitResultU16, slot),
                          [&parameters, slot] { return Value::of(static_cast<u16>(resultOf(parameters, slot))); });
        parameters.onRead(instanceParId(ParId::bitResult1, slot),
                          [&parameters, slot] { return Value::of(static_cast<i32>(resultOf(parameters, slot))); });
    });
}

} // namespace vrd7::host
