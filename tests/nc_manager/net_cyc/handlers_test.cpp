// When NetCyc is on, which task handles it, and what becomes of a drive when that task cannot be had.
#include "tests/support/action_rig.h"

namespace vrd7::host {
namespace {

using namespace testing;

MachineDescription withMicrosecondIo()
{
    MachineDescription description = drivesWithAxes({{.name = "Axis"}});
    description.controller.microsecondIo = true;
    return description;
}

MachineDescription handledInTaskClass1()
{
    MachineDescription description = withMicrosecondIo();
    description.settings.taskClass = 2;
    description.buses[0].outputTaskClass = 1;
    return description;
}

bool bootsWithNetCyc(TestMachine& machine)
{
    EXPECT_TRUE(machine.boot());
    return machine.axis("Axis").network.reached_step == 1;
}

TEST(NetCyc, IsOnWithMicrosecondIoAndTheLibraryUnlessTheControlWordSaysOtherwise)
{
    const struct {
        bool library;
        const char* control;
        const char* hidden;
        bool on;
    } cases[]{
        {true, "0", "", true},
        {false, "0", "", false},
        {false, "0x80000000", "", true},
        {true, "0xC0000000", "", false},
        {true, "0x80000000", "_imgConsumerAct", false},
        {true, "0", "plGetNodeInfo", false},
    };
    for (const auto& [library, control, hidden, on] : cases) {
        MachineDescription description = withMicrosecondIo();
        description.controller.library = library;
        description.managerAttributes = {{"NcManCtrl", control}};
        TestMachine machine{description};
        machine.controller().hide(hidden);
        EXPECT_EQ(bootsWithNetCyc(machine), on) << control << hidden;
        EXPECT_THAT(machine.logbookTexts(), Contains("Vrd7NetCycSIOS: Install OK").Times(on));
    }
}

TEST(NetCyc, ServesAllChannelsOfAllDrivesAtOnceInEitherTask)
{
    for (MachineDescription description : {withMicrosecondIo(), handledInTaskClass1()}) {
        description.controller.library = false;
        description.managerAttributes = {{"NcManCtrl", "0x80000000"}};
        description.buses.push_back(description.buses[0]);
        description.buses[1].device = "SL2.IF1";
        description.buses[1].number = 2;
        description.drives.push_back({.node = 7, .bus = 2, .axes = {{.name = "B"}, {.name = "C", .channel = 2}}});
        TestMachine machine{description};
        ASSERT_TRUE(bootsWithNetCyc(machine));

        const std::vector<Write> values(16, write(ParId::swEndPos, 5));
        TestList lists[] = {values, values, values};
        TestList* list = lists;
        for (const char* name : {"Axis", "B", "C"}) {
            machine.axis(name).service.data_address = &list++->header;
            ASSERT_EQ(machine.action(&machine.axis(name), ncPARAMETER_LIST, ncINIT), ncOK);
        }
        machine.runFor(std::chrono::milliseconds{80});
        for (const TestList& sent : lists)
            EXPECT_EQ(sent.header.done, 1);
        EXPECT_EQ(machine.drive(7, 2).writesOf(ParId::swEndPos).size(), 32);
    }
}

TEST(NetCyc, ADriveWhoseHandlerCannotBeInstalledStaysDown)
{
    const struct {
        MachineDescription description;
        const char* function;
        const char* subject;
        const char* text;
        int error = 32496;
    } cases[]{
        {withMicrosecondIo(), "RtkCreateSemaphoreEx", "Vrd7SiosStartSema", "Create Vrd7SiosStartSema"},
        {withMicrosecondIo(), "RtkCreateSemaphoreEx", "Vrd7SiosOutRelSema", "Create Vrd7SiosOutRelSema"},
        {withMicrosecondIo(), "_imgConsumerAlloc", "Vrd7SiosImg", "ImgConsumerAlloc returned NULL"},
        {withMicrosecondIo(), "_siosSubscribeNotification", "Vrd7SiosImg", "SiosSubscribeNotification error"},
        {withMicrosecondIo(), "RtkCreateTask", "Vrd7NetCycSIOS", "CreateTask Vrd7NetCycSIOS error"},
        {withMicrosecondIo(), "_siosActivateNotification", "", "Vrd7NetCycSIOS: Install error"},
        {withMicrosecondIo(), "plGetNodeInfo", "", "plGetNodeInfo Error (see info)", 32223},
        {handledInTaskClass1(), "_cypCreateDynamicProgEx", "Vrd7McCycTC1",
         "Vrd7McCycTC1: installation: cypCreateDynamicProg() failed"},
    };
    for (const auto& failing : cases) {
        SCOPED_TRACE(failing.text);
        TestMachine machine{failing.description};
        machine.controller().fail(failing.function, {.subject = failing.subject});
        EXPECT_FALSE(machine.boot());
        EXPECT_THAT(machine.logbookTexts(), Contains(failing.text));
        EXPECT_THAT(machine.takeErrors(machine.axis("Axis")), Contains(Error(failing.error)));
    }
}

TEST(NetCyc, TheManagerDoesNotStartOnASystemWithoutATick)
{
    MachineDescription description = withMicrosecondIo();
    description.controller.systemTick = {};
    TestMachine machine{description};
    EXPECT_THROW(machine.boot(), std::runtime_error);
    EXPECT_THAT(machine.logbookTexts(), IsSupersetOf({"SiosGetTickUsec returned 0", "Vrd7NetCycSIOS: Install error"}));
}

TEST(NetCyc, LeavesNoTaskAndNoSubscriptionBehind)
{
    TestMachine machine{withMicrosecondIo()};
    ASSERT_TRUE(bootsWithNetCyc(machine));
    machine.controller().unload();
    machine.runCycles(5);
    kx::Ident task = 0;
    EXPECT_NE(RtkGetIdent("Vrd7NetCycSIOS", &task), kx::ok);
    EXPECT_EQ(machine.controller().missedTickCount(), 0);
    machine.restart();
    EXPECT_TRUE(bootsWithNetCyc(machine));
}

} // namespace
} // namespace vrd7::host
