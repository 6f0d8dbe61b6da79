#include "host/project/cam_module.h"

#include "shared/bytes.h"

namespace vrd7::host {

ByteVector camBytes(const CamDescription& cam)
{
    constexpr std::size_t headerBytes = 12;
    constexpr std::size_t sectionBytes = 36;
    ByteVector bytes(headerBytes + sectionBytes * cam.sections.size());
    ByteWriter writer{bytes};
    writer.write(cam.masterPeriod).write(cam.slavePeriod).write(static_cast<u32>(cam.sections.size()));
    for (const CamSection& section : cam.sections)
        writer.write(section.coefficients).write(section.end).write(u32{0});
    return bytes;
}

ByteVector buildCamModule(const std::string& name, const CamDescription& cam)
{
    constexpr u8 camModuleType = 27;
    return buildNcDataModule(name, camModuleType, camBytes(cam));
}

} // namespace vrd7::host
