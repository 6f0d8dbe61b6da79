#include "host/kx/system.h"

#include <ostream>

namespace vrd7::host {
namespace {

const char* nameOf(kx::LogLevel level)
{
    switch (level) {
    case kx::LogLevel::fatal: return "fatal";
    case kx::LogLevel::error: return "error";
    case kx::LogLevel::warning: return "warning";
    default: return "information";
    }
}

} // namespace

std::string toString(const LogEntry& entry)
{
    return std::string{nameOf(entry.level)} + ' ' + std::to_string(entry.number) + ", info " +
           std::to_string(entry.info) + ": " + entry.text;
}

std::ostream& operator<<(std::ostream& stream, const LogEntry& entry)
{
    return stream << toString(entry);
}

extern "C" {

void ER_write_string(u32 number, u32 info, kx::LogLevel level, u32, const char* text)
{
    os::theSystem().logbook.push_back({number, info, level, text != nullptr ? text : ""});
}

void ERR_warning(u32 number, u32 info)
{
    ER_write_string(number, info, kx::LogLevel::warning, 0, nullptr);
}

void ERRxwarning(u32 number, u32 info, const char* text)
{
    ER_write_string(number, info, kx::LogLevel::warning, 0, text);
}

void ERRxfatal(u32 number, u32 info, const char* text)
{
    ER_write_string(number, info, kx::LogLevel::fatal, 0, text);
}

// The host has no profiler. A test that wants the events exports its own function under this name.
void _UserLogEvent(u32, u32, const void*, u32) {}

} // extern "C"
} // namespace vrd7::host
