/*
 * Carries out the kernel calls on tasks, fifos, semaphores and critical sections, with all state
 * in theSystem(). Tasks live in the scheduler and the other objects in the kernel's tables, but
 * they share one space of names, and ident 0 means that there is none. A call that has to wait
 * gives the scheduler a condition under the object's ident; a call that changes the object
 * notifies that ident, so that waiting tasks can go on. Calls that an injected failure can hit ask
 * for it before they change anything.
 */
#include "host/kx/system.h"

namespace vrd7::host::os {
namespace {

// Tasks are not entered in kernel.names, so both places have to be searched.
kx::Ident identOf(const char* name)
{
    if (const Task* task = theSystem().scheduler.findByName(name))
        return task->ident;
    const kx::Ident* object = lookUp(theSystem().kernel.names, name);
    return object != nullptr ? *object : 0;
}

// An injected failure wins over alreadyExists. Since identOf() covers tasks too, a fifo cannot
// take the name of a task.
kx::Status checkCreation(std::string_view function, const char* name)
{
    if (const kx::Status failure = injectedFailure(function, name))
        return failure;
    return identOf(name) != 0 ? kx::alreadyExists : kx::ok;
}

// Names the object but does not make it: the caller must add the object under the new ident. On
// refusal neither the ident nor the names change.
kx::Status enterName(std::string_view function, const char* name, kx::Ident* ident)
{
    if (const kx::Status refusal = checkCreation(function, name))
        return refusal;
    *ident = theSystem().scheduler.newIdent();
    theSystem().kernel.names[name] = *ident;
    return kx::ok;
}

template <typename Object>
kx::Status create(std::string_view function, const char* name, std::map<kx::Ident, Object>& objects,
                  const Object& object, kx::Ident* ident)
{
    if (const kx::Status refusal = enterName(function, name, ident))
        return refusal;
    objects[*ident] = object;
    return kx::ok;
}

// Waits until `take` has got what it wants from the object, which may be deleted meanwhile.
template <typename Object, typename Take>
kx::Status awaitObject(std::map<kx::Ident, Object>& objects, kx::Ident ident, u32 timeLimit, Take take)
{
    Object* object = nullptr;
    const bool inTime = theSystem().scheduler.await(ident, timeLimit, [&] {
        // The object is looked up at each test, because a pointer kept from an earlier one would
        // dangle once the object is deleted. A missing object ends the wait, and the null pointer
        // then becomes invalidIdent below.
        object = lookUp(objects, ident);
        return object == nullptr || take(*object);
    });
    if (!inTime)
        return kx::timedOut;
    return object != nullptr ? kx::ok : kx::invalidIdent;
}

// Stops the program when the caller does the work of a cycle, which a call that may wait would hold up. A fatal entry
// that the modules have just written into the logbook is shown with the message, since it may say more.
void refuseWaitInCycle(std::string_view call, u32 timeLimit = kx::waitForever)
{
    const System& system = theSystem();
    const Task* task = system.scheduler.running();
    // Waiting is allowed with a time limit of noWait, outside any task, and in a task that is not
    // doing the work of a cycle.
    if (timeLimit == kx::noWait || task == nullptr || task->cycleWork.what == nullptr) [[likely]]
        return;
    const CycleWork& work = task->cycleWork;
    std::string problem = task->name.empty() ? work.what : task->name + " in " + work.what;
    // Task class 0 stands for the system tick, which belongs to no class.
    problem += work.taskClass != 0 ? " of task class Cyclic #" + std::to_string(work.taskClass) : " of the system tick";
    problem += " must not wait, but calls ";
    problem += call;
    if (!system.logbook.empty() && system.logbook.back().level == kx::LogLevel::fatal)
        problem += "; the logbook says: " + system.logbook.back().text;
    fatal(problem);
}

// Code outside any task counts as caller 0, and can own a critical section as such.
kx::Ident caller()
{
    const Task* task = theSystem().scheduler.running();
    return task != nullptr ? task->ident : 0;
}

// The ident itself is the index, so no search is needed. Slots whose ident belongs to another kind
// of object are null, and give invalidIdent like an ident beyond the end.
CriticalSection* findSection(kx::Ident ident)
{
    const auto& sections = theSystem().kernel.criticalSections;
    return ident < sections.size() ? sections[ident].get() : nullptr;
}

[[gnu::noinline]] void awaitAdmission(kx::Ident ident, CriticalSection& section)
{
    theSystem().scheduler.await(ident, kx::waitForever, [&section] {
        const bool admitted = section.admits(caller());
        // Once set, the mark stays until the section is left for good, where it tells
        // RtkLeaveCriticalSection() that a notification is needed.
        section.contended |= !admitted;
        return admitted;
    });
}

// The result points into the key of the map, and is valid only until that name is erased.
std::string_view nameOf(kx::Ident ident)
{
    for (const auto& entry : theSystem().kernel.names)
        if (entry.second == ident)
            return entry.first;
    return {};
}

} // namespace

extern "C" {

kx::Status RtkGetIdent(const char* name, kx::Ident* ident)
{
    *ident = identOf(name);
    return *ident != 0 ? kx::ok : kx::notFound;
}

kx::Status RtkCreateTask(const char* name, kx::Priority priority, u32, u32, u32, kx::TaskBody body, void* argument,
                         kx::Ident* task)
{
    if (const kx::Status refusal = checkCreation(__func__, name))
        return refusal;
    Scheduler& scheduler = theSystem().scheduler;
    *task = scheduler.spawn(name, priority, [body, argument] { body(argument); });
    // The ident has been stored by now, so a new task that gets to run here finds it in place.
    scheduler.preempt();
    return kx::ok;
}

kx::Status RtkDeleteTask(kx::Ident ident)
{
    Task* task = theSystem().scheduler.find(ident);
    if (task == nullptr)
        return kx::invalidIdent;
    if (const kx::Status failure = injectedFailure(__func__, task->name))
        return failure;
    theSystem().scheduler.remove(*task);
    return kx::ok;
}

kx::Status RtkSetTaskPriority(kx::Ident ident, kx::Priority priority)
{
    Task* task = theSystem().scheduler.find(ident);
    if (task == nullptr)
        return kx::invalidIdent;
    if (const kx::Status failure = injectedFailure(__func__, task->name))
        return failure;
    theSystem().scheduler.setPriority(*task, priority);
    return kx::ok;
}

kx::Status RtkSleepTaskUsec(u32 microseconds)
{
    Scheduler& scheduler = theSystem().scheduler;
    // No time limit is passed, so within a cycle even a sleep of 0 microseconds stops the program.
    refuseWaitInCycle(__func__);
    scheduler.sleepUntil(scheduler.now() + microseconds);
    return kx::ok;
}

kx::Status RtkReceiveTaskEvent(kx::Ident ident, u32 mask, u32, u32 timeLimit)
{
    Scheduler& scheduler = theSystem().scheduler;
    Task* task = scheduler.running();
    // A task can receive only its own events.
    if (task == nullptr || task->ident != ident)
        return kx::invalidIdent;
    const u32 cycleEvents = mask & task->cycleEvents;
    // Waiting for the event that starts a cycle means that the work of the last one is done. The
    // mark has to go before the check below, which would otherwise stop the program at the end of
    // each cycle.
    if (cycleEvents != 0 && task->cycleWork.what == ownCycle)
        task->cycleWork = {};
    refuseWaitInCycle(__func__, timeLimit);
    if (!scheduler.await(ident, timeLimit, [&] { return (task->events & mask) != 0; }))
        return kx::timedOut;
    // The work of a cycle begins only if one of its events has really come; another event in the
    // mask does not count. This must be tested before the events are cleared.
    if ((task->events & cycleEvents) != 0)
        task->cycleWork = {ownCycle, task->cycleClass};
    // All events in the mask are used up, including several that came together; those outside it
    // stay for a later call.
    task->events &= ~mask;
    return kx::ok;
}

kx::Status RtkCreateFifo(const char* name, u32 size, u32, kx::Ident* fifo)
{
    return create(__func__, name, theSystem().kernel.fifos, Fifo{.capacity = size}, fifo);
}

kx::Status RtkDeleteFifo(kx::Ident fifo)
{
    KernelObjects& kernel = theSystem().kernel;
    if (const kx::Status failure = injectedFailure(__func__, nameOf(fifo)))
        return failure;
    if (kernel.fifos.erase(fifo) == 0)
        return kx::invalidIdent;
    // The name is copied into a string of its own, since nameOf() points into the entry that is
    // being erased.
    kernel.names.erase(std::string{nameOf(fifo)});
    // Tasks that wait for the fifo wake up, no longer find it and return invalidIdent.
    theSystem().scheduler.notify(fifo);
    return kx::ok;
}

kx::Status RtkWriteFifo(kx::Ident ident, const void* message, u32 length)
{
    Fifo* fifo = lookUp(theSystem().kernel.fifos, ident);
    if (fifo == nullptr)
        return kx::invalidIdent;
    if (const kx::Status failure = injectedFailure(__func__, nameOf(ident)))
        return failure;
    // A message goes in whole or not at all: with a capacity of 100 and 90 bytes held, 10 more fit
    // and 11 are refused. The difference cannot wrap, as this test keeps the content within the
    // capacity.
    if (length > fifo->capacity - fifo->bytes.size())
        return kx::full;
    const u8* bytes = static_cast<const u8*>(message);
    fifo->bytes.insert(fifo->bytes.end(), bytes, bytes + length);
    theSystem().scheduler.notify(ident);
    return kx::ok;
}

kx::Status RtkReadFifo(kx::Ident ident, void* message, u32 length, u32 timeLimit)
{
    refuseWaitInCycle(__func__, timeLimit);
    return awaitObject(theSystem().kernel.fifos, ident, timeLimit, [&](Fifo& fifo) {
        // A read takes exactly length bytes, or leaves the fifo as it is and waits. A length
        // beyond the capacity can never be met, so such a read ends only by its time limit or the
        // deletion of the fifo.
        if (fifo.bytes.size() < length)
            return false;
        copyBytes({static_cast<u8*>(message), length}, fifo.bytes);
        fifo.bytes.erase(fifo.bytes.begin(), fifo.bytes.begin() + length);
        return true;
    });
}

kx::Status RtkCreateSemaphoreEx(const char* name, bool available, kx::Ident* semaphore)
{
    return create(__func__, name, theSystem().kernel.semaphores, Semaphore{available}, semaphore);
}

kx::Status RtkAcquireSemaphore(kx::Ident ident, u32 timeLimit)
{
    refuseWaitInCycle(__func__, timeLimit);
    // The exchange tests and takes in one step: it returns true to the one that found the
    // semaphore available, and leaves it taken.
    return awaitObject(theSystem().kernel.semaphores, ident, timeLimit,
                       [](Semaphore& semaphore) { return std::exchange(semaphore.available, false); });
}

kx::Status RtkReleaseSemaphore(kx::Ident ident)
{
    Semaphore* semaphore = lookUp(theSystem().kernel.semaphores, ident);
    if (semaphore == nullptr)
        return kx::invalidIdent;
    // The semaphore is a flag and not a count, so two releases in a row allow only one
    // acquisition.
    semaphore->available = true;
    theSystem().scheduler.notify(ident);
    return kx::ok;
}

kx::Status RtkCreateCriticalSection(const char* name, kx::Ident* section)
{
    if (const kx::Status refusal = enterName(__func__, name, section))
        return refusal;
    auto& sections = theSystem().kernel.criticalSections;
    // Ident 7 needs 8 slots. This relies on newIdent() giving rising numbers, since a smaller one
    // would cut off sections that exist. Each section is allocated on its own, so that the
    // reference held in awaitAdmission() outlives a growth of the vector.
    sections.resize(*section + 1);
    sections.back() = std::make_unique<CriticalSection>();
    return kx::ok;
}

kx::Status RtkEnterCriticalSection(kx::Ident ident)
{
    CriticalSection* section = findSection(ident);
    if (section == nullptr)
        return kx::invalidIdent;
    const kx::Ident owner = caller();
    if (!section->admits(owner)) [[unlikely]]
        awaitAdmission(ident, *section);
    section->owner = owner;
    // Entries are counted, and the section is free again only after as many leaves.
    ++section->depth;
    return kx::ok;
}

kx::Status RtkLeaveCriticalSection(kx::Ident ident)
{
    CriticalSection* section = findSection(ident);
    if (section == nullptr)
        return kx::invalidIdent;
    // The owner is not reset by the last leave, so the depth has to be tested as well; otherwise a
    // second leave by the same task would count below 0.
    if (section->depth == 0 || section->owner != caller())
        return kx::notOwner;
    // Only the outermost leave looks at the mark and clears it. Without a refused task there is
    // nobody to wake, which spares the usual case a notification.
    if (--section->depth == 0 && std::exchange(section->contended, false))
        theSystem().scheduler.notify(ident);
    return kx::ok;
}

} // extern "C"
} // namespace vrd7::host::os
