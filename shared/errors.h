// The error numbers of error records and of a block's ErrorID.
#pragma once

#include "shared/types.h"

namespace vrd7 {

enum class Error : u16 { none = 0 };

} // namespace vrd7
