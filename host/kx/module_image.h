// Builds module images, as the engineering tool would: header, sections and checksum.
#pragma once

#include "platform/modules.h"

#include <string>
#include <vector>

namespace vrd7::host {

using ByteVector = std::vector<u8>;

// The version of the NC software. Modules that belong to it may differ in the lowest hexadecimal digit.
inline constexpr u16 softwareVersion = 0x5010;

struct ModuleDescription {
    std::string name;
    u16 version = softwareVersion;
    u8 type = kx::ncDataModule;
    u8 ncType = 0;
    u8 ncSubtype = 0x80;
    ByteVector ncDetails; // bytes 30 to 39 of section 0
    ByteVector date;      // five bytes, for both dates of section 0

    // Sections 1, 2 and so on; an NC data module has {{}, data}. All but the last are padded to a multiple of 4 bytes.
    std::vector<ByteVector> sections;
};

ByteVector buildModuleImage(const ModuleDescription& module);

// The image of an NC data module.
ByteVector buildNcDataModule(const std::string& name, u8 ncType, const ByteVector& data, u16 version = softwareVersion);

} // namespace vrd7::host
