/*
 * Counts heap calls under the name of whoever is running, in a map of the present system.
 */
#include "host/kx/heap_calls.h"

#include "host/kx/system.h"

namespace vrd7::host {
namespace {

std::string nameOfCaller(os::System& system)
{
    const os::Task* task = system.scheduler.running();
    // A program is counted under its task class, so the programs of one class share an entry.
    if (task != nullptr && task->program != 0)
        return "Cyclic #" + std::to_string(system.taskClasses.classOf(task->program)->options.number);
    return task != nullptr && !task->name.empty() ? task->name : "host";
}

} // namespace

void os::noteHeapCall()
{
    System& system = theSystem();
    ++system.heapCalls[nameOfCaller(system)];
}

std::map<std::string, u32> takeHeapCalls()
{
    return std::exchange(os::theSystem().heapCalls, {});
}

} // namespace vrd7::host
