/*
 * Makes firmware images of an exact length, and wraps finished images in a container or a data
 * object. The module description comes first, with the fitting hardware coded into its subtype and
 * detail bytes. Its one code section is then filled with pseudo-random bytes until the whole image
 * has the length asked for.
 */
#include "host/project/firmware.h"

#include <random>
#include <stdexcept>

namespace vrd7::host {
namespace {

// Beside a range, the hardware field of an operating system can say this.
constexpr u8 containerCode = 254;
constexpr u8 singleTypeCode = 255;
constexpr u8 highestInRange = 15;

// Both ends have to be at most 15: the range 1 to 4 becomes 0x14.
u8 inNibbles(FirmwareImage::Range range)
{
    return static_cast<u8>(range.lowest << 4 | range.highest);
}

ModuleDescription systemModule(ParId module, u16 version, u8 typeCode, u8 versionCode = 0, u8 singleType = 0)
{
    const u16 number = toNumber(module);
    return {.name = module == ParId::bootLoaderModule ? "vrd7bsl" : "vrd7sys",
            .version = version,
            .type = kx::systemModule,
            .ncSubtype = typeCode,
            .ncDetails = {static_cast<u8>(number >> 8), static_cast<u8>(number), versionCode, singleType}};
}

ModuleDescription describe(const FirmwareImage& image)
{
    const FirmwareImage::Range types = image.hardwareTypes;
    if (image.module == ParId::bootLoaderModule)
        return systemModule(image.module, image.version, types.lowest, image.ncHardwareVersions.lowest);
    const u8 versions = inNibbles(image.ncHardwareVersions);
    // The range 15 to 15 would give 0xFF, which is the code for a single type. So from 15 up the
    // type goes into a byte of its own, and the upper end of the range is not used.
    if (types.lowest >= highestInRange)
        return systemModule(image.module, image.version, singleTypeCode, versions, types.lowest);
    return systemModule(image.module, image.version, inNibbles(types), versions);
}

} // namespace

ByteVector buildFirmwareImage(const FirmwareImage& image)
{
    ModuleDescription module = describe(image);
    module.date = image.date;
    ByteVector& code = module.sections.emplace_back();

    const auto emptyLength = static_cast<u32>(buildModuleImage(module).size() - sizeof(u32));
    // The seed is made of version and hardware type, 0x501204 for version 0x5012 and type 4, so
    // the same description gives the same bytes again.
    std::minstd_rand pattern{u32{image.version} << 8 | image.hardwareTypes.lowest};
    while (code.size() % 4 != 0 || kx::imageLength(emptyLength + static_cast<u32>(code.size())) < image.length)
        code.push_back(static_cast<u8>(pattern() >> 8));

    ByteVector built = buildModuleImage(module);
    // The loop ends at the first length that is not too short, which can lie beyond the one asked
    // for, as with 516 bytes.
    if (built.size() != image.length)
        throw std::invalid_argument{"no image has " + std::to_string(image.length) + " bytes"};
    return built;
}

ByteVector buildFirmwareContainer(const std::vector<ByteVector>& images, u16 version)
{
    ModuleDescription container = systemModule(ParId::operatingSystemModule, version, containerCode);
    container.sections = images;
    return buildModuleImage(container);
}

ByteVector buildFirmwareModule(const std::string& name, const ByteVector& image)
{
    return buildModuleImage({.name = name, .type = kx::dataObjectModule, .sections = {image}});
}

} // namespace vrd7::host
