// The loader: it finds the entries of the two shared libraries and gives each its place in the module table.
#pragma once

#include "host/kx/controller.h"

namespace vrd7::host::os {

struct Library {
    ByteVector image;
    ModuleEntries entries;
};

Library openManager();
Library openMotionLibrary();

} // namespace vrd7::host::os
