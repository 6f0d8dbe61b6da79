/*
 * Boots simulated machines in prepared states and checks what the manager logs, which tasks exist
 * and what status its allocations return. A Preparation is a function applied to the controller
 * after the machine is built and before it runs, so helpers can be nested and put into tables of
 * cases. Every table row gets a machine of its own, so an injected failure does not carry over to
 * the next row. Tests that compare the logbook exactly use a machine without the library, so that
 * the manager's entries stand alone.
 */
#include "nc_manager/objects/records.h"
#include "tests/support/manager_access.h"
#include "tests/support/test_machine.h"

#include <dlfcn.h>

namespace vrd7::host {
namespace {

using namespace std::chrono_literals;
using kx::LogLevel;
using testing::Contains;
using testing::ElementsAre;
using testing::ElementsAreArray;
using testing::Field;
using testing::HasSubstr;
using testing::IsEmpty;

using Preparation = std::function<void(Controller&)>;

// X and V share node 1 while Y has node 2 to itself, which lets a test tell an effect on one drive
// from an effect on both.
MachineDescription threeAxes()
{
    return {.drives = {{.node = 1, .axes = {{.name = "X"}, {.name = "V", .type = ncV_AXIS}}},
                       {.node = 2, .axes = {{.name = "Y"}}}}};
}

Preparation hiding(std::vector<std::string> functions)
{
    // The names are captured by copy because the preparation runs after this function has
    // returned. An empty list gives a preparation that changes nothing.
    return [functions](Controller& controller) {
        for (const std::string& function : functions)
            controller.hide(function);
    };
}

Preparation failing(const std::string& function, const Failure& failure = {})
{
    // Capturing a reference parameter with [=] copies the object it refers to, so the preparation
    // stays valid after the temporaries passed in are gone.
    return [=](Controller& controller) { controller.fail(function, failure); };
}

// Without dynamic programs the manager installs kernel tasks.
Preparation withKernelTasks(const Preparation& more = {})
{
    return [more](Controller& controller) {
        // Hiding the function that deletes dynamic programs is enough to switch the manager to
        // kernel tasks; creating programs need not fail.
        controller.hide("_cypDeleteDynamicProg");
        // The default argument is an empty std::function, and calling that would throw
        // std::bad_function_call.
        if (more)
            more(controller);
    };
}

Preparation installing(const std::string& name, u16 version = softwareVersion)
{
    // Without an explicit version the module has the manager's own version, so a test that is
    // about versions has to pass one.
    return [=](Controller& controller) {
        controller.install(buildModuleImage({.name = name, .version = version, .type = kx::libraryModule}));
    };
}

Preparation configuring(const std::vector<InterfaceConfiguration>& interfaces)
{
    // The first argument of configurationData stays empty, so a case is described by its
    // interfaces alone.
    return [=](Controller& controller) {
        controller.removeModule("VRD7MAP");
        controller.install(buildNcDataModule("vrd7cfg", configurationModule, configurationData({}, interfaces)));
    };
}

LogEntry failure(u32 number, u32 info = 128)
{
    return {number, info, LogLevel::error, "VRD7MAN"};
}

LogEntry error(const std::string& text, u32 info = 0)
{
    // These entries share the number 10560 and differ in their text, so the text is what tells one
    // cause from another.
    return {10560, info, LogLevel::error, text};
}

// The library would only add its own complaint about a manager that has not started.
MachineDescription managerAlone()
{
    MachineDescription description = threeAxes();
    description.controller.library = false;
    return description;
}

void expectNoTask()
{
    // Vrd7CyclicTC1 exists in the kernel task variant and not with dynamic programs; one list of
    // names serves both variants.
    for (const char* name : {"Vrd7NcIdleTask", "Vrd7CyclicTC1", "Vrd7NcLinkTask", "Vrd7McCycTC2"})
        EXPECT_FALSE(kernelHas(name)) << name;
}

u32 ncCyclesIn(Machine& machine, const nc_list_head& list, Duration time)
{
    // A reference, not a copy: the second read has to see the ticks counted while the machine
    // runs. The unsigned difference stays right even if the counter wraps in between.
    const u32& counter = static_cast<const man::nc_list&>(list).nc_tick;
    const u32 before = counter;
    machine.runFor(time);
    return counter - before;
}

TEST(Startup, WorksOnEveryKindOfOperatingSystemAndLeavesNoTaskBehind)
{
    // The manager must start on all of these. Hiding _moGetNext alone is survived here, whereas
    // the refusal test hides _moAttach and _SS_get_tab along with it and expects all three to be
    // reported.
    const std::pair<const char*, Preparation> systems[] = {
        {"complete", hiding({})},
        {"older data objects", hiding({"_moGetNext"})},
        {"unnamed programs", hiding({"_cypCreateDynamicProgEx"})},
        {"kernel tasks", withKernelTasks()},
        {"no extras", hiding({"_siosGetTimeStamp", "_siosGetTimeUsec", "_siosGetTickUsec", "_siosClockGetTime",
                              "DT_TO_DTStructure", "_TcNo2Name", "FileCopy", "plGetNodeInfo"})},
    };
    for (const auto& [name, prepare] : systems) {
        SCOPED_TRACE(name);
        TestMachine machine{threeAxes()};
        prepare(machine.controller());
        ASSERT_TRUE(machine.boot());
        EXPECT_EQ(machine.axis("Y").message.error_count, 0);
        EXPECT_EQ(machine.axis("Y").encoder.units, 1000u) << "from its init-parameter module";
        // The std::string makes this a comparison of characters; two const char pointers would be
        // compared by address.
        EXPECT_EQ(kernelHas("Vrd7CyclicTC1"), name == std::string{"kernel tasks"});
        // The list has to be fetched before the unload, since afterwards allocate answers
        // noManager. The kept reference is what lets the counter be read once more.
        const nc_list_head& list = ncList();
        // Ten cycles in 20 ms mean a cycle of 2 ms.
        EXPECT_EQ(ncCyclesIn(machine, list, 20ms), 10u);

        machine.controller().unload();
        expectNoTask();
        // A cyclic task or event subscription left behind would go on raising the counter, even if
        // its name had disappeared from the kernel.
        EXPECT_EQ(ncCyclesIn(machine, list, 20ms), 0u);
        EXPECT_EQ(allocate(alloc::ncList).status, Status::noManager);
    }
}

TEST(Startup, PublishesTheCycleTimeOfItsTaskClass)
{
    MachineDescription description = threeAxes();
    description.settings.taskClass = 2;
    TestMachine machine{description};
    machine.runFor(50ms);

    const nc_list_head& list = ncList();
    // Entry 0 describes the class in use and the further entries are indexed by class number. With
    // class 2, entries 0 and 2 therefore both show 10000 us, and entry 1 stays at zero.
    EXPECT_EQ(list.task_classes[0].tc_cycle_us, 10000u);
    EXPECT_EQ(list.task_classes[0].slot, 2u);
    EXPECT_EQ(list.task_classes[1].tc_cycle_us, 0u);
    EXPECT_EQ(list.task_classes[2].tc_cycle_us, 10000u);
    EXPECT_EQ(list.tick_cnt * list.tick_us, 50000u);
    // 50 ms hold five cycles of 10 ms; with the 2 ms cycle seen in the first test there would be
    // 25.
    EXPECT_EQ(ncCyclesIn(machine, list, 50ms), 5u);
}

TEST(Startup, ComparesTheSystemVersionByItsDigitsFirst)
{
    // The letter decides only when the digits are equal, and its case does not matter. A300 passes
    // because 300 is above 282 although A is below V; W282 passes by its letter.
    for (const char* version : {"V282", "v282", "W282", "V300", "A300"})
        EXPECT_TRUE(man::KX_has_min_version(version, "V282")) << version;
    // Z199 fails by its digits in spite of its high letter, and U282 fails by its letter because
    // the digits are equal.
    for (const char* version : {"V281", "U282", "u282", "Z199"})
        EXPECT_FALSE(man::KX_has_min_version(version, "V282")) << version;
}

TEST(Startup, EveryRefusalHasItsOwnLogbookEntries)
{
    const LogEntry notAvailable = error("KX functions not available");
    const struct {
        Preparation prepare;
        std::vector<LogEntry> entries;
        // Rows without a third member keep this answer. The rows up to the failing SM_malloc
        // expect noManager and the later ones managerNotStarted, so the answer also tells how far
        // the start got.
        Status answer = Status::managerNotStarted;
    } refusals[] = {
        {[](Controller&) { std::memcpy((*GetRpsAnchorAddress(0))->version, "V281", 4); },
         {error("VRD7MAN: QG7 KX < V2.82", 128)},
         Status::noManager},
        {hiding({"_moGetNext", "_moAttach", "_SS_get_tab"}),
         {{10760, 0x102, LogLevel::error, "\"_moGetNext\" (see info)"},
          {10760, 0x102, LogLevel::error, "\"_moAttach\" (see info)"},
          {10760, 0x2, LogLevel::error, "\"_SS_get_tab\" (see info)"},
          notAvailable},
         Status::noManager},
        {hiding({"_cypGetTcNo"}), {error("_cypGetTcNo"), notAvailable}, Status::noManager},
        {[](Controller& controller) { controller.removeModule("vrd7man"); }, {failure(10503)}, Status::noManager},
        {installing("QlwVrdDrv"), {error("\"vrd7man\" and \"QlwVrdDrv\" exist on target", 128)}, Status::noManager},
        {failing("SM_malloc"), {failure(10522)}, Status::noManager},
        {[](Controller& controller) { controller.removeModule("vrd7cfg"); }, {failure(10550, 32041)}},
        {configuring({{.name = "IF", .nodes = {3, 3}}}), {failure(10551, 3), failure(10550, 32078)}},
        {configuring({{.name = "CAN", .kind = InterfaceKind::can, .nodes = {1}}}), {failure(10550, 32086)}},
        {hiding({"plAction"}), {error("\"plAction\" (see info)", kx::notFound)}},
        {hiding({"ncda_wr"}), {error("\"ncda_wr\" (see info)", kx::notFound)}},
        {failing("_cypCreateDynamicProgEx", {.subject = "Vrd7NcLinkTask"}),
         {error("Too few cyclic objects configured or task class 'Cyclic #3' not configured"),
          error("Vrd7NcLinkTask: installation: cypCreateDynamicProg() failed")}},
        {failing("GetTaskclassCycleTime"), {error("GetTaskclassCycleTime(1)", kx::deviceError)}},
        {failing("GetTaskclassMaxCycleTime"), {error("GetTaskclassMaxCycleTime(1)", kx::deviceError)}},
        {withKernelTasks(failing("RtkCreateTask", {.subject = "Vrd7NcLinkTask"})),
         {error("Create NC Task (see info)", kx::deviceError), error("Vrd7NcLinkTask: Installation")}},
        {withKernelTasks(failing("SubscribeTaskclassKxEvent")),
         {error("Subscribe NC Task"), error("Vrd7CyclicTC1: Installation")}},
        {withKernelTasks(failing("RtkSetTaskPriority")),
         {error("Priority NC Task (see info)", kx::deviceError), error("Vrd7CyclicTC1: Installation")}},
    };
    // Taken by copy because the table is const and the closing entry is appended to the row's
    // entries below.
    for (auto refusal : refusals) {
        SCOPED_TRACE(toString(refusal.entries.front()));
        TestMachine machine{managerAlone()};
        refusal.prepare(machine.controller());
        machine.runFor(2s);

        // Every refused start ends with 10530, so it is added here and not repeated in the rows.
        // ElementsAreArray then demands exactly these entries in this order.
        refusal.entries.push_back(failure(10530));
        EXPECT_THAT(machine.controller().logbook(), ElementsAreArray(refusal.entries));
        EXPECT_EQ(allocate(alloc::ncList).status, refusal.answer);
        expectNoTask();
        EXPECT_THAT(machine.drive(1).log(), IsEmpty()) << "a manager that has not started drives nothing";
    }
}

TEST(Startup, LogsTheSizeOfAnAllocationThatFails)
{
    TestMachine machine{managerAlone()};
    // Two allocations succeed and the third one fails.
    machine.controller().fail("SM_malloc", {.after = 2}); // the element and the configuration come first
    machine.start();

    // 2 * 1000 * 20 is 40000 bytes, a lower bound for the failed request. The info must exceed it,
    // whereas the same number 10522 carries 128 when the very first allocation fails.
    constexpr u32 traceRing = 2 * 1000 * 20;
    EXPECT_THAT(
        machine.controller().logbook(),
        ElementsAre(testing::AllOf(Field(&LogEntry::number, 10522u), Field(&LogEntry::info, testing::Gt(traceRing))),
                    failure(10530)));
}

TEST(Startup, AConfigurationWithoutAxesIsOnlyAWarning)
{
    TestMachine machine{managerAlone()};
    // The interface has no nodes, so the configuration is valid but yields no axis.
    configuring({{.name = "IF"}})(machine.controller());
    machine.start();

    EXPECT_THAT(machine.logbookTexts(), ElementsAre("VRD7MAN: No axis configured", "VRD7MAN"));
    // The number 10530 also closes a refused start, but there its level is error. Whoever
    // evaluates the logbook has to look at the level as well.
    EXPECT_EQ(machine.controller().logbook().back(), (LogEntry{10530, 128, LogLevel::warning, "VRD7MAN"}));
}

TEST(Startup, StaysPassiveWhenTheAnchorSaysSo)
{
    MachineDescription description = managerAlone();
    description.controller.passive = true;
    TestMachine machine{description};
    machine.runFor(1s);

    // An empty logbook is what sets the passive state apart from a refusal, which would leave at
    // least 10530.
    EXPECT_THAT(machine.controller().logbook(), IsEmpty());
    EXPECT_EQ(allocate(alloc::ncList).status, Status::noManager);
    expectNoTask();
}

TEST(Startup, SaysWhenItRunsOnTheSimulationTarget)
{
    MachineDescription description = managerAlone();
    description.controller.simulationTarget = true;
    TestMachine machine{description};
    machine.start();
    EXPECT_THAT(machine.controller().logbook(),
                Contains(LogEntry{10561, 128, LogLevel::information, "KXsim: VORDAN Simulation"}));
}

TEST(Startup, SharesTheChainWithOtherManagers)
{
    for (const u8 version : {2, 3}) {
        TestMachine machine{managerAlone()};
        auto& foreign = machine.controller().make(nc_list_ele{.version = version, .owner = 0x90});
        (*GetRpsAnchorAddress(0))->firstNcElement = reinterpret_cast<u8*>(&foreign);
        machine.start();

        // An element of version 2 gets the manager linked behind it. With version 3 the manager
        // logs 10501, does not start and leaves the foreign element's link at zero.
        EXPECT_EQ(foreign.next != 0, version == 2);
        if (version == 2)
            EXPECT_EQ(allocate(alloc::ncList).status, ncOK);
        else
            EXPECT_THAT(machine.controller().logbook(), ElementsAre(failure(10501), failure(10530)));
    }
}

Preparation occupying(const char* name)
{
    return [name](Controller&) {
        kx::Ident ident = 0;
        // A semaphore is enough to take the name, even where the manager wants a fifo, a task or a
        // critical section. The ident is dropped because nothing but the name matters.
        RtkCreateSemaphoreEx(name, false, &ident);
    };
}

TEST(Startup, AStartUpErrorReachesEveryObjectAndNoDriveIsTouched)
{
    const auto noSection = [](const char* name) { return failing("RtkCreateCriticalSection", {.subject = name}); };
    // Most rows come in pairs for one kernel object: a name already taken gives info 0, and a
    // failing creation gives the next number with the kernel's status as info. The outdated Sekvo
    // module at the end stands alone.
    const struct {
        Preparation prepare;
        u16 number;
        u32 info = 0;
    } cases[] = {
        {occupying("Vrd7MsgFifo"), 32500},
        {failing("RtkCreateFifo"), 32501, kx::deviceError},
        {occupying("Vrd7CmdSema"), 32502},
        {noSection("Vrd7CmdSema"), 32503, kx::deviceError},
        {occupying("Vrd7NcIdleTask"), 32504},
        {failing("RtkCreateTask"), 32505, kx::deviceError},
        {occupying("Vrd7NetTrCritS"), 32509},
        {noSection("Vrd7NetTrCritS"), 32510, kx::deviceError},
        {occupying("Vrd7GlVarCritS"), 32513},
        {noSection("Vrd7GlVarCritS"), 32514, kx::deviceError},
        {occupying("Vrd7NwcCritS"), 32515},
        {noSection("Vrd7NwcCritS"), 32516, kx::deviceError},
        {installing("Sekvo", softwareVersion - 1), 32281},
    };
    for (const auto& test : cases) {
        SCOPED_TRACE(test.number);
        TestMachine machine{threeAxes()};
        test.prepare(machine.controller());
        machine.runFor(2s);

        for (const char* name : {"X", "V", "Y"}) {
            const Allocation axis = accessByName(name);
            EXPECT_EQ(axis.status, Status::initError);
            // The address is delivered in spite of initError, so that a caller can read the cause
            // in the axis record.
            EXPECT_EQ(axis.address, &machine.axis(name));
            EXPECT_EQ(machine.axis(name).message.shown, (err_rec{ParId::none, Error{test.number}, test.info}));
            EXPECT_EQ(machine.axis(name).message.error_count, 1);
        }
        EXPECT_EQ(allocate(alloc::netGlobal).status, Status::initError);
        EXPECT_NE(allocate(alloc::netGlobal).address, nullptr);
        // Unlike a refusal, such an error does not abandon the start: the manager stays present
        // and reports through its objects.
        EXPECT_THAT(machine.controller().logbook(), testing::Not(Contains(failure(10530))));
        EXPECT_THAT(machine.drive(1).log(), IsEmpty());
    }
}

TEST(Startup, AnInvalidAttributeStopsTheManagerOrOnlyItsOwnDrive)
{
    MachineDescription description = threeAxes();
    // The attribute belongs to X, but V on the same node reports the error too, while Y on the
    // other node is initialised as usual.
    description.drives[0].axes[0].attributes = {{"NetworkInit", "Sometimes"}};
    {
        TestMachine machine{description};
        machine.boot();
        EXPECT_EQ(accessByName("V").status, Status::initError);
        EXPECT_THAT(machine.takeErrors(machine.axis("V")), ElementsAre(Error{32167}));
        EXPECT_EQ(machine.axis("X").network.init, 0);
        EXPECT_EQ(machine.axis("Y").network.init, 1);
    }
    // The wrong attribute of X is still in the description. Y is checked because it did not suffer
    // from that one, so its error must come from the manager's attribute.
    description.managerAttributes = {{"NetworkInit", "BasisInitOff"}};
    TestMachine machine{description};
    machine.start();
    EXPECT_EQ(machine.axis("Y").message.shown.number, Error{32164});
}

TEST(Startup, ASafeMotionControllerMustNotBeOlder)
{
    // 0x500F is the value directly below 0x5010, which the log text writes as 5.01.0. The bool
    // given to Times becomes 1 for the older version and 0 for the equal one.
    for (const u16 version : {0x500F, 0x5010}) {
        TestMachine machine{threeAxes()};
        installing("Sekvo", version)(machine.controller());
        machine.start();
        EXPECT_THAT(machine.logbookTexts(), Contains("VRD7MAN: Sekvo version < 5.01.0").Times(version == 0x500F));
    }
}

// As a loader would that does not call the exit entry first.
void callInitEntry(Machine& machine, std::initializer_list<i32> phases)
{
    // For a library that is already loaded, dlopen returns the same instance, so the entry works
    // on the state the manager has at that moment.
    void* const entry = dlsym(dlopen("VRD7MAN.so", RTLD_LAZY), "__QVZ__ENTRY_INIT__");
    for (const i32 phase : phases)
        machine.controller().call([&] { EXPECT_EQ(reinterpret_cast<i32 (*)(i32)>(entry)(phase), 0); });
}

TEST(Startup, ASecondLoadFindsTheOldFifo)
{
    for (const bool exits : {false, true}) {
        TestMachine machine{managerAlone()};
        machine.start();
        // The reference is kept across the second load to see whether the chain has grown behind
        // this element.
        const auto& first = *(*GetRpsAnchorAddress(0))->firstNcElement.as<nc_list_ele>();
        callInitEntry(machine, {2, -1});
        EXPECT_EQ(accessByName("X").status, ncOK) << "other phases do nothing";
        if (exits)
            machine.controller().unload();
        // Phases 0 and 1 together make up a start, while 2 and -1 above had no effect.
        callInitEntry(machine, {0, 1});

        // After the unload the old element has no owner, so the new start appends another one and
        // the link becomes non-zero. Without the unload the old element is taken over and the link
        // stays zero.
        EXPECT_EQ(first.next != 0, exits) << "only an element that still has its owner is used again";
        // The fifo of the first load still has its name in both cases, which gives the same error
        // as an occupied Vrd7MsgFifo.
        EXPECT_EQ(machine.axis("X").message.shown.number, Error{32500});
    }
}

TEST(Startup, ComesUpAgainAfterARestart)
{
    TestMachine machine{threeAxes()};
    ASSERT_TRUE(machine.boot());
    machine.restart();
    // The restart must reset the flag; otherwise the second boot could succeed on the result of
    // the first.
    EXPECT_EQ(machine.axis("X").network.init, 0);
    EXPECT_TRUE(machine.boot());
}

TEST(Startup, KeepsTheIdleTaskWithinTheUserPriorities)
{
    // Both limits are inclusive: 10 and 220 pass, 9 and 221 are replaced by 10. A priority of 0 is
    // accepted without a warning although it is below 10.
    const std::pair<const char*, const char*> cases[] = {{"0", nullptr},
                                                         {"9", "PrioNcIdleTask < 10 => 10"},
                                                         {"10", nullptr},
                                                         {"220", nullptr},
                                                         {"221", "PrioNcIdleTask > 220 => 10"}};
    for (const auto& [priority, warning] : cases) {
        MachineDescription description = managerAlone();
        description.managerAttributes = {{"PrioNcIdleTask", priority}};
        TestMachine machine{description};
        EXPECT_TRUE(machine.boot()) << priority;
        // Where no warning is expected, the search is for the arrow found in both warnings and
        // must find nothing.
        EXPECT_THAT(machine.logbookTexts(), Contains(HasSubstr(warning ? warning : "=>")).Times(warning ? 1 : 0));
    }
}

} // namespace
} // namespace vrd7::host
