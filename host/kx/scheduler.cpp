/*
 * Runs tasks as fibers that give up the processor only by pausing, and moves a virtual clock when
 * none is ready. The driving code resumes one task at a time through runOneTask(); wait(),
 * preempt() and remove() lead back there. Once all tasks wait, advanceTo() fires the due events
 * and readies the tasks whose deadlines have come. The code relies on the task list being sorted,
 * so each change of priority sorts it again.
 */
#include "host/kx/scheduler.h"

#include "host/kx/fatal.h"

namespace vrd7::host::os {
namespace {

// The sizes that the modules ask for are meant for a 32-bit controller without sanitizers.
constexpr std::size_t taskStackSize = 512 << 10;

constexpr kx::Priority topPriority = UINT32_MAX;
constexpr Time longestCall = toTime(std::chrono::hours{1});

} // namespace

Task::Task(kx::Ident id, std::string taskName, kx::Priority level, Callback body)
    : ident{id}, name{std::move(taskName)}, priority{level}, fiber{std::move(body), taskStackSize}
{
}

kx::Ident Scheduler::spawn(std::string name, kx::Priority priority, Callback body)
{
    // A std::list keeps its elements in place, so pointers to tasks survive this and the sorting.
    const kx::Ident ident = tasks_.emplace_back(newIdent(), std::move(name), priority, std::move(body)).ident;
    sortTasks();
    return ident;
}

Task* Scheduler::find(kx::Ident ident)
{
    for (Task& task : tasks_)
        if (task.ident == ident)
            return &task;
    return nullptr;
}

Task* Scheduler::findByName(std::string_view name)
{
    for (Task& task : tasks_)
        if (!name.empty() && task.name == name)
            return &task;
    return nullptr;
}

void Scheduler::setPriority(Task& task, kx::Priority priority)
{
    // The sort is stable: a task raised to 5 goes behind those already at 5, one lowered to 5 goes
    // ahead of them.
    task.priority = priority;
    sortTasks();
    preempt();
}

void Scheduler::sortTasks()
{
    tasks_.sort([](const Task& a, const Task& b) { return a.priority > b.priority; });
}

void Scheduler::remove(Task& task)
{
    if (&task == running_) {
        // It stands on the stack that has to go, so runOneTask() finishes the job.
        task.deleted = true;
        task.fiber.pause();
    }
    tasks_.remove_if([&](const Task& other) { return &other == &task; });
}

void Scheduler::removeAllTasks()
{
    if (running_ != nullptr)
        fatal("a task cannot stop the controller that it runs on");
    tasks_.clear();
}

void Scheduler::preempt()
{
    // While a task runs it is itself ready, so highestReady() is not null here. An equal priority
    // does not preempt.
    if (running_ != nullptr && highestReady()->priority > running_->priority)
        running_->fiber.pause();
}

void Scheduler::wait(kx::Ident object, Time deadline)
{
    if (running_ == nullptr)
        fatal("only a task can wait: make this call through Controller::call");
    // All three must be set before the pause, because notify() and advanceTo() decide by them when
    // the task goes on.
    running_->ready = false;
    running_->awaited = object;
    running_->deadline = deadline;
    running_->fiber.pause();
}

void Scheduler::notify(kx::Ident object)
{
    // This only marks tasks as ready. Whether the condition holds is tested by await() once the
    // task runs again.
    for (Task& task : tasks_)
        task.ready = task.ready || task.awaited == object;
    preempt();
}

void Scheduler::schedule(Time due, Time period, Callback event)
{
    events_.push_back({due, period, std::move(event)});
}

bool Scheduler::runUntil(const std::function<bool()>& done, Time end)
{
    if (running_ != nullptr)
        fatal("a task cannot run the controller that it runs on; for a low stack there is runOnLowStack");
    for (;;) {
        while (runOneTask()) {
        }
        if (done && done())
            return true;
        const Time next = nextEventTime();
        if (next > end)
            break;
        advanceTo(next);
    }
    // The clock may move here without an event, so a condition on the time gets one more test.
    now_ = std::max(now_, end);
    return done && done();
}

void Scheduler::runAsTask(kx::ProgramId program, const Callback& code, CycleWork work)
{
    // Program and work are put back afterwards, because a running task executes this directly, in
    // the midst of its own work. The captured references stay valid for a new task too, as
    // runAsTask() returns only when that task is gone.
    const auto runAsProgram = [&] {
        const kx::ProgramId outer = std::exchange(running_->program, program);
        const CycleWork outerWork = running_->cycleWork;
        if (work.what != nullptr)
            running_->cycleWork = work;
        code();
        running_->program = outer;
        running_->cycleWork = outerWork;
    };
    if (running_ != nullptr)
        return runAsProgram();

    const kx::Ident task = spawn({}, topPriority, runAsProgram);
    const Time end = now_ + longestCall;
    // Looks the task up by its identifier, since runOneTask() destroys it when it ends. If it
    // waits, other tasks and the clock go on.
    while (find(task) != nullptr) {
        if (now_ > end)
            fatal("a call into the modules has not returned after an hour");
        if (!runOneTask())
            advanceTo(nextEventTime());
    }
}

Task* Scheduler::highestReady()
{
    for (Task& task : tasks_)
        if (task.ready)
            return &task;
    return nullptr;
}

bool Scheduler::runOneTask()
{
    Task* task = highestReady();
    if (task == nullptr)
        return false;
    running_ = task;
    task->fiber.resume();
    running_ = nullptr;
    if (task->deleted || task->fiber.finished())
        tasks_.remove_if([task](const Task& other) { return &other == task; });
    return true;
}

Time Scheduler::nextEventTime() const
{
    Time next = never;
    for (const Event& event : events_)
        next = std::min(next, event.due);
    // A deadline that has passed is left out, or the clock would stand still. At 1000, a task with
    // deadline 900 wakes with the next event, say at 2000.
    for (const Task& task : tasks_)
        if (!task.ready && task.deadline > now_)
            next = std::min(next, task.deadline);
    return next;
}

void Scheduler::advanceTo(Time time)
{
    if (std::exchange(inEvent_, true))
        fatal("an event cannot let time pass");
    now_ = time;
    // The next iterator is taken after the callback, so an event added by a callback is visited in
    // the same pass.
    for (auto event = events_.begin(); event != events_.end();) {
        const bool due = event->due <= now_;
        if (due) {
            event->due += event->period;
            event->happen();
        }
        event = due && event->period == 0 ? events_.erase(event) : std::next(event);
    }
    for (Task& task : tasks_)
        task.ready = task.ready || task.deadline <= now_;
    inEvent_ = false;
}

} // namespace vrd7::host::os
