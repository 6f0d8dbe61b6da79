// The drive's function block BIT, in two modes. In mode 4 it gathers masked and shifted inputs into one word, whose
// results are that word, its lower half and its lowest byte. In mode 9 each of its eight operands is a gate of its own:
// result value o is input o shifted right by operand b o and masked by operand a o.
#include "host/drive/units/function_blocks.h"

namespace vrd7::host {

namespace {

constexpr u16 shiftAndCombine = 4;
constexpr u16 gateEach = 9;
constexpr unsigned operandCount = 8;
constexpr unsigned operandStep = 8; // the parameters of operands 2 to 8 follow those of operand 1 in steps of 8

struct Operand {
    ParId source;
    ParId mask;
    ParId shift;
};

Operand operand(unsigned index)
{
    const unsigned offset = operandStep * index;
    return {offsetParId(ParId::bitInput1, offset), offsetParId(ParId::bitOperandA1, offset),
            offsetParId(ParId::bitOperandB1, offset)};
}

class BitBlock {
public:
    BitBlock(const Parameters& parameters, u8 slot) : parameters_{parameters}, slot_{slot} {}

    u32 word() const
    {
        if (mode() != shiftAndCombine)
            return 0;
        u32 result = 0;
        for (unsigned o = 0; o < operandCount; ++o)
            if (const std::optional<u32> input = inputOf(o))
                result |= (*input & own(operand(o).mask).as<u32>()) << (own(operand(o).shift).as<u32>() % 32);
        return result;
    }

    i32 gate(unsigned o) const
    {
        if (mode() != gateEach)
            return o == 0 ? static_cast<i32>(word()) : 0;
        const std::optional<u32> input = inputOf(o);
        if (!input)
            return 0;
        return static_cast<i32>((*input >> (own(operand(o).shift).as<u32>() % 32)) & own(operand(o).mask).as<u32>());
    }

private:
    Value own(ParId id) const { return parameters_.read(instanceParId(id, slot_)); }
    u16 mode() const { return own(ParId::bitMode).as<u16>(); }

    std::optional<u32> inputOf(unsigned o) const
    {
        const auto source = own(operand(o).source).as<ParId>();
        if (source == ParId::none)
            return std::nullopt;
        return parameters_.get<u32>(source);
    }

    const Parameters& parameters_;
    u8 slot_;
};

} // namespace

void addBitBlocks(Channel& channel)
{
    channel.unit<FunctionBlocks>().onCreation(ParId::bitMode, [&parameters = channel.parameters](u8 slot) {
        const BitBlock bit{parameters, slot};
        parameters.onRead(instanceParId(ParId::bitResultU8, slot),
                          [bit] { return Value::of(static_cast<u8>(bit.word())); });
        parameters.onRead(instanceParId(ParId::bitResultU16, slot),
                          [bit] { return Value::of(static_cast<u16>(bit.word())); });
        for (unsigned o = 0; o < operandCount; ++o)
            parameters.onRead(instanceParId(offsetParId(ParId::bitResult1, operandStep * o), slot),
                              [bit, o] { return Value::of(bit.gate(o)); });
    });
}

} // namespace vrd7::host
