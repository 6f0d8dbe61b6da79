// The whole state of the operating system. The calls of platform/ reach it through theSystem().
#pragma once

#include "host/kx/failures.h"
#include "host/kx/fatal.h"
#include "host/kx/file_devices.h"
#include "host/kx/kernel.h"
#include "host/kx/look_up.h"
#include "host/kx/microsecond_io.h"
#include "host/kx/module_table.h"
#include "host/kx/symbols.h"
#include "host/kx/task_classes.h"
#include "platform/anchor.h"

namespace vrd7::host::os {

struct ProcessVariable {
    void* address;
    u32 length;
    u32 kind;
};

// Members go in reverse order, so tasks, which may point into any of the memory, are declared last.
struct System {
    explicit System(const ControllerOptions& settings);
    ~System();
    System(const System&) = delete;
    System& operator=(const System&) = delete;

    // Drops all that does not outlive a restart.
    void powerOff();
    void setCalendar(const kx::DateTime& time);

    static inline System* existing = nullptr;

    ControllerOptions options;
    Failures failures;
    Symbols symbols;
    std::vector<LogEntry> logbook;
    std::vector<std::vector<u8>> safetyLogbook; // the first entry has index 1
    std::vector<std::string> hardwareTree;
    FileDevices files;
    i64 calendarOffset = 0; // from the scheduler's time to microseconds since 1970

    std::vector<Block> userMemory;
    std::map<std::string, ProcessVariable> variables;
    std::map<const void*, Block> heap;
    std::map<std::string, u32> heapCalls; // by caller
    ModuleTable modules;
    Addr32<kx::Anchor> anchor = nullptr;

    std::vector<ModuleEntries> moduleEntries; // in load order
    bool loaded = false;
    std::vector<Callback> stopHooks;

    KernelObjects kernel;
    MicrosecondIo microsecondIo;
    u32 missedTicks = 0;
    TaskClasses taskClasses;
    Scheduler scheduler;
};

// Stops the program when no Controller exists.
inline System& theSystem()
{
    if (System::existing == nullptr) [[unlikely]]
        fatal("the platform was called while no controller exists");
    return *System::existing;
}

// Counts a call that takes or returns memory against the running task.
void noteHeapCall();

inline kx::Status injectedFailure(std::string_view function, std::string_view subject = {})
{
    return theSystem().failures.check(function, subject);
}

} // namespace vrd7::host::os
