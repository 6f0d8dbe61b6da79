/*
 * Creates and removes the tasks that do the manager's cyclic work. A cyclic task is either a
 * dynamic program, which the system calls once per cycle, or a kernel task that loops in
 * run_every_cycle() and is woken by an event of its task class. Both ways leave their result in an
 * nc_task_rec, whose `dynamic` flag tells nc_task_delete() how to undo it. The record's name must
 * be filled in beforehand, because kernel objects are looked up and created by it.
 */
#include "nc_manager/tasks/install.h"

#include "nc_manager/startup/logbook.h"
#include "nc_manager/tasks/idle_only.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

// Only until the subscription has told the task class' own.
constexpr kx::Priority initial_priority = 2;
constexpr u32 stack_size = 0x2000;
constexpr u32 small_stack_size = 0x1000;
// The subscription and the wait in run_every_cycle() must use the same bit, or the task would not
// wake for its cycles.
constexpr u32 cycle_event_mask = 1;
constexpr u8 highest_usable_task_class = 4;

// The subscription ends before the task does, so that the task class has no deleted task left to
// signal. Testing each field lets this undo an installation that stopped half-way, and zeroing
// them makes a second call harmless.
void delete_kernel_task(nc_task_rec& task)
{
    if (task.handle != 0)
        UnsubscribeKxEvent(task.handle);
    if (task.ident != 0)
        RtkDeleteTask(task.ident);
    task.handle = 0;
    task.ident = 0;
}

// The task must exist already, as the subscription refers to its ident. A failure leaves the
// record half filled for the caller to clean up; the task class is noted only when both steps have
// worked.
bool couple_to_task_class(u8 task_class, nc_task_rec& task)
{
    kx::Priority priority = 0;
    task.handle = SubscribeTaskclassKxEvent(task_class, kx::cycleStartEvent, task.ident, cycle_event_mask, &priority);
    if (task.handle == 0) {
        log_error(0, "Subscribe NC Task");
        return false;
    }
    if (const kx::Status status = RtkSetTaskPriority(task.ident, priority); status != kx::ok) {
        log_error(status, "Priority NC Task (see info)");
        return false;
    }
    task.task_class = task_class;
    return true;
}

} // namespace

bool kernel_object_exists(const char* name)
{
    kx::Ident ident = 0;
    return RtkGetIdent(name, &ident) == kx::ok;
}

bool nc_task_install(u8 task_class, nc_task_rec& task, kx::TaskBody body, void* argument)
{
    if (kernel_object_exists(task.name)) {
        log_error(0, "NC Task already exists");
        return false;
    }
    const kx::Status status =
        RtkCreateTask(task.name, initial_priority, stack_size, stack_size, 0, body, argument, &task.ident);
    if (status != kx::ok) {
        log_error(status, "Create NC Task (see info)");
        return false;
    }
    // The kernel task exists from here on, so a failed coupling has to delete it. Otherwise its
    // name would stay taken, and the next attempt would end at the check above.
    const bool coupled = couple_to_task_class(task_class, task);
    if (!coupled)
        delete_kernel_task(task);
    return coupled;
}

bool nc_task_function_install_cyp(const os_fn& os, u8 task_class, nc_task_rec& task, kx::TaskBody body, void* argument,
                                  u32 options)
{
    const bool named = os._cypCreateDynamicProgEx != nullptr;
    // Only the Ex call takes a name. Without it, the log entry below links the program's number to
    // the task: program 0x1234 appears there as Cyclic_00001234.
    const kx::ProgramId program = named ? os._cypCreateDynamicProgEx(body, argument, task_class, options, task.name)
                                        : os._cypCreateDynamicProg(body, argument, task_class, options);
    if (program == 0) {
        log_error(0, "Too few cyclic objects configured or task class 'Cyclic #%u' not configured", task_class);
        log_error(0, "%s: installation: cypCreateDynamicProg() failed", task.name);
        return false;
    }
    if (!named)
        log_information(0, "NC task \"%s\" created (Cyclic_%.8x in task class 'Cyclic #%u')", task.name, program,
                        task_class);
    task.task_class = task_class;
    task.handle = program;
    // The handle now holds a program, not an event subscription. Without this flag,
    // nc_task_delete() would pass the program to UnsubscribeKxEvent().
    task.dynamic = true;
    return true;
}

