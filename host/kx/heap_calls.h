// Who calls the allocators of the present Controller: SM_malloc, TMP_alloc, QvmAllocModuleMemory and what frees their
// blocks.
#pragma once

#include "shared/types.h"

#include <map>
#include <string>

namespace vrd7::host {

// How often each caller has done so since the last time of asking. A caller is a task, by its name, or "Cyclic #n" for
// any program of a task class, or "host" for the modules' entries and the code given to call().
std::map<std::string, u32> takeHeapCalls();

} // namespace vrd7::host
