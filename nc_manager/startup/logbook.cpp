#include "nc_manager/startup/logbook.h"

#include "shared/text.h"

namespace vrd7::man {
namespace {

[[gnu::format(printf, 4, 0)]] void write_entry(Status number, u32 info, kx::LogLevel level, const char* pattern,
                                               std::va_list arguments)
{
    char line[160];
    ER_write_string(raw(number), info, level, 0, TextBuilder{line}.formatList(pattern, arguments).c_str());
}

} // namespace

void log_entry(Status number, u32 info, kx::LogLevel level, const char* pattern, ...)
{
    std::va_list arguments;
    va_start(arguments, pattern);
    write_entry(number, info, level, pattern, arguments);
    va_end(arguments);
}

void log_error(u32 info, const char* pattern, ...)
{
    std::va_list arguments;
    va_start(arguments, pattern);
    write_entry(Status::loggedError, info, kx::LogLevel::error, pattern, arguments);
    va_end(arguments);
}

void log_warning(u32 info, const char* pattern, ...)
{
    std::va_list arguments;
    va_start(arguments, pattern);
    write_entry(Status::loggedInformation, info, kx::LogLevel::warning, pattern, arguments);
    va_end(arguments);
}

void log_information(u32 info, const char* pattern, ...)
{
    std::va_list arguments;
    va_start(arguments, pattern);
    write_entry(Status::loggedInformation, info, kx::LogLevel::information, pattern, arguments);
    va_end(arguments);
}

} // namespace vrd7::man
