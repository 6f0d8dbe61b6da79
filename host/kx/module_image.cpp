#include "host/kx/module_image.h"

#include "host/kx/fatal.h"
#include "shared/bytes.h"

namespace vrd7::host {
namespace {

kx::ImageInfo infoFor(const ModuleDescription& module)
{
    kx::ImageInfo info{.version = static_cast<u8>(module.version >> 8),
                       .revision = static_cast<u8>(module.version),
                       .ncType = module.ncType,
                       .ncSubtype = module.ncSubtype};
    copyBytes(info.created, module.date);
    copyBytes(info.changed, module.date);
    copyBytes(info.ncDetails, module.ncDetails);
    return info;
}

kx::ImageHeader headerFor(const ModuleDescription& module, u32 length)
{
    kx::ImageHeader header{.type = module.type,
                           .format = kx::imageFormat,
                           .sectionCount = static_cast<u8>(module.sections.size() + 1),
                           .flags = kx::imageFlags};
    copyBytes(header.mark, kx::imageMark);
    store(header.length, byteSwapped(length));
    if (conv_asc2qvstr(module.name.c_str(), &header.name) != kx::ok)
        os::fatal("a module's name is 1 to 10 letters, digits, '_' or '$', not: ", module.name);
    return header;
}

} // namespace

ByteVector buildModuleImage(const ModuleDescription& module)
{
    // Section 0 and the end of the last section have their words too.
    ByteVector image(sizeof(kx::ImageHeader) + sizeof(u32) * (module.sections.size() + 2));
    std::vector<u32> bounds;
    const auto appendSection = [&](Bytes section) {
        image.resize((image.size() + 3) / 4 * 4);
        bounds.push_back(static_cast<u32>(image.size()));
        image.insert(image.end(), section.begin(), section.end());
    };
    appendSection(bytesOf(infoFor(module)));
    for (const ByteVector& section : module.sections)
        appendSection(section);
    bounds.push_back(static_cast<u32>(image.size()));

    const u32 length = kx::imageLength(bounds.back());
    image.resize(length);
    ByteWriter header{image};
    header.write(headerFor(module, length));
    for (const u32 bound : bounds)
        header.writeBig(bound);
    MO_chk_checksum(image.data(), kx::writeChecksum);
    return image;
}

ByteVector buildNcDataModule(const std::string& name, u8 ncType, const ByteVector& data, u16 version)
{
    return buildModuleImage({.name = name, .version = version, .ncType = ncType, .sections = {{}, data}});
}

} // namespace vrd7::host
