// The manager's entries in the controller's logbook. Texts are formatted as by printf and cut to a line.
#pragma once

#include "platform/logbook.h"
#include "shared/status.h"

namespace vrd7::man {

// The info of an entry that has nothing else to say: the manager's owner number.
inline constexpr u32 manager_info = 128;

[[gnu::format(printf, 4, 5)]] void log_entry(Status number, u32 info, kx::LogLevel level, const char* pattern, ...);

// An error entry with a number of its own, whose text is only the manager's name.
inline void log_failure(Status number, u32 info = manager_info, kx::LogLevel level = kx::LogLevel::error)
{
    log_entry(number, info, level, "VRD7MAN");
}

// Number 10560 at the error level.
[[gnu::format(printf, 2, 3)]] void log_error(u32 info, const char* pattern, ...);
// Number 10561 at the warning level.
[[gnu::format(printf, 2, 3)]] void log_warning(u32 info, const char* pattern, ...);
// Number 10561 at the information level.
[[gnu::format(printf, 2, 3)]] void log_information(u32 info, const char* pattern, ...);

} // namespace vrd7::man
