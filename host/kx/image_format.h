// What the operating system knows of a module image: its name, its sections and its checksum.
#pragma once

#include "platform/modules.h"
#include "shared/bytes.h"

#include <optional>

namespace vrd7::host::os {

// The length that the header gives.
u32 lengthOfImage(const u8* image);

// Nothing when the header is not sound or names no such section.
std::optional<Bytes> sectionOf(const u8* image, u32 section);

// All zero where the image has no such bytes.
kx::ImageInfo infoOf(const u8* image);

// Whether the bytes hold a header and all of the length that it gives, with room for the checksum.
bool holdsImage(Bytes bytes);

} // namespace vrd7::host::os
