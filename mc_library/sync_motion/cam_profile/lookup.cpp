/*
 * Resolves a name or an address to a profile pointer. A named object is used in place, not copied,
 * and only after its polynomial count has been checked against its real length.
 */
#include "mc_library/sync_motion/cam_profile/lookup.h"

#include "platform/nc_global.h"
#include "shared/text.h"

namespace vrd7::mc {
namespace {

constexpr u16 camDataObjectType = 27;

bool fitsInto(const CamProfileData* profile, u32 length)
{
    // The length is compared first: a shorter object has no complete header to read the count
    // from, and the unsigned subtraction would wrap. Dividing the length avoids a product that
    // could overflow.
    return length >= CamProfileData::headerSize &&
           profile->polynomial_count <= (length - CamProfileData::headerSize) / sizeof(CamPolynom);
}

} // namespace

FoundCamProfile getCamProfileDataAddress(std::span<const char> name)
{
    char terminated[16];
    u32 ident = 0;
    const u8* data = nullptr;
    u32 length = 0;
    if (!copyText(terminated, textOf(name)) || ncda_id(camDataObjectType, terminated, &ident) != kx::ok ||
        ncda_inf(ident, &data, &length, nullptr) != kx::ok)
        return {Error::noCamName};
    const auto* profile = reinterpret_cast<const CamProfileData*>(data);
    if (!fitsInto(profile, length))
        return {Error::invalidPolynomialCount};
    return {.profile = profile};
}

FoundCamProfile findCamProfile(std::span<const char> name, const CamProfileData* address)
{
    // A name takes precedence, so the address is ignored even when the named object is not found.
    if (!textOf(name).empty())
        return getCamProfileDataAddress(name);
    return {address != nullptr ? Error::none : Error::invalidDataAddress, address};
}

} // namespace vrd7::mc
