// A fuzz target: one kind of input from outside, how it gets to the modules, and the valid inputs to start from.
#pragma once

#include "host/kx/module_image.h"
#include "shared/bytes.h"

#include <string_view>

namespace vrd7::fuzz {

using host::ByteVector;
using Inputs = std::vector<ByteVector>;

struct Target {
    std::string_view name;
    bool (*feed)(Bytes input); // true when all went as it does with a sound input
    Inputs (*validInputs)();   // the first is sound, or the target would test nothing but refusals
    u32 briefRuns;             // about five seconds' worth
};

// Defining one of these makes a target known to the program.
struct Registration {
    explicit Registration(const Target& target);
};

// Ends the run, so that libFuzzer keeps the input.
void require(bool holds, std::string_view promise);

ByteVector copyOf(Bytes bytes);
ByteVector copyOf(std::string_view text);

// An input of several pieces has a mark between them, so that each can grow and shrink. Missing pieces are empty.
ByteVector joined(const Inputs& pieces);
Inputs piecesOf(Bytes input, std::size_t count);

} // namespace vrd7::fuzz
