// A word of drive values packed by a BIT instance: in its packing mode the instance masks each of up to three inputs
// and shifts it to its place in "FB BIT: Result value1 UI2", so that a block reads several values of the drive in one
// cyclic value of two bytes.
//
//     constexpr PackedField active{7, 0};                       // bits 0..2
//     constexpr PackedField armed{1, 8};                        // bit 8
//     const PackedWord word{{{axis.parIds().torqueState, active}, {ParId::eventStartStatus, armed}}};
//     const InstanceGroup group{bit, ParId::bitMode, word.entries()};   // in the block's network
//     CyclicReadInit(*this, {{packedWord(bit), sizeof(u16), &fb.status_offset}});
//     ...
//     const u16 status = axis.channel().cyclic.received<u16>(fb.status_offset);
//     fb.Active = active.of(status) != 0;
#pragma once

#include "mc_library/core/resources/drive_fb.h"

#include <array>
#include <cstddef>
#include <utility>

namespace vrd7::mc {

// Where one value lies in the word: the mask of its bits, taken from the input, and the place of its lowest bit.
struct PackedField {
    u8 mask;
    u8 shift;

    constexpr u8 of(u16 word) const { return static_cast<u8>((word >> shift) & mask); }
};

// A drive parameter that the instance reads, and where its masked value goes.
struct PackedInput {
    ParId source;
    PackedField field;
};

// How the entries begin. An instance that a drive restart may have left in its packing mode is set to mode 0 first,
// so that it packs nothing while its inputs change.
enum class PackedStart : u8 { asIs, fromModeZero };

// The entries that make a BIT instance pack its inputs, behind its create entry: the inputs, their masks (operands
// a), their places (operands b), then the packing mode, which sets the instance going.
class PackedWord {
public:
    static constexpr std::size_t maxInputs = 3;

    template <std::size_t N>
    constexpr PackedWord(const PackedInput (&inputs)[N], PackedStart start = PackedStart::asIs)
        : entries_{filled(std::make_index_sequence<capacity>{})}
    {
        static_assert(N >= 1 && N <= maxInputs, "a BIT instance packs one to three inputs");
        if (start == PackedStart::fromModeZero)
            push(ParId::bitMode, u16{0});
        for (std::size_t i = 0; i < N; ++i)
            push(inputParIds[i], inputs[i].source);
        for (std::size_t i = 0; i < N; ++i)
            push(maskParIds[i], i32{inputs[i].field.mask});
        for (std::size_t i = 0; i < N; ++i)
            push(placeParIds[i], i32{inputs[i].field.shift});
        push(ParId::bitMode, packingMode);
    }

    constexpr std::span<const FbEntry> entries() const { return {entries_.data(), count_}; }

private:
    static constexpr std::size_t capacity = 3 * maxInputs + 2;
    static constexpr u16 packingMode = 4;
    static constexpr std::array<ParId, maxInputs> inputParIds{ParId::bitInput1, ParId::bitInput2, ParId::bitInput3};
    static constexpr std::array<ParId, maxInputs> maskParIds{ParId::bitOperandA1, ParId::bitOperandA2,
                                                             ParId::bitOperandA3};
    static constexpr std::array<ParId, maxInputs> placeParIds{ParId::bitOperandB1, ParId::bitOperandB2,
                                                              ParId::bitOperandB3};

    template <std::size_t... I>
    static constexpr std::array<FbEntry, capacity> filled(std::index_sequence<I...>)
    {
        return {((void)I, FbEntry{ParId::bitMode, u16{0}})...};
    }

    constexpr void push(ParId parameter, FbValue value) { entries_[count_++] = {parameter, value}; }

    std::array<FbEntry, capacity> entries_;
    std::size_t count_ = 0;
};

// The parameter of the instance that holds the word, for the cyclic read.
inline ParId packedWord(const DriveFb& bit)
{
    return bit[ParId::bitResultU16];
}

} // namespace vrd7::mc
