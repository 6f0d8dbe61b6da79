/*
 * Reports callers that must not wait: the operating system is asked first whether a cyclic program
 * is running, and failing that, the mark kept by cycle_of_task is looked at. The check only logs
 * and returns, so the helper goes on either way.
 */
#include "nc_manager/tasks/idle_only.h"

#include "nc_manager/startup/logbook.h"

#include <utility>

namespace vrd7::man {
namespace {

// A task that preempts another one's cycle ends its own before the other goes on, so the marks nest.
const nc_task_rec* task_in_cycle = nullptr;

} // namespace

void expect_idle_task(const nc_list& list, const char* helper)
{
    const os_fn& os = list.os_fn;
    kx::ProgramId program = 0;
    if (os._TcGetCurrentProgramId != nullptr && os._TcGetCurrentProgramId(&program) == kx::ok)
        log_entry(Status::loggedError, manager_info, kx::LogLevel::fatal,
                  "%s is for the NC idle task, but a program of task class 'Cyclic #%u' called it", helper,
                  os._cypGetTcNo != nullptr ? os._cypGetTcNo(program) : 0);
    else if (task_in_cycle != nullptr)
        log_entry(Status::loggedError, manager_info, kx::LogLevel::fatal,
                  "%s is for the NC idle task, but %.*s called it in its cycle", helper,
                  static_cast<int>(sizeof task_in_cycle->name), task_in_cycle->name);
}

// Keeps the outer task's record for the destructor to put back; if that merely cleared the mark, a
// preempted cycle would go on unmarked.
cycle_of_task::cycle_of_task(const nc_task_rec& task) : outer_{std::exchange(task_in_cycle, &task)} {}

cycle_of_task::~cycle_of_task()
{
    task_in_cycle = outer_;
}

} // namespace vrd7::man
