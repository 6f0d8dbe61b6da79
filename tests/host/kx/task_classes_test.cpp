#include "platform/anchor.h"
#include "platform/hardware_tree.h"
#include "platform/task_classes.h"
#include "tests/host/kx/fixture.h"

namespace vrd7::host {
namespace {

using TaskClass = BareController;

// 0 for a caller that is no cyclic program.
u32 classOfCaller()
{
    kx::ProgramId program = 0;
    return _TcGetCurrentProgramId(&program) == kx::ok ? _cypGetTcNo(program) : 0;
}

TEST_F(TaskClass, ACycleHasAFixedOrder)
{
    controller.start();
    controller.runFor(9ms);

    controller.addProgram(2, noting("class 2"));
    controller.afterPrograms(1, noting("outputs"));
    controller.addProgram(1, noting("user"));
    _cypCreateDynamicProg(invoke, keep(noting("dynamic")), 1, 0);
    kx::Ident task = 0;
    task = spawn("Subscriber", 2, [&] {
        while (RtkReceiveTaskEvent(task, 1, 0, kx::waitForever) == kx::ok)
            note("subscriber");
    });
    kx::Priority priority = 0;
    ASSERT_NE(SubscribeTaskclassKxEvent(1, kx::cycleStartEvent, task, 1, &priority), 0u);
    RtkSetTaskPriority(task, priority);
    controller.beforePrograms(1, noting("inputs"));
    controller.every(2ms, noting("bus"));
    spawn("Background", kx::highestUserPriority, [&] {
        RtkSleepTaskUsec(1000);
        note("background");
    });

    controller.runCycles(1);
    EXPECT_THAT(notes, ElementsAre("bus@10000", "inputs@10000", "subscriber@10000", "dynamic@10000", "user@10000",
                                   "outputs@10000", "class 2@10000", "background@10000"));
}

TEST_F(TaskClass, ProgramsAndSubscriptionsCanBeWithdrawnEvenByThemselves)
{
    u32 user = 0;
    kx::ProgramId dynamic = _cypCreateDynamicProgEx(invoke, keep(noting("dynamic")), 1, 0, "Dynamic");
    user = controller.addProgram(1, [&] {
        controller.removeProgram(user);
        note("user");
    });
    kx::Ident task = 0;
    task = spawn("Subscriber", 2, [&] {
        kx::Priority priority = 0;
        const kx::EventHandle handle = SubscribeTaskclassKxEvent(1, kx::cycleStartEvent, task, 1, &priority);
        while (RtkReceiveTaskEvent(task, 1, 0, kx::waitForever) == kx::ok) {
            note("subscriber");
            UnsubscribeKxEvent(handle);
        }
    });
    controller.start();
    controller.runCycles(2);
    EXPECT_EQ(_cypDeleteDynamicProg(dynamic), kx::ok);
    EXPECT_EQ(_cypDeleteDynamicProg(dynamic), kx::invalidIdent);
    controller.runCycles(2);
    EXPECT_THAT(notes, ElementsAre("dynamic@1000", "user@1000", "subscriber@1000", "dynamic@2000"));
}

TEST_F(TaskClass, OnlyACyclicProgramHasAClass)
{
    std::vector<u32> classes;
    const auto record = [&] { classes.push_back(classOfCaller()); };
    record();
    controller.call(record);
    controller.callAs(2, [&] {
        controller.call(record);
        record();
    });
    controller.addProgram(3, record);
    controller.afterPrograms(3, record);
    controller.start();
    controller.runCycles(1, 3);
    EXPECT_THAT(classes, ElementsAre(0, 0, 0, 2, 3, 0));
    EXPECT_EQ(controller.now(), 20ms);
}

TEST_F(TaskClass, RunUntilStopsAtTheCycleThatMetTheCondition)
{
    int cycles = 0;
    controller.addProgram(1, [&] { ++cycles; });
    controller.start();
    EXPECT_TRUE(controller.runUntil([&] { return cycles == 7; }, 7ms));
    EXPECT_EQ(controller.now(), 7ms);
    EXPECT_FALSE(controller.runUntil([&] { return cycles == 100; }, 2500us));
    EXPECT_EQ(controller.now(), 9500us);
    controller.runCycles(1);
    EXPECT_EQ(cycles, 10);
}

TEST_F(TaskClass, TenIdleMinutesCostLittle)
{
    int cycles = 0;
    controller.addProgram(1, [&] { ++cycles; });
    controller.start();
    const std::clock_t before = std::clock();
    controller.runFor(10min);
    const double seconds = static_cast<double>(std::clock() - before) / CLOCKS_PER_SEC;
    RecordProperty("seconds", std::to_string(seconds));
    EXPECT_EQ(cycles, 600'000);
#if !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
    EXPECT_LT(seconds, 0.5);
#endif
}

TEST(TaskClassInformation, ComesFromTheOptions)
{
    Controller controller{withoutModules({.taskClasses = {{1, 400us, 800us, 100us}, {8, 50ms}}})};
    u32 cycle = 0, tolerance = 0;
    EXPECT_EQ(GetTaskclassCycleTime(1, &cycle), kx::ok);
    EXPECT_EQ(GetTaskclassMaxCycleTime(1, &tolerance), kx::ok);
    EXPECT_EQ(cycle, 400u);
    EXPECT_EQ(tolerance, 800u);

    char name[kx::taskClassNameSize];
    const kx::TaskClassHandle first = _TcGetHandle(_TcNo2Name(1, name, sizeof name));
    const kx::TaskClassHandle last = _TcGetHandle(_TcNo2Name(8, name, sizeof name));
    EXPECT_GT(_TcInfoGetCyclicPriority(first), _TcInfoGetCyclicPriority(last));
    EXPECT_GT(_TcInfoGetCyclicPriority(last) - 1, kx::highestUserPriority);

    i32 displacement = 0;
    EXPECT_EQ(_KXRegDirectGetLong("CYCLICSYSTEM/TASKCLASSES/TC#1/OutputDisplacement", &displacement), kx::ok);
    EXPECT_EQ(displacement, 100);
    EXPECT_EQ(_TcInfoGetCycleOutputReleaseDisplacement(first), 100u);

    EXPECT_EQ(GetTaskclassCycleTime(2, &cycle), kx::notFound);
    EXPECT_EQ(_TcNo2Name(2, name, sizeof name), nullptr);
    EXPECT_EQ(_cypCreateDynamicProg([](void*) {}, nullptr, 2, 0), 0u);
}

TEST(Clocks, FollowVirtualTime)
{
    const kx::DateTime newYearsEve{.year = 2027, .month = 12, .day = 31, .hour = 23, .minute = 59, .second = 59};
    Controller controller{withoutModules({.calendar = newYearsEve, .microsecondClock = 0xFFFFFFFF - 999'999})};
    controller.runFor(1'239'005us);

    EXPECT_EQ(u32{(*GetRpsAnchorAddress(0))->ticks}, 123u);
    EXPECT_EQ(RtkReadUsecCounter(), 239'005u);
    kx::DateTime now{};
    RtkGetRealTimeClock(&now);
    constexpr u8 saturday = 6;
    EXPECT_THAT(now, testing::FieldsAre(2028, 1, 1, saturday, 0, 0, 0, 239, 5));

    controller.setCalendar({.year = 1970, .month = 1, .day = 2});
    controller.runFor(1500ms);
    u32 seconds = 0, nanoseconds = 0;
    _siosClockGetTime(&seconds, &nanoseconds);
    EXPECT_EQ(seconds, 86'401u);
    EXPECT_EQ(nanoseconds, 500'000'000u);
}

} // namespace
} // namespace vrd7::host
