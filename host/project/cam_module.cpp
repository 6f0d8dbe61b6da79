#include "host/project/cam_module.h"

#include "host/append.h"
#include "host/project/drive_parameters.h"

namespace vrd7::host {

ByteVector camBytes(const CamDescription& cam)
{
    ByteVector bytes;
    append(bytes, cam.masterPeriod, cam.slavePeriod, static_cast<u32>(cam.sections.size()));
    for (const CamSection& section : cam.sections)
        append(bytes, section.coefficients, section.end, u32{0});
    return bytes;
}

ByteVector buildCamModule(const std::string& name, const CamDescription& cam)
{
    return buildNcDataModule(name, camModule, camBytes(cam));
}

} // namespace vrd7::host
