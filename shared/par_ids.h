// The numbers of the drive parameters.
#pragma once

#include "shared/types.h"

namespace vrd7 {

enum class ParId : u16 { none = 0 };

} // namespace vrd7