bool install_cyclic_task(const os_fn& os, u8 task_class, nc_task_rec& task, cyclic_body body, void* argument)
{
    // The body must fit the kind of task: `once` returns to the system after each cycle, while a
    // kernel task needs the form that loops.
    if (os.dynamic_programs)
        return nc_task_function_install_cyp(os, task_class, task, body.once, argument, 0);
    const bool installed = nc_task_install(task_class, task, body.forever, argument);
    if (!installed)
        log_error(0, "%s: Installation", task.name);
    return installed;
}

void run_every_cycle(const nc_task_rec& task, kx::TaskBody once, void* argument)
{
    for (;;) {
        if (RtkReceiveTaskEvent(task.ident, cycle_event_mask, 0, kx::waitForever) == kx::ok) {
            // The mark covers just the call and is gone before the next wait, so
            // expect_idle_task() blames this task only for what it does within a cycle.
            const cycle_of_task cycle{task};
            once(argument);
        } else
            RtkSleepTaskUsec(kx::tickMicroseconds);
    }
}

// The priority can be asked only by handle and the handle only by name, hence the three steps. An
// empty result means that the number led to no name or no handle.
std::optional<kx::Priority> cyclic_priority_of(const os_fn& os, u8 task_class)
{
    char name[kx::taskClassNameSize];
    if (os._TcNo2Name(task_class, name, sizeof name) == nullptr) {
        log_error(0, "TcNo2Name returned NULL");
        return std::nullopt;
    }
    const kx::TaskClassHandle handle = os._TcGetHandle(name);
    if (handle == 0) {
        log_error(0, "TcGetHandle returned NULL");
        return std::nullopt;
    }
    return os._TcInfoGetCyclicPriority(handle);
}

// The ident goes straight into the record, but the handle is not touched. As there is no
// subscription, it should be 0 in the record, and delete_kernel_task() then skips that step.
bool create_kernel_task(nc_task_rec& task, kx::Priority priority, kx::TaskBody body, void* argument)
{
    if (kernel_object_exists(task.name)) {
        log_error(0, "%s already exists", task.name);
        return false;
    }
    const kx::Status status =
        RtkCreateTask(task.name, priority, small_stack_size, small_stack_size, 0, body, argument, &task.ident);
    if (status != kx::ok)
        log_error(status, "CreateTask %s error", task.name);
    return status == kx::ok;
}

bool log_installation(const nc_task_rec& task, bool installed, u32 info)
{
    if (installed)
        log_information(info, "%s: Install OK", task.name);
    else
        log_error(info, "%s: Install error", task.name);
    return installed;
}

// The handle of a dynamic program is deleted without a test, which is why `dynamic` is cleared
// along with it. For an empty record the flag is false, and the zero tests in delete_kernel_task()
// leave nothing to do.
void nc_task_delete(const os_fn& os, nc_task_rec& task)
{
    if (!task.dynamic) {
        delete_kernel_task(task);
        return;
    }
    os._cypDeleteDynamicProg(task.handle);
    task.handle = 0;
    task.dynamic = false;
}

task_class_info nc_get_taskclass_info(u8 task_class)
{
    if (task_class > highest_usable_task_class) {
        log_error(0, "Invalid task class number: %u", task_class);
        return {Error::invalidTaskClass};
    }
    task_class_info info;
    // A cycle time of 0 counts as unreadable even when the call succeeds, so a caller that gets
    // Error::none may divide by cycle_us.
    if (const kx::Status status = GetTaskclassCycleTime(task_class, &info.cycle_us);
        status != kx::ok || info.cycle_us == 0) {
        log_error(status, "GetTaskclassCycleTime(%u)", task_class);
        return {Error::cycleTimeUnreadable};
    }
    if (const kx::Status status = GetTaskclassMaxCycleTime(task_class, &info.tolerance_us); status != kx::ok) {
        log_error(status, "GetTaskclassMaxCycleTime(%u)", task_class);
        return {Error::maxCycleTimeUnreadable};
    }
    return info;
}

void enter_task_class(nc_list& list, u8 task_class, u32 cycle_us)
{
    TaskClassEntry& entry = list.task_classes[task_class];
    entry.slot = Addr32<task_class_slot>{&list.slot_of(task_class)}.bits();
    // Written after the slot, because a cycle time other than 0 is the sign that the entry is in
    // use; install_mc_taskclass_function() relies on it.
    publish(entry.tc_cycle_us, cycle_us);
}

} // namespace vrd7::man
