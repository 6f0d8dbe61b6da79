// Where a digital input or output of a drive is: which of the drive's I/O units has it, by its group (slot) and its
// number, and how an output is made one. The blocks that read or switch digital I/O, and those that lead a drive
// function block's result to an output, address it here.
#pragma once

#include "mc_library/core/runtime/list_transaction.h"

#include <optional>

namespace vrd7::mc {

// The drive's I/O unit that has this input or output, or none when the drive has no such one.
std::optional<u8> digitalUnit(AxisView axis, bool input, u8 group, u8 number);

// Makes the output one: its pair of pins, and on the drives whose outputs 1 to 4 are pins of encoder 1, those pins.
// A drive whose outputs are fixed needs nothing, unless `always`.
void addOutputConfiguration(ListBuilder& list, AxisView axis, u8 unit, u8 number, bool always = false);

// The parameter that names what an output follows.
constexpr ParId outputSource(u8 unit, u8 number)
{
    constexpr unsigned sourceStep = 8; // outputs 2 to 10 follow output 1 in steps of 8
    return offsetParId(ParId::dioOutput1Source, sourceStep * (number - 1U) + unit);
}

} // namespace vrd7::mc
