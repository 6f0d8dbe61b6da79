// Drives on ZWI and simulated interfaces at work beside one on POWERLINK.
#include "shared/coupling_records.h"
#include "shared/hardware_type.h"
#include "tests/nc_manager/zwi/fixture.h"

namespace vrd7::host {
namespace {

void runMoveProgram(McMachine& machine, const char* name)
{
    SCOPED_TRACE(name);
    VRD7AXIS_typ& axis = machine.readyAxis(name);
    const DriveAxis& model = machine.driveAxis(name);
    EXPECT_EQ(machine.execute(MC_MoveAbsolute, moveTo(axis, 90)), done);
    EXPECT_EQ(model.position(), 900);
    EXPECT_EQ(machine.execute(MC_MoveAdditive, moveBy(axis, -120)), done);
    EXPECT_EQ(axis.monitor.position, -300);

    EXPECT_EQ(machine.execute(MC_MoveVelocity, moveAt(axis, 50)), done);
    EXPECT_EQ(model.speed(), 500);
    EXPECT_EQ(machine.execute(MC_Halt, {.Axis = &axis}), done);
    auto& position = machine.block(MC_ReadActualPosition, {.Axis = &axis});
    EXPECT_EQ(machine.execute(position), done);
    EXPECT_FLOAT_EQ(position.Position, model.position() / 10.0F);

    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_THAT(machine.takeErrors(axis), IsEmpty());
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

TEST(EveryRoad, RunsTheSameMoveProgramAlsoAfterARestart)
{
    for (const bool networkTime : {true, false}) {
        McMachine machine{mixedMachine()};
        if (!networkTime)
            machine.network().failAction(pl::Action::getTaskClassInfo);
        for (const char* name : everyRoad)
            runMoveProgram(machine, name);

        const u32& time = *groupRecord(alloc::secondZwiGroup).time;
        const u32 before = time;
        machine.runFor(3ms);
        EXPECT_EQ(time - before, 3000U);

        machine.restart();
        EXPECT_TRUE(machine.boot());
    }
}

TEST(EveryRoad, WorksAlone)
{
    for (std::size_t kept = 1; kept < std::size(everyRoad); ++kept) {
        MachineDescription description = mixedMachine();
        description.drives = {description.drives[kept]};
        if (!description.drives[0].simulated)
            description.buses.clear();
        McMachine machine{description};
        runMoveProgram(machine, everyRoad[kept]);
    }
}

TEST(EveryRoad, APowerlinkRecordCanStandForAZwiInterface)
{
    McMachine machine{{.drives = {{.bus = zwiBus, .axes = {{.name = "Axis", .units = 10}}}},
                       .buses = {},
                       .zwiInterfaces = {{.number = zwiBus}},
                       .interfaceSettings = [](InterfaceConfiguration& interface) {
                           interface = {.name = "ZWI." + interface.name};
                       }}};
    runMoveProgram(machine, "Axis");
}

struct BesideAnyListRoad : testing::TestWithParam<ListRoad> {};
INSTANTIATE_TEST_SUITE_P(EveryRoad, BesideAnyListRoad, everyListRoad());

TEST_P(BesideAnyListRoad, CarriesCyclicValuesAndCams)
{
    MachineDescription description = onRoad(GetParam(), mixedMachine());
    description.settings.parallelCamTransfer = true;
    McMachine machine{description};
    CamProfileData& cam = machine.controller().make(CamProfileData{64, 128, 64});
    for (u32 index = 0; index < 64; ++index)
        cam.polynomials[index] = {{2.0F * index, 2}, index + 1.0F};

    for (const char* name : everyRoad) {
        SCOPED_TRACE(name);
        VRD7AXIS_typ& axis = machine.readyAxis(name);
        Drive& drive = driveOf(machine, name);
        auto& torque = machine.block(MC_ReadActualTorque, {.Axis = &axis});
        EXPECT_EQ(machine.execute(torque), done);
        drive.setValue(ParId::actualTorque, 2.5);
        machine.runCycles(10);
        EXPECT_EQ(torque.Torque, 2.5F);

        EXPECT_EQ(machine.execute(MC_QV_DownloadCamProfileData, {.Axis = &axis, .DataAddress = &cam, .CamTableID = 3}),
                  done);
        EXPECT_EQ(drive.block(ParId::camData, 3), ByteVector(bytesOf(cam).begin(), bytesOf(cam).end()));
    }
}

TEST(EveryRoad, ComesBackFromANetworkInitialisationWithReset)
{
    McMachine machine{mixedMachine()};
    for (const char* name : everyRoad) {
        SCOPED_TRACE(name);
        VRD7AXIS_typ& axis = machine.initialisedAxis(name);
        Drive& drive = driveOf(machine, name);
        ASSERT_EQ(machine.action(&axis, ncNETWORK_CONTROL, ncINIT_RESET), ncOK);
        EXPECT_TRUE(machine.runUntil([&] { return drive.bootState() == BootState::bootLoader; }));
        EXPECT_TRUE(machine.runUntil([&] { return axis.network.init != 0; }));
        machine.runFor(1s);
        machine.takeErrors(axis);
        EXPECT_EQ(machine.reset(axis), done);
        runMoveProgram(machine, name);
    }
}

TEST(Coupling, ASlaveFollowsAMasterOnAnotherRoad)
{
    MachineDescription description = mixedMachine();
    description.drives.push_back({.node = 7, .bus = zwiBus, .axes = {{.name = "Neighbour", .units = 10}}});
    description.interfaceSettings = [](InterfaceConfiguration& interface) { interface.broadcastOption = 1; };
    const std::pair<const char*, const char*> pairs[] = {
        {"Powerlink", "Zwi"},       {"Zwi", "Powerlink"}, {"Powerlink", "FastZwi"}, {"FastZwi", "Powerlink"},
        {"Simulated", "Powerlink"}, {"Zwi", "Simulated"}, {"Neighbour", "Zwi"}};
    for (const auto& [masterName, slaveName] : pairs) {
        SCOPED_TRACE(std::string{slaveName} + " follows " + masterName);
        McMachine machine{description};
        VRD7AXIS_typ& master = machine.readyAxis(masterName);
        VRD7AXIS_typ& slave = machine.readyAxis(slaveName);
        ASSERT_EQ(machine.execute(MC_GearIn, {&master, &slave, 3, 2, 5000}), done);
        machine.runCycles(30);
        EXPECT_EQ(machine.execute(MC_MoveAdditive, moveBy(master, 100)), done);
        machine.runCycles(30);
        EXPECT_EQ(slave.monitor.position, 1500);
    }
}

TEST(Coupling, IsRefusedBetweenTaskClassesAndWithoutABroadcastBuffer)
{
    MachineDescription description = mixedMachine();
    description.zwiInterfaces[0].broadcastSize = 0;
    McMachine machine{description};
    const std::tuple<const char*, const char*, Error> cases[] = {{"FastZwi", "Simulated", Error{32289}},
                                                                 {"Powerlink", "Zwi", Error{32274}}};
    for (const auto& [masterName, slaveName, error] : cases) {
        VRD7AXIS_typ& slave = machine.readyAxis(slaveName);
        EXPECT_EQ(machine.execute(MC_GearIn, {&machine.readyAxis(masterName), &slave, 1, 1, 5000}).kind,
                  Outcome::failed);
        EXPECT_THAT(machine.takeErrors(slave), Contains(error));
    }
}

// With time stamps a record has 12 bytes, and the stamp is the time of the interface's task class.
TEST(Coupling, ADataPointOfAZwiInterfaceBelongsToItsTaskClass)
{
    for (const bool timeStamped : {false, true}) {
        SCOPED_TRACE(timeStamped);
        MachineDescription description = mixedMachine();
        description.controller.library = false;
        description.interfaceSettings = [timeStamped](InterfaceConfiguration& interface) {
            interface.broadcastOption = timeStamped;
        };
        TestMachine machine{description};
        ASSERT_TRUE(machine.boot());
        VRD7AXIS_typ& axis = machine.axis("FastZwi");
        const auto request = [&](u8 taskClass) {
            brc_dp_rec point{.dp_task_class = taskClass};
            axis.service.data_address = &point;
            EXPECT_EQ(machine.action(&axis, ncNETWORK_COUPLING, ncBROADCAST_POINT), ncOK);
            EXPECT_TRUE(machine.runUntil([&] { return point.done != point.error; }));
            return point;
        };
        EXPECT_EQ(request(2).error, 1);
        EXPECT_THAT(machine.takeErrorRecords(axis), ElementsAre(err_rec{.number = Error{32290}, .info = 1}));

        const zwi_group_rec& group = groupRecord(alloc::secondZwiGroup);
        const brc_dp_rec point = request(1);
        const u16 offset = timeStamped ? 96 - 12 : 96 - 8;
        EXPECT_EQ(point.data.get(), group.interfaces->broadcast.get() + offset);
        EXPECT_EQ(point.bit_offset, offset * 8);
        EXPECT_EQ(point.data_kind, timeStamped ? 65 : 64);
        EXPECT_EQ(point.cycle_us, timeStamped ? 1000U : 0U);
        EXPECT_EQ(point.time_source.get(), timeStamped ? group.time.get() : nullptr);
    }
}

TEST(Simulation, ASimulationTargetNeedsNoDriveOnItsBus)
{
    MachineDescription description = mixedMachine();
    description.drives.pop_back();
    description.controller.simulationTarget = true;
    McMachine machine{description};
    for (const char* name : {"Powerlink", "Zwi", "FastZwi"}) {
        runMoveProgram(machine, name);
        EXPECT_EQ(machine.axis(name).simulation.mode, 1);
        EXPECT_EQ(machine.axis(name).simulation.on, 1);
    }
    EXPECT_EQ(machine.axis("Powerlink").hardware.type, hardware_type::simulated);
    EXPECT_EQ(machine.axis("Zwi").hardware.type, hardware_type::zwi);
}

Attributes mode(const char* value)
{
    return {{"VordanSimulation", value}};
}

TEST(Simulation, OneAxisTakesItsWholeDriveAlong)
{
    McMachine machine{
        {.drives = {{.node = 5,
                     .simulated = true,
                     .axes = {{.name = "Second", .channel = 1, .units = 10},
                              {.name = "Third", .channel = 2, .units = 10, .attributes = mode("COMPLETE")},
                              {.name = "Virtual", .type = ncV_AXIS, .channel = 2, .units = 10}}}}}};
    ASSERT_TRUE(machine.boot());
    for (const auto& [channel, value] : {std::pair<u8, u16>{0, 1}, {1, 2}, {2, 2}})
        EXPECT_THAT(machine.drive(5).writesOnChannel(channel), Contains(write(ParId::simulationCommand, value)));
    for (const char* name : {"Second", "Third", "Virtual"}) {
        EXPECT_EQ(machine.axis(name).simulation.mode, 2);
        EXPECT_EQ(machine.axis(name).header.if_kind, InterfaceKind::zwi);
    }
    runMoveProgram(machine, "Second");
    runMoveProgram(machine, "Third");
    EXPECT_EQ(allocate(alloc::ofDrive(ModuleKind::powerlink, 0, 5, ncAXIS, 2)).address, &machine.axis("Second"));
    EXPECT_EQ(allocate(alloc::ofDrive(ModuleKind::zwi, 0, 5, ncAXIS, 2)).status, Status::noSuchObject);
}

TEST(Simulation, AChannelWithoutAnAxisIsLeftOut)
{
    McMachine machine{{.drives = {{.simulated = true, .axes = {{.name = "Third", .channel = 2, .units = 10}}}}}};
    runMoveProgram(machine, "Third");
    EXPECT_EQ(groupRecord(alloc::simulationGroup).node_count, 2);
    EXPECT_THAT(machine.drive().writesOnChannel(1), IsEmpty());
    EXPECT_EQ(allocate(alloc::ofDrive(ModuleKind::powerlink, 0, 1, ncAXIS, 2)).status, Status::channelDisabled);
}

TEST(Simulation, RefusesContradictions)
{
    const std::tuple<Attributes, Attributes, err_rec> cases[] = {
        {mode("STANDARD"), mode("COMPLETE"), {.number = Error{32495}, .info = 1}},
        {mode("OFF"), mode("STANDARD"), {.number = Error{32495}, .info = 1}},
        {{{"PLCopen_CyclicData_TaskClass", "2"}}, {}, {.number = Error{32492}}}};
    for (const auto& [real, virtualOne, error] : cases) {
        TestMachine machine{{.drives = {{.simulated = true,
                                         .axes = {{.name = "Axis", .attributes = real},
                                                  {.name = "Virtual", .type = ncV_AXIS, .attributes = virtualOne}}}}}};
        EXPECT_FALSE(machine.boot());
        EXPECT_THAT(machine.takeErrorRecords(machine.axis("Axis")), Contains(error));
    }
}

TEST(Simulation, OffLeavesTheDriveOnPowerlink)
{
    TestMachine machine{drivesWithAxes({{.name = "Axis", .attributes = mode("OFF")}})};
    EXPECT_TRUE(machine.boot());
    EXPECT_EQ(machine.axis("Axis").header.if_kind, InterfaceKind::powerlink);
}

} // namespace
} // namespace vrd7::host
