// The work of a cycle never waits: a kernel call that may wait there stops the program, and says who made it.
#include "platform/microsecond_io.h"
#include "platform/task_classes.h"
#include "tests/host/kx/fixture.h"

namespace vrd7::host {
namespace {

class WorkOfACycle : public BareController {
protected:
    void SetUp() override
    {
        ASSERT_EQ(RtkCreateFifo("Fifo", 16, 0, &fifo), kx::ok);
        ASSERT_EQ(RtkCreateSemaphoreEx("Semaphore", false, &semaphore), kx::ok);
        ASSERT_EQ(RtkCreateCriticalSection("Section", &section), kx::ok);
    }

    // A task that takes the class' cycle event with RtkReceiveTaskEvent, and does `work` in its cycle.
    kx::Ident subscribe(const char* name, u32 taskClass, Callback work, u32 timeLimit = kx::waitForever)
    {
        kx::Ident& task = subscribers_.emplace_back();
        task = spawn(name, 2, [&task, work = std::move(work), timeLimit] {
            for (;;)
                if (RtkReceiveTaskEvent(task, 1, 0, timeLimit) == kx::ok)
                    work();
                else
                    RtkSleepTaskUsec(100);
        });
        kx::Priority priority = 0;
        EXPECT_NE(SubscribeTaskclassKxEvent(taskClass, kx::cycleStartEvent, task, 1, &priority), 0u);
        RtkSetTaskPriority(task, priority);
        return task;
    }

    // A subscription to the system tick whose `start` does the work.
    void onTick(const Callback& work)
    {
        ASSERT_NE(_imgConsumerAlloc("Consumer"), 0u);
        kx::NotificationHandle handle = 0;
        const auto run = [](void* callback) {
            invoke(callback);
            return 1;
        };
        ASSERT_EQ(_siosSubscribeNotification("Consumer", kx::notifyEveryTick, run, run, run, keep(work), &handle),
                  kx::ok);
        ASSERT_EQ(_siosActivateNotification(handle), kx::ok);
    }

    // Reads the FIFO and acquires the semaphore without waiting: both are empty.
    void poll()
    {
        u32 message = 0;
        EXPECT_EQ(RtkReadFifo(fifo, &message, sizeof message, kx::noWait), kx::timedOut);
        EXPECT_EQ(RtkAcquireSemaphore(semaphore, kx::noWait), kx::timedOut);
    }

    kx::Ident fifo = 0;
    kx::Ident semaphore = 0;
    kx::Ident section = 0;

private:
    std::list<kx::Ident> subscribers_;
};

TEST_F(WorkOfACycle, ThatWaitsStopsTheProgramAndNamesTheCallAndWhoMadeIt)
{
    const struct {
        const char* call;
        Callback wait;
    } calls[]{
        {"RtkSleepTaskUsec", [] { RtkSleepTaskUsec(0); }},
        {"RtkReadFifo",
         [this] {
             u32 message = 0;
             RtkReadFifo(fifo, &message, sizeof message, kx::waitForever);
         }},
        {"RtkAcquireSemaphore", [this] { RtkAcquireSemaphore(semaphore, 500); }},
    };
    const struct {
        const char* doer;
        std::function<void(const Callback&)> run;
    } places[]{
        {"a program of task class Cyclic #2", [this](const Callback& wait) { controller.addProgram(2, wait); }},
        {"a program of task class Cyclic #1",
         [this](const Callback& wait) { _cypCreateDynamicProg(invoke, keep(wait), 1, 0); }},
        {"a program of task class Cyclic #3", [this](const Callback& wait) { controller.callAs(3, wait); }},
        {"a hook of task class Cyclic #1", [this](const Callback& wait) { controller.beforePrograms(1, wait); }},
        {"a hook of task class Cyclic #2", [this](const Callback& wait) { controller.afterPrograms(2, wait); }},
        {"a callback of the system tick", [this](const Callback& wait) { onTick(wait); }},
        {"Subscriber in its cycle of task class Cyclic #1",
         [this](const Callback& wait) { subscribe("Subscriber", 1, wait); }},
    };
    for (const auto& [doer, run] : places)
        for (const auto& [call, wait] : calls) {
            SCOPED_TRACE(std::string{doer} + ", " + call);
            const std::string message = std::string{doer} + " must not wait, but calls " + call;
            EXPECT_DEATH(
                {
                    run(wait);
                    controller.start();
                    controller.runCycles(1, 3);
                },
                message);
        }

    // Only the event that starts its cycle ends it.
    kx::Ident task = 0;
    task = subscribe("Subscriber", 1, [&task] { RtkReceiveTaskEvent(task, 2, 0, 500); });
    EXPECT_DEATH(
        {
            controller.start();
            controller.runCycles(1);
        },
        "Subscriber in its cycle of task class Cyclic #1 must not wait, but calls RtkReceiveTaskEvent");
}

TEST_F(WorkOfACycle, MayPollAndEnterACriticalSectionAndWaitsOutsideItGoOn)
{
    spawn("Holder", 10, [this] {
        RtkEnterCriticalSection(section);
        RtkSleepTaskUsec(25'000);
        note("holder leaves");
        RtkLeaveCriticalSection(section);
    });
    controller.beforePrograms(3, [this] { poll(); });
    subscribe("Subscriber", 3, [this] {
        poll();
        note("subscriber");
    });
    // Its time limit runs out before each event, and it sleeps.
    subscribe(
        "Sleeper", 3, [this] { note("sleeper"); }, 1000);
    controller.addProgram(3, [this] {
        poll();
        RtkEnterCriticalSection(section);
        note("program");
        RtkLeaveCriticalSection(section);
    });
    controller.start();
    controller.runFor(30ms);
    controller.call([this] {
        RtkSleepTaskUsec(500);
        note("call");
    });
    EXPECT_THAT(notes,
                ElementsAre("subscriber@20000", "sleeper@20000", "holder leaves@25000", "program@25000", "call@30500"));
}

} // namespace
} // namespace vrd7::host
