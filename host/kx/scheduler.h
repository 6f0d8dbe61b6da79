// Tasks and virtual time. The ready task of the highest priority runs until it waits or readies a higher one; when
// none is ready, the clock jumps to the next event.
#pragma once

#include "host/kx/controller.h"
#include "host/kx/fiber.h"
#include "platform/task_classes.h"

#include <list>

namespace vrd7::host::os {

// Microseconds since the controller was made.
using Time = u64;
inline constexpr Time never = UINT64_MAX;

constexpr Time toTime(Duration duration)
{
    return duration.count() > 0 ? duration.count() : 0;
}

// The first multiple of the period that lies after the time.
constexpr Time nextMultiple(Time time, Time period)
{
    return (time / period + 1) * period;
}

// The work of one cycle, which must not wait.
struct CycleWork {
    const char* what = nullptr; // such as "a program"; null while the task may wait
    u32 taskClass = 0;          // 0 for the system tick
};

// The work of a task that a task class wakes: from the receipt of the event to the next call that asks for it.
inline constexpr const char* ownCycle = "its cycle";

struct Task {
    Task(kx::Ident id, std::string taskName, kx::Priority level, Callback body);

    kx::Ident ident;
    std::string name; // empty for the host's own tasks
    kx::Priority priority;
    u32 events = 0;
    kx::ProgramId program = 0; // the cyclic program that it is running
    CycleWork cycleWork;
    // The events with which a task class starts the task's cycle, and that class.
    u32 cycleEvents = 0;
    u32 cycleClass = 0;

    bool ready = true;
    bool deleted = false;
    kx::Ident awaited = 0;
    Time deadline = never;
    Fiber fiber;
};

class Scheduler {
public:
    Time now() const { return now_; }
    // Null in an event, and in the code that drives the controller.
    Task* running() const { return running_; }

    // Tasks and other kernel objects draw on the same numbers.
    kx::Ident newIdent() { return ++lastIdent_; }

    // Follow it with preempt() when the new task may outrank the caller.
    kx::Ident spawn(std::string name, kx::Priority priority, Callback body);
    Task* find(kx::Ident ident);
    Task* findByName(std::string_view name);
    void setPriority(Task& task, kx::Priority priority);
    void remove(Task& task);
    void removeAllTasks();

    // Lets a ready task that outranks the running one go first.
    void preempt();
    // With a deadline that is not in the future, the task sleeps until the next event.
    void sleepUntil(Time deadline) { wait(0, deadline); }
    // Makes the tasks that wait on the object test their conditions again.
    void notify(kx::Ident object);

    // False when the time limit, given as to the kernel's calls, ran out first.
    template <typename Condition>
    bool await(kx::Ident object, u32 timeLimit, Condition holds)
    {
        const Time deadline = timeLimit == kx::waitForever ? never : now_ + timeLimit;
        while (!holds()) {
            if (now_ >= deadline)
                return false;
            wait(object, deadline);
        }
        return true;
    }

    // A period of 0 makes an event that happens once.
    void schedule(Time due, Time period, Callback event);

    // Lets time pass until `done`, which may be empty, holds while all tasks wait. False when `end` came first.
    bool runUntil(const std::function<bool()>& done, Time end);
    // Runs the code as a task above all others, and returns as soon as it has ended. While it runs, the
    // task does `work` when that names one.
    void runAsTask(kx::ProgramId program, const Callback& code, CycleWork work = {});

private:
    struct Event {
        Time due;
        Time period;
        Callback happen;
    };

    void wait(kx::Ident object, Time deadline);
    void sortTasks();
    Task* highestReady();
    bool runOneTask();
    Time nextEventTime() const;
    void advanceTo(Time time);

    std::list<Task> tasks_; // by falling priority
    std::list<Event> events_;
    Task* running_ = nullptr;
    Time now_ = 0;
    kx::Ident lastIdent_ = 0;
    bool inEvent_ = false;
};

} // namespace vrd7::host::os
