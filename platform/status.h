// The status that the calls of the operating system (KX) answer with.
#pragma once

#include "shared/types.h"

namespace vrd7::kx {

// 0 is success. Callers pass any other value on, as the info of an error or a logbook entry.
using Status = u16;

inline constexpr Status ok = 0;
inline constexpr Status notFound = 3001;
inline constexpr Status alreadyExists = 3002;
inline constexpr Status invalidIdent = 3003;
inline constexpr Status invalidArgument = 3004;
inline constexpr Status outOfMemory = 3005;
inline constexpr Status timedOut = 3006;
inline constexpr Status full = 3007;
inline constexpr Status notOwner = 3008;
inline constexpr Status notCyclic = 3009;
inline constexpr Status invalidImage = 3010;
inline constexpr Status wrongChecksum = 3011;
inline constexpr Status deviceError = 3012;

} // namespace vrd7::kx
