// Modules and data objects: the layout of a module image, the module table behind its newer and its
// older interface, and module memory. Names that begin with "_" are bound with sysSymFindByName.
#pragma once

#include "platform/status.h"

namespace vrd7::kx {

// A module name in the form of image headers and of the module table.
struct PackedName {
    u8 bytes[8];
};
inline constexpr u32 maxModuleNameLength = 10;

// The start of every image. Numbers of several bytes are big-endian. Behind it stand
// `sectionCount` + 1 words: the start of each section in the image, then the end of the last.
struct ImageHeader {
    u8 mark[2];
    u8 type;
    u8 format;
    PackedName name;
    u8 reserved1;
    u8 sectionCount;
    u8 length[4]; // of the whole image, with the checksum words at its end
    u8 reserved2[8];
    u8 flags;
    u8 reserved3[5];
};
VRD7_SIZE_IS(ImageHeader, 32);

// Section 0 of an image.
struct ImageInfo {
    u8 version;
    u8 created[5];
    u8 revision;
    u8 changed[5];
    u8 reserved[16];
    u8 ncType; // of an NC data module, whose information record is these last 12 bytes
    u8 ncSubtype;
    u8 ncDetails[10];
};
VRD7_SIZE_IS(ImageInfo, 40);

inline constexpr u8 imageMark[2] = {0x2B, 0x97};
inline constexpr u8 imageFormat = 2;
inline constexpr u8 imageFlags = 0x40;

inline constexpr u32 infoSection = 0;
// Where an NC data module has its data.
inline constexpr u32 ncDataSection = 2;

// Module types.
inline constexpr u8 dataObjectModule = 'A';
inline constexpr u8 ncDataModule = 'F';
inline constexpr u8 libraryModule = 'L';
inline constexpr u8 systemModule = 'O';

// Memory types.
inline constexpr u8 userMemory = 65;
inline constexpr u8 unknownMemory = 0xFF;

// One checksum word covers this many bytes of an image.
inline constexpr u32 checksumRun = 508;

// The length of an image whose sections end at `sectionsEnd`: padding and checksum words follow.
constexpr u32 imageLength(u32 sectionsEnd)
{
    const u32 padded = (sectionsEnd + 3) / 4 * 4;
    return padded + 4 * ((padded + checksumRun - 1) / checksumRun);
}

// Modes of MO_chk_checksum.
inline constexpr u32 verifyChecksum = 0;
inline constexpr u32 writeChecksum = 1;

// A row of the module table. The row of a removed module has no image.
struct ModuleEntry {
    PackedName name;
    const u8* image;
    u16 version; // version in the high byte, revision in the low byte
    u8 type;
};

// Null names no module. Only the older interface allows reading the entry through its handle.
using ModuleHandle = const ModuleEntry*;

// The rows of a system table; the data-object ident of a module is its row index + 1.
struct SystemTable {
    const ModuleEntry* base;
    u32 entrySize;
    u32 count;
};
inline constexpr u32 moduleTable = 10;

} // namespace vrd7::kx

extern "C" {

// Takes 1 to 10 letters, digits, "_" or "$".
vrd7::kx::Status conv_asc2qvstr(const char* text, vrd7::kx::PackedName* name);
// `text` must hold `maxModuleNameLength` + 1 characters.
vrd7::kx::Status conv_qvstr2asc(const vrd7::kx::PackedName* name, char* text);

// These two read nothing but the header, so they also serve a nested image, one that is not
// installed, and a copy of an image's first bytes. An empty section can be read at offset 0.
vrd7::kx::Status MO_read(const void* image, vrd7::u32 section, vrd7::u32 offset, const vrd7::u8** address);
vrd7::kx::Status MO_section_lng(const void* image, vrd7::u32 section, vrd7::u32* length);
vrd7::kx::Status MO_chk_checksum(void* image, vrd7::u32 mode);

// The memory type of the block of module memory that starts at `image`.
vrd7::kx::Status MEM_gettyp(const void* image, vrd7::u8* memoryType);

// The block is not cleared. An install takes it over; otherwise the caller frees it.
vrd7::kx::Status QvmAllocModuleMemory(vrd7::u8 memoryType, vrd7::u32 size, void** block);
vrd7::kx::Status QvmFreeModuleMemory(void* block);
vrd7::kx::Status QvmFlushModuleMemory(void* block);

// The newer interface. Modules come in the order in which they were loaded.
vrd7::kx::ModuleHandle _moGetFirst();
vrd7::kx::ModuleHandle _moGetNext(vrd7::kx::ModuleHandle module);
vrd7::kx::ModuleHandle _moFindByName(const char* name);
vrd7::u32 _moHandleToDataObjId(vrd7::kx::ModuleHandle module);
const char* _moGetNameRef(vrd7::kx::ModuleHandle module);
const vrd7::u8* _moGetModulePtr(vrd7::kx::ModuleHandle module);
vrd7::u8 _moGetType(vrd7::kx::ModuleHandle module);
vrd7::u8 _moGetMemType(vrd7::kx::ModuleHandle module);
vrd7::u8 _moGetVersion(vrd7::kx::ModuleHandle module);
vrd7::u8 _moGetRevision(vrd7::kx::ModuleHandle module);
// A module cannot be replaced while it is attached.
vrd7::kx::Status _moAttach(vrd7::kx::ModuleHandle module);
vrd7::kx::Status _moDetach(vrd7::kx::ModuleHandle module);
// Where a section starts in the image.
vrd7::kx::Status _moOffset(vrd7::kx::ModuleHandle module, vrd7::u32 section, vrd7::u32* offset);
// Copies `length` bytes from `offset` in the image.
vrd7::kx::Status _moReadS(vrd7::kx::ModuleHandle module, vrd7::u32 offset, void* buffer, vrd7::u32 length);
// Installs a checksummed image in module memory, in place of any module of its name, whose memory
// is freed. `options` and `reserved` are 0.
vrd7::kx::Status _QV_installEx(void* image, vrd7::u32 options, vrd7::u32 reserved, vrd7::kx::ModuleHandle* module);

// The older interface.
vrd7::kx::Status _SS_get_tab(vrd7::u32 table, vrd7::kx::SystemTable* rows);
vrd7::kx::ModuleHandle _MO_modul_search(const char* name);
vrd7::kx::Status _QV_install(void* image, vrd7::u32 options, vrd7::u32* index, vrd7::kx::ModuleHandle* module);

// Installs a copy of a module under a second name.
vrd7::kx::Status _CopyQvmModuleByName(const char* name, const char* nameOfCopy);
}
