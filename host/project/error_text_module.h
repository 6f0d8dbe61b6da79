// Builds error-text modules, which bring the manager's messages in another language.
#pragma once

#include "host/kx/module_image.h"
#include "shared/errors.h"
#include "shared/par_ids.h"

#include <map>

namespace vrd7::host {

struct ErrorTexts {
    std::string text; // at most 254 characters when there is an info text
    std::string infoText;
};

// What has no translation here keeps its English text.
struct ErrorTextDescription {
    std::string name;
    u16 version = softwareVersion;
    std::map<Error, ErrorTexts> errors;
    std::map<ParId, std::string> parameterNames;
};

// For buildModuleImage.
ModuleDescription errorTextModuleOf(const ErrorTextDescription& description);

} // namespace vrd7::host
