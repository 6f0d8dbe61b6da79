// Builds cam data modules, as the engineering tool's cam editor would.
//
//     controller.install(buildCamModule("Lift", {360, 100, {{.end = 200, .coefficients = {0, 0.5}}, {360, {100}}}}));
#pragma once

#include "host/kx/module_image.h"

#include <array>

namespace vrd7::host {

// A polynomial in the master's distance from the end of the section before.
struct CamSection {
    f32 end = 0;
    std::array<f32, 7> coefficients{}; // the constant term first
};

struct CamDescription {
    u32 masterPeriod = 0;
    i32 slavePeriod = 0;
    std::vector<CamSection> sections;
};

// The profile as a module holds it, and as a drive receives it.
ByteVector camBytes(const CamDescription& cam);

// Throws std::invalid_argument for a name that no module can have: one of more than 10 characters, the most that a cam
// table entry holds too, or with others than letters, digits, "_" and "$".
ByteVector buildCamModule(const std::string& name, const CamDescription& cam);

} // namespace vrd7::host
