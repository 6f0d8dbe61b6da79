// Finds the cam profile that a block names: a cam data object, or a record in the program's memory.
#pragma once

#include "shared/errors.h"

#include <span>
#include <vrd7/cam_profile.h>

namespace vrd7::mc {

struct FoundCamProfile {
    Error error = Error::none;
    const CamProfileData* profile = nullptr;
};

// The content of the cam data object whose name is in the field. noCamName when there is none, and
// invalidPolynomialCount when the object is shorter than its header claims.
FoundCamProfile getCamProfileDataAddress(std::span<const char> name);

// The named object or, when the name is empty, the record at the address; invalidDataAddress when that is null too.
FoundCamProfile findCamProfile(std::span<const char> name, const CamProfileData* address);

} // namespace vrd7::mc
