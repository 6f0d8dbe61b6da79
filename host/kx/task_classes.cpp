/*
 * Runs the cyclic work of the controller and offers the platform's calls that enter, withdraw and
 * look up that work. Each class gets one task, which sleeps to the next multiple of its cycle and
 * then runs its callback lists in a fixed order. Programs and subscriptions are known by
 * identifiers that carry the class number, so a call that gets only an identifier can find the
 * class.
 */
#include "host/kx/fatal.h"
#include "host/kx/system.h"
#include "shared/text.h"

namespace vrd7::host::os {
namespace {

constexpr kx::Priority firstClassPriority = 248;
// Leaves room for subscribers just above a class, and for helpers just below it.
constexpr kx::Priority priorityStep = 3;

// An identifier is a serial number times this, plus the number of the class.
constexpr u32 idsPerSerial = 256;

[[noreturn]] void runTaskClass(TaskClass& taskClass, Scheduler& scheduler)
{
    // Cycles start at multiples of the cycle time, not at a distance from the last end. With a
    // cycle of 2000, a task that asks at 4500 wakes at 6000, and so does one that asks at exactly
    // 4000.
    const Time cycle = toTime(taskClass.options.cycle);
    const u32 number = taskClass.options.number;
    Task& task = *scheduler.running();
    // Takes the ids of hooks and subscriptions, so that task.program stays 0 while they run and
    // _TcGetCurrentProgramId() answers notCyclic.
    u32 noProgram = 0;
    for (;;) {
        scheduler.sleepUntil(nextMultiple(scheduler.now(), cycle));
        task.cycleWork = {"a hook", number};
        taskClass.inputHooks.run(noProgram);
        taskClass.subscriptions.run(noProgram);
        task.cycleWork = {"a program", number};
        taskClass.dynamicPrograms.run(task.program);
        taskClass.userPrograms.run(task.program);
        task.cycleWork = {"a hook", number};
        taskClass.outputHooks.run(noProgram);
        task.cycleWork = {};
    }
}

void sendEvents(kx::Ident ident, u32 mask)
{
    Scheduler& scheduler = theSystem().scheduler;
    // The task is looked up at each event, as it may have been deleted since it subscribed. The
    // bits must be set before notify(), which can switch to the subscriber at once.
    if (Task* task = scheduler.find(ident)) {
        task->events |= mask;
        scheduler.notify(ident);
    }
}

// The caller passes its own name, under which a failure can be injected, and a pointer to the
// member to be read.
kx::Status readTime(std::string_view function, u32 number, Duration TaskClassOptions::*time, u32* microseconds)
{
    if (const kx::Status failure = injectedFailure(function))
        return failure;
    const TaskClass* taskClass = theSystem().taskClasses.find(number);
    if (taskClass == nullptr)
        return kx::notFound;
    *microseconds = static_cast<u32>((taskClass->options.*time).count());
    return kx::ok;
}

// Returns the identifier of the new entry, or 0 when there is no such class.
u32 enter(u32 number, CallbackList TaskClass::*list, Callback callback)
{
    TaskClasses& classes = theSystem().taskClasses;
    TaskClass* taskClass = classes.find(number);
    if (taskClass == nullptr)
        return 0;
    const u32 id = classes.newId(*taskClass);
    (taskClass->*list).add(std::move(callback), id);
    return id;
}

kx::Status withdraw(u32 id, CallbackList TaskClass::*list)
{
    // Only the given list of the class is searched, so a program's identifier cannot withdraw a
    // subscription.
    TaskClass* taskClass = theSystem().taskClasses.classOf(id);
    return taskClass != nullptr && (taskClass->*list).remove(id) ? kx::ok : kx::invalidIdent;
}

kx::ProgramId createProgram(std::string_view function, std::string_view name, kx::TaskBody body, void* argument,
                            u32 number)
{
    // The name serves only to select an injected failure. The caller gets 0 for that as well as
    // for an unknown class.
    if (injectedFailure(function, name) != kx::ok)
        return 0;
    return enter(number, &TaskClass::dynamicPrograms, [body, argument] { body(argument); });
}

} // namespace

bool CallbackList::remove(u32 id)
{
    // Only marks the entry, because its callback may be the one that is running; run() erases it
    // later. A second removal of the same entry returns false.
    for (Entry& entry : entries_)
        if (entry.id == id)
            return !std::exchange(entry.removed, true);
    return false;
}

void CallbackList::run(u32& current)
{
    // A callback added during the run goes to the end and still has its turn in this pass. Erasing
    // waits until the callback has returned. clear() must not be called from here, as it would
    // destroy the entry in use.
    for (auto entry = entries_.begin(); entry != entries_.end();) {
        if (!entry->removed) {
            current = entry->id;
            entry->callback();
        }
        entry = entry->removed ? entries_.erase(entry) : std::next(entry);
    }
    current = 0;
}

kx::Priority TaskClass::priority() const
{
    // Class 1 gets 248, class 2 gets 245 and class 8 gets 227. A subscriber to class 2 at 246 thus
    // still ranks below class 1 and its helper at 247.
    return firstClassPriority - priorityStep * (options.number - 1);
}

TaskClasses::TaskClasses(const std::vector<TaskClassOptions>& classes)
{
    for (const TaskClassOptions& options : classes) {
        // A cycle of 0, which toTime() also makes of a negative one, would lead to a division by
        // zero in nextMultiple().
        if (options.number < 1 || options.number > kx::taskClassCount || find(options.number) != nullptr ||
            toTime(options.cycle) == 0)
            fatal("task classes need different numbers from 1 to 8, and a cycle time");
        classes_.push_back({options});
    }
}

TaskClass* TaskClasses::find(u32 number)
{
    for (TaskClass& taskClass : classes_)
        if (taskClass.options.number == number)
            return &taskClass;
    return nullptr;
}

TaskClass& TaskClasses::at(u32 number)
{
    TaskClass* taskClass = find(number);
    if (taskClass == nullptr)
        fatal("the controller's options name no task class ", std::to_string(number));
    return *taskClass;
}

u32 TaskClasses::newId(const TaskClass& taskClass)
{
    // Serial 5 in class 3 gives 5 * 256 + 3 = 1283, and 1283 % 256 is 3 again. Serials start at 1,
    // which leaves 0 free to mean failure, and they run on after powerOff(), so that an old
    // identifier does not match a new entry.
    return ++lastSerial_ * idsPerSerial + taskClass.options.number;
}

TaskClass* TaskClasses::classOf(u32 id)
{
    return find(id % idsPerSerial);
}

void TaskClasses::start(Scheduler& scheduler)
{
    if (std::exchange(started_, true))
        return;
    // The tasks keep references to the class and the scheduler, so both must outlive them. The
    // classes stand in a std::list and do not move.
    for (TaskClass& taskClass : classes_)
        scheduler.spawn({}, taskClass.priority(), [&] { runTaskClass(taskClass, scheduler); });
}

void TaskClasses::powerOff()
{
    // Lets start() spawn the tasks again. The hooks and user programs stay entered.
    started_ = false;
    for (TaskClass& taskClass : classes_) {
        taskClass.subscriptions.clear();
        taskClass.dynamicPrograms.clear();
    }
}

extern "C" {

kx::Status GetTaskclassCycleTime(u32 taskClass, u32* microseconds)
{
    return readTime(__func__, taskClass, &TaskClassOptions::cycle, microseconds);
}

kx::Status GetTaskclassMaxCycleTime(u32 taskClass, u32* microseconds)
{
    return readTime(__func__, taskClass, &TaskClassOptions::tolerance, microseconds);
}

kx::EventHandle SubscribeTaskclassKxEvent(u32 number, u32 event, kx::Ident task, u32 mask, kx::Priority* priority)
{
    const TaskClass* taskClass = theSystem().taskClasses.find(number);
    if (taskClass == nullptr || event != kx::cycleStartEvent || injectedFailure(__func__) != kx::ok)
        return 0;
    *priority = taskClass->priority() + 1;
    // The subscription is entered even when no such task exists; its events then go nowhere.
    if (Task* subscriber = theSystem().scheduler.find(task)) {
        subscriber->cycleEvents |= mask;
        subscriber->cycleClass = number;
    }
    return enter(number, &TaskClass::subscriptions, [task, mask] { sendEvents(task, mask); });
}

kx::Status UnsubscribeKxEvent(kx::EventHandle handle)
{
    return withdraw(handle, &TaskClass::subscriptions);
}

kx::ProgramId _cypCreateDynamicProg(kx::TaskBody body, void* argument, u32 taskClass, u32)
{
    return createProgram(__func__, {}, body, argument, taskClass);
}

kx::ProgramId _cypCreateDynamicProgEx(kx::TaskBody body, void* argument, u32 taskClass, u32, const char* name)
{
    return createProgram(__func__, name, body, argument, taskClass);
}

kx::Status _cypDeleteDynamicProg(kx::ProgramId program)
{
    return withdraw(program, &TaskClass::dynamicPrograms);
}

kx::Status _TcGetCurrentProgramId(kx::ProgramId* program)
{
    const Task* task = theSystem().scheduler.running();
    *program = task != nullptr ? task->program : 0;
    return *program != 0 ? kx::ok : kx::notCyclic;
}

u32 _cypGetTcNo(kx::ProgramId program)
{
    // Only the remainder of the identifier counts, so this also answers for a program that has
    // been deleted.
    const TaskClass* taskClass = theSystem().taskClasses.classOf(program);
    return taskClass != nullptr ? taskClass->options.number : 0;
}

char* _TcNo2Name(u32 taskClass, char* name, u32 size)
{
    if (theSystem().taskClasses.find(taskClass) == nullptr)
        return nullptr;
    return TextBuilder{{name, size}}.format("Cyclic #%u", taskClass).wasCut() ? nullptr : name;
}

// The handle of a class is its number.
kx::TaskClassHandle _TcGetHandle(const char* name)
{
    // Builds the name of each class and compares, so "Cyclic #4" gives 4 if class 4 exists. For a
    // missing class _TcNo2Name() returns null, and the search goes on.
    char candidate[kx::taskClassNameSize];
    for (u32 number = 1; number <= kx::taskClassCount; ++number)
        if (_TcNo2Name(number, candidate, sizeof candidate) != nullptr && std::string_view{name} == candidate)
            return number;
    return 0;
}

kx::Priority _TcInfoGetCyclicPriority(kx::TaskClassHandle handle)
{
    // An unknown handle stops the program, including the 0 that _TcGetHandle() returns when it
    // finds nothing.
    return theSystem().taskClasses.at(handle).priority();
}

u32 _TcInfoGetCycleOutputReleaseDisplacement(kx::TaskClassHandle handle)
{
    return static_cast<u32>(theSystem().taskClasses.at(handle).options.outputDisplacement.count());
}

} // extern "C"
} // namespace vrd7::host::os
