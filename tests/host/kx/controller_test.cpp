#include "platform/anchor.h"
#include "platform/memory.h"
#include "platform/task_classes.h"
#include "tests/host/kx/fixture.h"

namespace vrd7::host {
namespace {

using LifeCycle = BareController;

TEST_F(LifeCycle, AllModulesGetPhase0BeforeAnyGetsPhase1)
{
    for (const std::string name : {"a", "b"})
        controller.addModuleEntries(
            {[=, this](int phase) { note(name + std::to_string(phase)); }, [=, this] { note(name + " exit"); }});
    controller.atStop(noting("stop"));
    controller.start();
    controller.stop();
    controller.stop();
    EXPECT_THAT(notes, ElementsAre("a0@0", "b0@0", "a1@0", "b1@0", "b exit@0", "a exit@0", "stop@0", "stop@0"));
}

TEST_F(LifeCycle, ARestartKeepsTheApplicationAndDropsWhatModulesMade)
{
    u32& counter = controller.variable<u32>("Counter");
    controller.addProgram(1, [&] { ++counter; });
    controller.start();
    kx::Ident ident = 0;
    void* block = nullptr;
    RtkCreateFifo("Fifo", 16, 0, &ident);
    SM_malloc(kx::systemPool, 62, &block);
    (*GetRpsAnchorAddress(0))->firstNcElement = static_cast<u8*>(block);
    spawn("Task", 10, [] { RtkSleepTaskUsec(1'000'000); });
    _cypCreateDynamicProg(invoke, keep(noting("dynamic")), 1, 0);
    ERRxwarning(29499, 7, "before");
    controller.runCycles(1);

    controller.unload();
    controller.start();
    EXPECT_EQ(RtkGetIdent("Fifo", &ident), kx::ok);
    controller.runCycles(1);
    controller.restart();
    controller.runCycles(1);

    EXPECT_EQ(counter, 3u);
    EXPECT_THAT(notes, ElementsAre("dynamic@1000", "dynamic@2000"));
    EXPECT_EQ(RtkGetIdent("Fifo", &ident), kx::notFound);
    EXPECT_EQ(RtkGetIdent("Task", &ident), kx::notFound);
    EXPECT_EQ(controller.allocatedBlockCount(), 0u);
    EXPECT_EQ((*GetRpsAnchorAddress(0))->firstNcElement.bits(), 0u);
    EXPECT_EQ(controller.logbookText(), "warning 29499, info 7: before\n");

    u32 length = 0, kind = 0;
    ASSERT_EQ(PVx_access("Counter", &block, &length, &kind), kx::ok);
    EXPECT_THAT(std::tuple(block, length, kind), testing::FieldsAre(&counter, 4, 1));
    EXPECT_NE(PVx_access("Count", &block, &length, &kind), kx::ok);
}

TEST_F(LifeCycle, NamesCanBeHiddenAndCallsMadeToFail)
{
    void* function = nullptr;
    EXPECT_EQ(sysSymFindByName("_moGetFirst"), reinterpret_cast<void*>(&_moGetFirst));
    controller.hide("_moGetFirst");
    EXPECT_EQ(sysSymFindByName("_moGetFirst"), nullptr);
    controller.hide("late");
    controller.exportSymbol("late", &invoke);
    controller.exportSymbol("shown", &invoke);
    EXPECT_NE(SystemGotSearch("late", &function), kx::ok);
    EXPECT_EQ(SystemGotSearch("shown", &function), kx::ok);
    EXPECT_EQ(function, reinterpret_cast<void*>(&invoke));

    kx::Ident ident = 0;
    controller.fail("RtkCreateCriticalSection", {.subject = "Second", .status = 55});
    EXPECT_EQ(RtkCreateCriticalSection("First", &ident), kx::ok);
    EXPECT_EQ(RtkCreateCriticalSection("Second", &ident), 55);
    controller.clearFailures();
    EXPECT_EQ(RtkCreateCriticalSection("Second", &ident), kx::ok);
    EXPECT_DEATH(controller.fail("SM_maloc"), "no function SM_maloc");
}

TEST(Controllers, FollowOneAnotherWithNothingLeftOver)
{
    for (const bool simulation : {true, false, true}) {
        Controller controller{withoutModules({.version = "V282", .simulationTarget = simulation})};
        const kx::Anchor& anchor = **GetRpsAnchorAddress(0);
        EXPECT_EQ(std::string(anchor.version, 4), "V282");
        EXPECT_EQ(anchor.targetKind == 3, simulation);
        EXPECT_EQ(u32{anchor.ticks}, 0u);

        u32& variable = controller.variable<u32>("Variable");
        EXPECT_EQ(std::exchange(variable, 5), 0u);
        kx::Ident ident = 0;
        const auto sleep = [](void*) { RtkSleepTaskUsec(10'000'000); };
        EXPECT_EQ(RtkCreateTask("Task", 10, 4096, 4096, 0, sleep, nullptr, &ident), kx::ok);
        controller.start();
        controller.runFor(1s);
    }
}

} // namespace
} // namespace vrd7::host
