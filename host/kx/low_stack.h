// The main thread's stack lies above 4 GiB, where no record can point. This runs code on one that lies below.
#pragma once

#include <functional>

namespace vrd7::host {

// The local variables of `code` fit an Addr32. It may make and run controllers, so it can be the whole of a program.
void runOnLowStack(const std::function<void()>& code);

} // namespace vrd7::host
