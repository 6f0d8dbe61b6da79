// What the manager and the interface modules agree on, and what happens when a module fails.
#include "nc_manager/zwi/transport.h"
#include "shared/text.h"
#include "tests/nc_manager/zwi/fixture.h"
#include "tests/support/traced_values.h"

namespace vrd7::host {
namespace {

using testing::FieldsAre;
using testing::IsSupersetOf;

MachineDescription withoutLibrary()
{
    MachineDescription description = mixedMachine();
    description.controller.library = false;
    return description;
}

TEST(Groups, DescribeTheirInterfacesAndNodes)
{
    MachineDescription description = mixedMachine();
    description.zwiInterfaces.push_back({.number = 4, .broadcastSize = 24});
    description.drives.push_back({.node = 9, .bus = 4, .axes = {{.name = "AnAxisWithAVeryLongNameIndeed"}}});
    description.drives.push_back(
        {.node = 3, .bus = 4, .axes = {{.name = "Pv", .attributes = {{"ZWI_AX_HwPv", "hw"}}}}});
    TestMachine machine{description};
    ASSERT_TRUE(machine.boot());

    const auto summary = [](AllocRequest request) {
        const zwi_group_rec& group = groupRecord(request);
        return std::tuple{group.task_class, group.cycle_us, group.if_count, group.node_count};
    };
    EXPECT_THAT(summary(alloc::firstZwiGroup), FieldsAre(2, 2000, 2, 3));
    EXPECT_THAT(summary(alloc::secondZwiGroup), FieldsAre(1, 1000, 1, 1));
    EXPECT_THAT(summary(alloc::simulationGroup), FieldsAre(2, 2000, 1, 1));

    const zwi_if_rec* interfaces = groupRecord(alloc::firstZwiGroup).interfaces;
    const zwi_if_rec& last = interfaces[1];
    EXPECT_THAT(std::tie(last.if_idx, last.node_count, last.broadcast_size), FieldsAre(2, 2, 24));
    EXPECT_EQ(textOf(interfaces[0].nodes->name), "Zwi_HW");
    EXPECT_EQ(textOf(last.nodes[0].name), "hw");
    EXPECT_EQ(textOf(last.nodes[1].name), "AnAxisWithAVeryLongNameInde");
    EXPECT_THAT(std::tie(last.nodes->user_output_length, last.nodes->user_input_length), FieldsAre(32, 40));
    EXPECT_EQ(last.nodes->acyclic_response.bits() - last.nodes->acyclic_request.bits(), 264U);

    EXPECT_THAT(machine.logbookTexts(), IsSupersetOf({"VRD7ZWI: TaskClassNumber = 2", "VRD7ZWI2: TaskClassNumber = 1",
                                                      "CopyQvModule(vrd7zwi)"}));
    EXPECT_THAT(tracedValues(TraceEvent::taskClassCycleTime), ElementsAre(2000, 2000, 2000, 1000));
}

TEST(Groups, WithoutTheLibraryAClientHasTheUserAreas)
{
    TestMachine machine{withoutLibrary()};
    ASSERT_TRUE(machine.boot());
    const auto output = [](u16 taskClass) {
        return allocate(alloc::ofDrive(ModuleKind::zwi, 1, 1, alloc::userOutput, taskClass << 8 | 20));
    };
    const zwi_node_rec& node = *groupRecord(alloc::secondZwiGroup).interfaces->nodes;
    EXPECT_THAT(output(1), FieldsAre(Status::ok, node.user_output.get()));
    EXPECT_EQ(node.user_output_length, 20);
    EXPECT_EQ(output(2).status, Status::taskClassNotAllowed);
}

TEST(Groups, AZwiDriveHasOneChannel)
{
    MachineDescription description = withoutLibrary();
    description.drives[1].axes.push_back({.name = "Second", .channel = 1});
    TestMachine machine{description};
    EXPECT_FALSE(machine.boot());
    EXPECT_EQ(machine.axis("Zwi").network.init, 1);
    EXPECT_THAT(machine.takeErrorRecords(machine.axis("Second")),
                ElementsAre(err_rec{.number = Error{32178}, .info = 1}));
}

TEST(Groups, TimeOutsFollowTheModulesSettings)
{
    TestMachine machine{withoutLibrary()};
    machine.start();
    groupRecord(alloc::firstZwiGroup).timeout_acyc_resp_usec = 20000;
    groupRecord(alloc::firstZwiGroup).timeout_cyc_resp_usec = 50000;
    groupRecord(alloc::simulationGroup).timeout_acyc_resp_usec = 109000;
    ASSERT_TRUE(machine.boot());

    const auto timeouts = [&](const char* name) {
        const man::nc_mod& mod = moduleOf(machine.axis(name));
        return std::pair{mod.acyc.timeout, mod.plk.cyc_timeout};
    };
    EXPECT_THAT(timeouts("Zwi"), FieldsAre(15, 25));
    EXPECT_THAT(timeouts("FastZwi"), FieldsAre(15, 20));
    EXPECT_THAT(timeouts("Simulated"), FieldsAre(50, 20));
    EXPECT_THAT(machine.controller().logbook(),
                IsSupersetOf({LogEntry{10561, 50000, kx::LogLevel::warning, "ZWI CFG timeout_cyc_resp_usec"},
                              LogEntry{10561, 109000, kx::LogLevel::warning, "SIM CFG timeout_acyc_resp_usec"}}));
}

TEST(Groups, AStartFunctionOfTheCopyIsMovedIntoTheOriginal)
{
    TestMachine machine{withoutLibrary()};
    machine.start();
    const auto inCodeOf = [&](const char* name) {
        const u8* address = nullptr;
        MO_read(machine.controller().moduleImage(name).data(), 1, 12, &address);
        return Addr32<const u8>{address}.bits();
    };
    // The images hold no code, so neither group may get as far as calling it.
    machine.controller().fail("GetTaskclassMaxCycleTime");
    groupRecord(alloc::firstZwiGroup).start_function = Addr32<ZwiStartFunction>::fromBits(inCodeOf("vrd7zwi2"));
    EXPECT_FALSE(machine.boot());
    EXPECT_EQ(groupRecord(alloc::firstZwiGroup).start_function.bits(), inCodeOf("vrd7zwi"));
    EXPECT_EQ(groupRecord(alloc::secondZwiGroup).start_function.bits(), inCodeOf("vrd7zwi2"));
}

TEST(Groups, AFailureStopsOnlyTheDrivesOfItsGroup)
{
    const auto removing = [](const char* module) {
        return [module](TestMachine& machine) {
            machine.start();
            machine.controller().removeModule(module);
        };
    };
    const auto starting = [](AllocRequest group, ZwiStartFunction* function) {
        return [=](TestMachine& machine) {
            machine.start();
            groupRecord(group).start_function = function;
        };
    };
    const struct {
        std::function<void(TestMachine&)> prepare;
        std::string_view axis;
        u16 error;
        std::string logged;
    } cases[] = {
        {removing("vrd7zwi"), "Zwi", 32229},
        {removing("vrd7sim"), "Simulated", 32232},
        {[](TestMachine& machine) { machine.controller().hide("_CopyQvmModuleByName"); }, "FastZwi", 32230,
         "Library vrd7zwi2 does not exist"},
        {starting(alloc::firstZwiGroup, nullptr), "Zwi", 32230, "VRD7ZWI StartFunction missing"},
        {starting(alloc::simulationGroup, [](zwi_group_rec*, zwi_group_rec*, const char*, u32) { return 7U; }),
         "Simulated", 32230, "VRD7SIM StartFunction error"},
        {[](TestMachine& machine) {
             machine.start();
             machine.controller().fail("plCECreate", {.subject = "%ID.SYSTIME", .status = 9});
         },
         "FastZwi", 32230, "plCECreate(%ID.SYSTIME)=9 for tc_no=1"},
        {[](TestMachine& machine) {
             machine.start();
             machine.controller().fail("_cypCreateDynamicProgEx");
             machine.controller().fail("_cypCreateDynamicProg");
         },
         "FastZwi", 32496},
    };
    for (const auto& failure : cases) {
        SCOPED_TRACE(std::to_string(failure.error) + " " + failure.logged);
        TestMachine machine{mixedMachine()};
        failure.prepare(machine);
        EXPECT_FALSE(machine.boot());
        machine.runFor(5s);
        for (const char* name : everyRoad)
            EXPECT_EQ(machine.axis(name).network.init != 0, name != failure.axis) << name;
        EXPECT_THAT(machine.takeErrors(machine.axis(failure.axis)), ElementsAre(Error{failure.error}));
        if (!failure.logged.empty()) {
            EXPECT_THAT(machine.logbookTexts(), Contains(failure.logged));
        }
    }
}

TEST(Groups, TheManagerDoesNotStartWithoutTheTaskClassOrTheSimulationsMemory)
{
    {
        MachineDescription description = withoutLibrary();
        description.controller.taskClasses.erase(description.controller.taskClasses.begin());
        TestMachine machine{description};
        machine.start();
        EXPECT_EQ(allocate(alloc::ncList).status, Status::managerNotStarted);
        EXPECT_THAT(machine.logbookTexts(), Contains("GetTaskclassCycleTime(1)"));
    }
    TestMachine machine{withoutLibrary()};
    machine.controller().fail("SM_malloc", {.after = 3}); // the element, the configuration, the objects
    machine.start();
    EXPECT_EQ(allocate(alloc::ncList).status, Status::managerNotStarted);
    EXPECT_THAT(machine.logbookTexts(), Contains("SM_malloc SIM_NcCfg memory"));
}

TEST(Mailbox, HoldsOneRequestAndNeverRepeatsACounter)
{
    TestMachine machine{withoutLibrary()};
    ASSERT_TRUE(machine.boot());
    man::nc_mod& mod = moduleOf(machine.axis("Zwi"));
    const u8 last = mod.acyc.counter;
    man::acyc_frame request{.counter = last, .par_id = ParId::bootState};
    man::acyc_frame response;

    EXPECT_EQ(ZWI_AcycWrite(mod, 0, request, 4), 0);
    EXPECT_EQ(request.counter, u8(last + 1));
    EXPECT_EQ(mod.acyc.counter, u8(last + 1));
    EXPECT_EQ(ZWI_AcycWrite(mod, 0, request, 4), 20919);
    EXPECT_EQ(ZWI_AcycRead(mod, 0, response, 6), 20917);
    machine.runCycles(1);
    EXPECT_EQ(ZWI_AcycRead(mod, 0, response, 6), 0);
    EXPECT_THAT(std::tie(response.counter, response.data[0]), FieldsAre(request.counter, 32));
    EXPECT_EQ(ZWI_AcycRead(mod, 0, response, 6), 20917);
}

TEST(Mailbox, ALostAnswerIsAskedForAgainAndASilentDriveTimesOutInNcCycles)
{
    TestMachine machine{withoutLibrary()};
    driveOf(machine, "Zwi").dropAnswer(Requests::nth(1));
    driveOf(machine, "FastZwi").ignore(ParId::bootState);
    EXPECT_FALSE(machine.boot());
    EXPECT_EQ(machine.axis("Zwi").network.init, 1);
    EXPECT_THAT(machine.takeErrorRecords(machine.axis("FastZwi")),
                ElementsAre(err_rec{ParId::bootState, Error{32204}, 30000}));

    driveOf(machine, "FastZwi").behave();
    EXPECT_TRUE(machine.runUntil([&] { return machine.axis("FastZwi").network.init != 0; }));
}

} // namespace
} // namespace vrd7::host
