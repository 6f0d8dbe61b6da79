// Finds the variables of the user's programs by name.
#pragma once

#include "platform/status.h"

namespace vrd7::kx {

// The kind of a variable that has memory of its own, as opposed to a reference or a constant.
inline constexpr u32 plainVariable = 1;

} // namespace vrd7::kx

extern "C" {

vrd7::kx::Status PVx_access(const char* name, void** address, vrd7::u32* length, vrd7::u32* kind);
}
