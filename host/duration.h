// The host's unit of virtual time.
#pragma once

#include <chrono>

namespace vrd7::host {

using Duration = std::chrono::microseconds;

} // namespace vrd7::host
