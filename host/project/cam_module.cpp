/*
 * Turns a cam description into the bytes of its profile and wraps them in a named data module,
 * after checking the name.
 */
#include "host/project/cam_module.h"

#include "host/append.h"
#include "host/project/drive_parameters.h"

#include <stdexcept>

namespace vrd7::host {

ByteVector camBytes(const CamDescription& cam)
{
    ByteVector bytes;
    append(bytes, cam.masterPeriod, cam.slavePeriod, static_cast<u32>(cam.sections.size()));
    // The coefficients go before the end, the reverse of their order in `CamSection`, and a zero
    // word closes each section.
    for (const CamSection& section : cam.sections)
        append(bytes, section.coefficients, section.end, u32{0});
    return bytes;
}

ByteVector buildCamModule(const std::string& name, const CamDescription& cam)
{
    // The conversion serves as the check; its packed result is not used.
    if (kx::PackedName packed; conv_asc2qvstr(name.c_str(), &packed) != kx::ok)
        throw std::invalid_argument{"a cam data module's name is 1 to " + std::to_string(kx::maxModuleNameLength) +
                                    " letters, digits, '_' or '$', not \"" + name + "\""};
    return buildNcDataModule(name, camModule, camBytes(cam));
}

} // namespace vrd7::host
