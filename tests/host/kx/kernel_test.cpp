#include "tests/host/kx/fixture.h"

namespace vrd7::host {
namespace {

using Kernel = BareController;

TEST_F(Kernel, RunsTheHighestPriorityFirstAndJumpsOverSleeps)
{
    spawn("Low", 10, [&] {
        note("low");
        spawn("Urgent", 200, noting("urgent"));
        note("low goes on");
    });
    spawn("High", 20, [&] {
        note("high");
        RtkSleepTaskUsec(150'000'001);
        note("high woke");
    });
    controller.runFor(200s);
    EXPECT_THAT(notes, ElementsAre("high@0", "low@0", "urgent@0", "low goes on@0", "high woke@150000001"));
}

TEST_F(Kernel, ASleepOfZeroLetsLowerTasksRunAndEndsAtTheNextEvent)
{
    controller.after(700us, noting("event"));
    spawn("High", 20, [&] {
        RtkSleepTaskUsec(0);
        note("high");
    });
    spawn("Low", 10, noting("low"));
    controller.runFor(300us);
    controller.runFor(1ms);
    EXPECT_THAT(notes, ElementsAre("low@0", "event@700", "high@700"));
}

TEST_F(Kernel, FindsEveryKindOfObjectByNameAndRefusesANameTwice)
{
    kx::Ident fifo = 0, semaphore = 0, section = 0, found = 0;
    ASSERT_EQ(RtkCreateFifo("Fifo", 16, 0, &fifo), kx::ok);
    ASSERT_EQ(RtkCreateSemaphoreEx("Semaphore", false, &semaphore), kx::ok);
    ASSERT_EQ(RtkCreateCriticalSection("Section", &section), kx::ok);
    const kx::Ident task = spawn("Task", 10, [] {});

    for (const auto& [name, ident] :
         {std::pair{"Fifo", fifo}, {"Semaphore", semaphore}, {"Section", section}, {"Task", task}}) {
        EXPECT_EQ(RtkGetIdent(name, &found), kx::ok);
        EXPECT_EQ(found, ident);
        EXPECT_EQ(RtkCreateFifo(name, 16, 0, &found), kx::alreadyExists);
    }

    controller.runFor(0us);
    EXPECT_EQ(RtkDeleteFifo(fifo), kx::ok);
    EXPECT_EQ(RtkGetIdent("Task", &found), kx::notFound);
    EXPECT_EQ(RtkGetIdent("Fifo", &found), kx::notFound);
    EXPECT_EQ(RtkWriteFifo(fifo, &found, sizeof found), kx::invalidIdent);
}

TEST_F(Kernel, AFifoIsSizedInBytesAndKeepsTheOrder)
{
    kx::Ident fifo = 0;
    RtkCreateFifo("Fifo", 10, 0, &fifo);
    const u32 messages[] = {1, 2, 3};
    EXPECT_EQ(RtkWriteFifo(fifo, &messages[0], 4), kx::ok);
    EXPECT_EQ(RtkWriteFifo(fifo, &messages[1], 4), kx::ok);
    EXPECT_EQ(RtkWriteFifo(fifo, &messages[2], 4), kx::full);

    spawn("Reader", 20, [&] {
        for (u32 message = 0; RtkReadFifo(fifo, &message, 4, kx::waitForever) == kx::ok;)
            note(std::to_string(message));
        note("deleted");
    });
    spawn("Writer", 10, [&] {
        RtkSleepTaskUsec(50);
        RtkWriteFifo(fifo, &messages[2], 4);
        note("written");
        RtkDeleteFifo(fifo);
    });
    controller.runFor(1ms);
    EXPECT_THAT(notes, ElementsAre("1@0", "2@0", "3@50", "written@50", "deleted@50"));
}

TEST_F(Kernel, ASemaphoreHasTwoStatesAndAWaitCanTimeOut)
{
    kx::Ident semaphore = 0;
    RtkCreateSemaphoreEx("Semaphore", false, &semaphore);
    EXPECT_EQ(RtkAcquireSemaphore(semaphore, kx::noWait), kx::timedOut);
    RtkReleaseSemaphore(semaphore);
    RtkReleaseSemaphore(semaphore);
    controller.after(400us, [&] { RtkReleaseSemaphore(semaphore); });

    controller.call([&] {
        for (int round = 0; round < 3; ++round)
            note(RtkAcquireSemaphore(semaphore, 300) == kx::ok ? "got" : "missed");
    });
    EXPECT_THAT(notes, ElementsAre("got@0", "missed@300", "got@400"));
}

TEST_F(Kernel, ACriticalSectionIsRecursiveAndKeepsOthersOut)
{
    kx::Ident section = 0;
    RtkCreateCriticalSection("Section", &section);
    spawn("Holder", 10, [&] {
        RtkEnterCriticalSection(section);
        RtkEnterCriticalSection(section);
        RtkSleepTaskUsec(100);
        RtkLeaveCriticalSection(section);
        RtkSleepTaskUsec(100);
        RtkLeaveCriticalSection(section);
        note("left");
    });
    spawn("Rival", 20, [&] {
        RtkSleepTaskUsec(10);
        EXPECT_EQ(RtkLeaveCriticalSection(section), kx::notOwner);
        RtkEnterCriticalSection(section);
        note("rival inside");
    });
    controller.runFor(1ms);
    EXPECT_THAT(notes, ElementsAre("rival inside@200", "left@200"));
}

TEST_F(Kernel, DeletingEndsATaskWhereverItStands)
{
    kx::Ident fifo = 0;
    RtkCreateFifo("Fifo", 4, 0, &fifo);
    u32 message = 0;
    const kx::Ident reader = spawn("Reader", 10, [&] {
        RtkReadFifo(fifo, &message, 4, kx::waitForever);
        note("reader");
    });
    const kx::Ident sleeper = spawn("Sleeper", 10, [&] {
        RtkSleepTaskUsec(500);
        note("sleeper");
    });
    kx::Ident self = 0;
    self = spawn("Self", 10, [&] {
        RtkDeleteTask(self);
        note("self");
    });
    controller.runFor(100us);

    EXPECT_EQ(RtkDeleteTask(reader), kx::ok);
    EXPECT_EQ(RtkDeleteTask(sleeper), kx::ok);
    EXPECT_EQ(RtkDeleteTask(self), kx::invalidIdent);
    RtkWriteFifo(fifo, &message, 4);
    spawn("Reader", 10, noting("on a stack that was left in mid-call"));
    controller.runFor(1ms);
    EXPECT_THAT(notes, ElementsAre("on a stack that was left in mid-call@100"));
}

TEST_F(Kernel, WaitingOutsideATaskSaysWhatToDo)
{
    EXPECT_DEATH(RtkSleepTaskUsec(1), "Controller::call");
}

} // namespace
} // namespace vrd7::host
