#include "tests/support/manager_view.h"
#include "tests/support/test_machine.h"
#include "tests/support/traced_values.h"

namespace vrd7::host {
namespace {

using namespace testing;
using namespace std::chrono_literals;

constexpr pl::Result refused = 20999;

MachineDescription oneDrive(const BusOptions& bus = {}, const DriveOptions& model = {})
{
    return {.drives = {{.axes = {{.name = "Axis"}}, .model = model}}, .buses = {bus}};
}

err_rec firstError(TestMachine& machine, const char* axis = "Axis")
{
    return machine.axis(axis).message.shown;
}

TEST(BringUp, EveryFailureOfTheLibraryHasItsNumberAndItsLogbookLine)
{
    using Fault = std::function<void(TestMachine&)>;
    const auto action = [](pl::Action code) -> Fault {
        return [code](TestMachine& machine) { machine.network().failAction(code, refused); };
    };
    const auto call = [](const char* function, const char* subject) -> Fault {
        return [=](TestMachine& machine) {
            machine.controller().fail(function, {subject, 0, Failure::always, refused});
        };
    };
    const auto state = [](pl::State value) -> Fault {
        return [value](TestMachine& machine) { machine.network().bus().state = value; };
    };
    const struct {
        Fault fault;
        u16 number;
        u32 info;
        const char* logged;
    } cases[]{
        {action(pl::Action::deviceToBusNumber), 32208, refused, "plAction(DEV_TO_BUS_NR) (see info)"},
        {action(pl::Action::getIdent), 32209, refused, "plAction(GET_IDENT) (see info)"},
        {action(pl::Action::getIfParameters), 32216, refused, "SL1.IF1"},
        {action(pl::Action::getMuxPrescale), 32219, refused, "SL1.IF1"},
        {action(pl::Action::getProtocolVersion), 32224, refused, "SL1.IF1"},
        {action(pl::Action::getStationFlags), 32222, refused, "plAction(GET_STATIONFLAG) (see info)"},
        {state(0), 32211, 0, "PlkIf not existing"},
        {state(15), 32212, 0, "Fatal PlkIf Error"},
        {state(3), 32213, 0, "PlkIf Timeout"},
        {call("plAcycOpen", "PL1/1/253"), 32214, refused, "PL1/1/253"},
        {call("plAcycOpen", "PL1/252/252"), 32214, refused, "plAcycOpen Error (see info)"},
        {call("plCECreate", "%QBPL1.1.0:SINT[12]"), 32215, refused, "%QBPL1.1.0:SINT[12]"},
        {call("plCECreate", "%IDPL1.1.NETTIME"), 32215, refused, "plCECreate Error (see info)"},
    };
    for (const auto& failing : cases) {
        SCOPED_TRACE(failing.number);
        TestMachine machine{oneDrive()};
        failing.fault(machine);
        EXPECT_FALSE(machine.boot());
        EXPECT_EQ(firstError(machine), (err_rec{ParId::none, Error{failing.number}, failing.info}));
        EXPECT_THAT(machine.logbookTexts(), Contains(failing.logged));
        machine.runFor(2s); // the network monitor must cope with what is left
    }
}

TEST(BringUp, AnInterfaceMayBeStartingForAsLongAsItLikes)
{
    TestMachine machine{oneDrive()};
    machine.network().bus().state = pl::interfaceState::starting;
    machine.runFor(25s);
    machine.network().bus().state = 3; // its ten seconds count from here
    machine.runFor(8s);
    machine.network().bus().state = pl::interfaceState::ready;
    EXPECT_TRUE(machine.boot());
}

TEST(BringUp, AnOldLibraryStillBringsTheDrivesUp)
{
    TestMachine machine{oneDrive({.protocolVersion = 1})};
    machine.network().failAction(pl::Action::getMuxPrescale);
    machine.network().failAction(pl::Action::getProtocolVersion);
    machine.controller().fail("plAcycOpen", {.subject = "PL1/255/253"});
    EXPECT_TRUE(machine.boot());
    EXPECT_EQ(firstError(machine).number, Error::none);
    EXPECT_THAT(machine.logbookTexts(),
                IsSupersetOf({"'Multiplexed' not implemented", "'AcycBroadcast' not implemented"}));
}

TEST(BringUp, TheDrivesOfABusShareOneBroadcastChannelInEitherProtocolVersion)
{
    for (const u32 version : {1, 2}) {
        MachineDescription description = drivesWithAxes({{.name = "A"}, {.name = "B"}});
        description.buses = {{.protocolVersion = version}};
        TestMachine machine{description};
        ASSERT_TRUE(machine.boot());
        const man::acyc_chan& a = moduleOf(machine.axis("A")).acyc;
        const man::acyc_chan& b = moduleOf(machine.axis("B")).acyc;
        EXPECT_NE(a.own, b.own);
        EXPECT_THAT(a.broadcast_request, AllOf(Ne(0U), b.broadcast_request));
        EXPECT_THAT(a.broadcast_response, AllOf(Ne(0U), b.broadcast_response));
    }
}

TEST(BringUp, AFailedOrEmptyInterfaceLeavesTheOthersAlone)
{
    TestMachine machine{{.drives = {{.bus = 1, .axes = {{.name = "Lost"}}}, {.bus = 3, .axes = {{.name = "Sound"}}}},
                         .buses = {{}, {.device = "SL2.IF1", .number = 2}, {.device = "SL3.IF1", .number = 3}}}};
    machine.network().bus(1).state = pl::interfaceState::fatal;
    machine.boot();
    EXPECT_EQ(firstError(machine, "Lost").number, Error{32212});
    EXPECT_EQ(machine.axis("Sound").network.phase, 90);
    EXPECT_EQ(firstError(machine, "Sound").number, Error::none);
    EXPECT_THAT(machine.logbookTexts(), IsSupersetOf({"SL2.IF1", "No drive node defined"}));
}

TEST(BringUp, TheTaskClassOfTheCyclicDataIsAtMostThree)
{
    // A simulated drive's interface records both settings before it checks them; a real one stops at the first.
    for (const bool simulated : {false, true}) {
        SCOPED_TRACE(simulated);
        MachineDescription description = oneDrive();
        description.drives[0].simulated = simulated;
        description.interfaceSettings = [](InterfaceConfiguration& bus) { bus.taskClass = 4; };
        TestMachine machine{description};
        EXPECT_FALSE(machine.boot());
        EXPECT_EQ(firstError(machine), (err_rec{ParId::none, Error{32497}, 3}));
        EXPECT_THAT(tracedValues(TraceEvent::cyclicDataTaskClass), Contains(4U));
        EXPECT_EQ(tracedValues(TraceEvent::broadcastConfigured).size(), simulated ? 1U : 0U);
    }
}

TEST(BringUp, AnInterfaceOfSimulatedDrivesNeverAsksTheLibrary)
{
    MachineDescription description = oneDrive();
    description.drives[0].simulated = true;
    TestMachine machine{description};
    for (const pl::Action code : {pl::Action::deviceToBusNumber, pl::Action::getIdent, pl::Action::getIfParameters})
        machine.network().failAction(code, refused);
    machine.network().bus().state = pl::interfaceState::fatal;
    EXPECT_TRUE(machine.boot());
    EXPECT_EQ(firstError(machine).number, Error::none);
}

// The NC cycle is 2 ms.
TEST(BringUp, TheTimeOutsFollowTheStationsCycle)
{
    const struct {
        Duration cycle;
        bool multiplexed;
        u16 cyclic;
        u16 twoCycles;
        u32 acyclic;
    } cases[]{
        {400us, false, 2 + 1 + 5, 1, 1 + 20},
        {2000us, false, 10 + 1 + 5, 3, 40 + 20},
        {2000us, true, 20 + 1 + 5, 9, 40 + 20},
        {8000us, false, 40 + 1 + 5, 9, 409 + 20},
    };
    for (const auto& expected : cases) {
        TestMachine machine{
            oneDrive({.cycle = expected.cycle, .muxPrescale = 4}, {.multiplexed = expected.multiplexed})};
        ASSERT_TRUE(machine.boot());
        const man::nc_mod& mod = moduleOf(machine.axis("Axis"));
        EXPECT_EQ(mod.plk.cyc_timeout, expected.cyclic);
        EXPECT_EQ(mod.plk.two_cycle_delay, expected.twoCycles);
        EXPECT_EQ(mod.acyc.timeout, expected.acyclic);
    }
}

} // namespace
} // namespace vrd7::host
