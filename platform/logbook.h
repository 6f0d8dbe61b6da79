// The controller's logbook, the profiler's user events, and the reading of other logbooks such as
// "$safety". Names that begin with "_" are bound with sysSymFindByName.
#pragma once

#include "platform/status.h"

namespace vrd7::kx {

enum class LogLevel : u8 { fatal = 0, error = 1, warning = 2, information = 3 };

using LogbookHandle = u32;

struct LogbookInfo {
    LogbookHandle handle;
    u32 newestIndex;
};

// The start of an entry as _KxLogRead delivers it; the entry's data follows.
struct LogbookEntryHeader {
    u8 reserved1[16];
    u32 sourceOffset; // of the text that names the entry's source, within the data
    u32 sourceLength; // 0: no such text
    u8 reserved2[16];
    u32 eventId;
    u8 reserved3[44];
};
VRD7_SIZE_IS(LogbookEntryHeader, 88);

// The mode of _KxLogRead that delivers an entry with its data.
inline constexpr u32 readWholeEntry = 1;

} // namespace vrd7::kx

extern "C" {

// `options` is 0.
void ER_write_string(vrd7::u32 number, vrd7::u32 info, vrd7::kx::LogLevel level, vrd7::u32 options, const char* text);
void ERR_warning(vrd7::u32 number, vrd7::u32 info);
void ERRxwarning(vrd7::u32 number, vrd7::u32 info, const char* text);
void ERRxfatal(vrd7::u32 number, vrd7::u32 info, const char* text);

// Marks a point in the profiler's recording.
void _UserLogEvent(vrd7::u32 group, vrd7::u32 event, const void* data, vrd7::u32 length);

vrd7::kx::Status _KxLogGetInfo(const char* logbook, vrd7::kx::LogbookInfo* info);
vrd7::kx::Status _KxLogRead(vrd7::kx::LogbookHandle logbook, vrd7::u32 index, void* buffer, vrd7::u32 size,
                            vrd7::u32 mode, vrd7::u32* length);
vrd7::kx::Status _KxLogWrite(vrd7::kx::LogbookHandle logbook, const void* entry, vrd7::u32 length);
}
