// Builds the images of the drives' boot loader and operating system, and the modules in which a controller holds them.
//
//     controller.install(buildFirmwareModule("vrd7sys", buildFirmwareImage({.version = 0x5012, .length = 600})));
#pragma once

#include "host/kx/module_image.h"
#include "shared/par_ids.h"

namespace vrd7::host {

struct FirmwareImage {
    // A boot loader is for the lowest value alone. An operating system can span values up to 15.
    struct Range {
        u8 lowest = 0;
        u8 highest = lowest;
    };

    ParId module = ParId::operatingSystemModule;
    u16 version = softwareVersion;
    u32 length = 2000; // of the whole image: a multiple of 4, but not 4 more than a multiple of 512
    ByteVector date = {26, 3, 14, 9, 30};
    Range hardwareTypes = {4};
    Range ncHardwareVersions = {0};
};

// Its code is a pattern without short repeats, so a misplaced segment shows.
ByteVector buildFirmwareImage(const FirmwareImage& image);

// One image that holds the operating systems for several kinds of hardware.
ByteVector buildFirmwareContainer(const std::vector<ByteVector>& images, u16 version = softwareVersion);

// The data object "vrd7bsl" or "vrd7sys".
ByteVector buildFirmwareModule(const std::string& name, const ByteVector& image);

} // namespace vrd7::host
