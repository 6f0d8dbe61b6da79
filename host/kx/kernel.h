// The kernel's objects other than tasks, which the scheduler keeps.
#pragma once

#include "platform/kernel.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace vrd7::host::os {

struct Fifo {
    u32 capacity = 0;
    std::vector<u8> bytes;
};

struct Semaphore {
    bool available = false;
};

struct CriticalSection {
    kx::Ident owner = 0; // with a depth, 0 stands for code that is no task
    u32 depth = 0;
    bool contended = false; // a task waits for it

    bool admits(kx::Ident task) const { return depth == 0 || owner == task; }
};

struct KernelObjects {
    std::map<std::string, kx::Ident> names;
    std::map<kx::Ident, Fifo> fifos;
    std::map<kx::Ident, Semaphore> semaphores;
    // By ident, since the NC cycle enters one for every drive. They are never deleted.
    std::vector<std::unique_ptr<CriticalSection>> criticalSections;
};

} // namespace vrd7::host::os
