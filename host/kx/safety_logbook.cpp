/*
 * Keeps the entries of the logbook as byte strings in the system state, where the host and the
 * platform's calls share them. A reader trades the name for a handle and then asks for one entry
 * at a time. The host's append builds a well-formed entry, while the platform's write stores bytes
 * as they come.
 */
#include "host/kx/safety_logbook.h"

#include "host/kx/system.h"
#include "shared/text.h"

namespace vrd7::host {
namespace {

constexpr std::string_view safetyName = "$safety";
constexpr kx::LogbookHandle safetyHandle = 0x5AFE;

} // namespace

void appendToSafetyLogbook(u32 eventId, std::string_view source, Bytes data)
{
    // The offset counts from the end of the header. With 8 bytes of data and the source "abc" it
    // is 8, the length is 3, and 11 bytes follow the header.
    const kx::LogbookEntryHeader header{.sourceOffset = static_cast<u32>(data.size()),
                                        .sourceLength = static_cast<u32>(source.size()),
                                        .eventId = eventId};
    std::vector<u8>& entry = os::theSystem().safetyLogbook.emplace_back(sizeof header + data.size() + source.size());
    ByteWriter{entry}.write(header).append(data).append(asBytes(source));
}

void clearSafetyLogbook()
{
    os::theSystem().safetyLogbook.clear();
}

extern "C" {

kx::Status _KxLogGetInfo(const char* logbook, kx::LogbookInfo* info)
{
    if (const kx::Status status = os::injectedFailure("_KxLogGetInfo", logbook))
        return status;
    if (logbook != safetyName)
        return kx::notFound;
    *info = {safetyHandle, static_cast<u32>(os::theSystem().safetyLogbook.size())};
    return kx::ok;
}

kx::Status _KxLogRead(kx::LogbookHandle logbook, u32 index, void* buffer, u32 size, u32 mode, u32* length)
{
    if (const kx::Status status = os::injectedFailure("_KxLogRead"))
        return status;
    if (logbook != safetyHandle)
        return kx::invalidIdent;
    if (mode != kx::readWholeEntry)
        return kx::invalidArgument;
    const auto& entries = os::theSystem().safetyLogbook;
    // Index 0 has to be refused here, since entries[index - 1] would wrap around.
    if (index == 0 || index > entries.size())
        return kx::notFound;
    *length = static_cast<u32>(copyBytes({static_cast<u8*>(buffer), size}, entries[index - 1]));
    return kx::ok;
}

kx::Status _KxLogWrite(kx::LogbookHandle logbook, const void* entry, u32 length)
{
    if (logbook != safetyHandle)
        return kx::invalidIdent;
    const Bytes bytes{static_cast<const u8*>(entry), length};
    // No header is built or checked, so any bytes can become an entry.
    os::theSystem().safetyLogbook.emplace_back(bytes.begin(), bytes.end());
    return kx::ok;
}

} // extern "C"
} // namespace vrd7::host
