// The blocks that show the state of a drive, initialise drives anew and switch a drive's simulation.
#include "tests/support/mc_machine.h"

#include <vrd7/drive_state.h>
#include <vrd7/move.h>

namespace vrd7::host {
namespace {

using testing::IsEmpty;
using testing::Not;

const AxisRef manager = AxisRef::fromBits(0xFFFFFFFF);

using testing::Each;
using testing::ElementsAreArray;

std::vector<u8> bytesOf(const DriveStatusData& status)
{
    const auto* const first = reinterpret_cast<const u8*>(&status);
    return {first, first + sizeof status};
}

struct Refusal {
    AxisRef target;
    u16 command;
    Error error;
};

// Each ends in its error, and the drive gets no write.
template <typename Instance>
void expectRefusals(McMachine& machine, void (*function)(Instance*), std::initializer_list<Refusal> cases)
{
    using Command = decltype(Instance::Command);
    for (const Refusal& refusal : cases) {
        SCOPED_TRACE(refusal.command);
        machine.drive().clearLog();
        auto& block = machine.block(function, {.Axis = refusal.target, .Command = Command{refusal.command}});
        EXPECT_EQ(machine.execute(block), refusal.error);
        EXPECT_THAT(machine.drive().writes(), IsEmpty());
        EXPECT_EQ(machine.release(block), idle);
    }
}

TEST(ReadDriveStatus, ShowsTheAxisWhileEnabledAndClearsTheRecordWhenEnableFalls)
{
    McMachine machine;
    VRD7AXIS_typ& axis = machine.readyAxis();
    machine.drive().channel(0).hardware.heldSet = StatusBits{StatusBits::maskOf(StatusBit::trigger2) | 1U << 26};
    static DriveStatusData status;
    static DriveStatusData other;
    auto& read = machine.block(MC_QV_ReadDriveStatus, {.Axis = &axis, .DriveStatus = &status});
    EXPECT_EQ(machine.trigger(read), done);
    machine.runCycles(2);
    EXPECT_TRUE(read.AxisInitialized);
    //                          sim net ref pos neg tr1 tr2 ena rdy on  hom err b18 rst b26
    const std::vector<u8> ready{0, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 0, 0, 1, 1};
    EXPECT_THAT(bytesOf(status), ElementsAreArray(ready));

    read.DriveStatus = nullptr;
    machine.runCycles(1);
    EXPECT_EQ(status.trigger2, 1) << "a null address keeps the old one";
    read.DriveStatus = &other;
    machine.runCycles(1);
    EXPECT_THAT(bytesOf(other), ElementsAreArray(ready));

    recordOf(axis)->state_word = AxisState::homing;
    machine.runCycles(1);
    EXPECT_EQ(other.homed, 0) << "while it is being homed";

    EXPECT_EQ(machine.release(read), idle);
    EXPECT_THAT(bytesOf(other), Each(0));
    EXPECT_EQ(status.trigger2, 1) << "a record given up long ago is the program's again";
}

TEST(ReadDriveStatus, FailsWithoutARecordAndClearsOnlyTheRecordOfItsOwnRun)
{
    McMachine machine{drivesWithAxes({{.name = "Axis"}, {.name = "Other"}})};
    VRD7AXIS_typ& axis = machine.readyAxis();
    static DriveStatusData status;
    auto& read = machine.block(MC_QV_ReadDriveStatus, {.Axis = &axis, .DriveStatus = &status});
    EXPECT_EQ(machine.trigger(read), done);
    read.Axis = &machine.axis("Other");
    machine.runCycles(1);
    EXPECT_EQ(outcomeOf(read), Error::axisChanged);
    EXPECT_THAT(bytesOf(status), Each(0));
    read.Axis = &axis;
    machine.release(read);

    read.DriveStatus = nullptr;
    EXPECT_EQ(machine.trigger(read), Error::invalidDataAddress);
    status.network_init = 1; // the program's again
    machine.runCycles(3);
    EXPECT_EQ(status.network_init, 1);
    EXPECT_EQ(machine.release(read), idle);
}

TEST(GetHardwareInfo, ShowsWhatTheDriveSaidOfItselfOnceItIsFarEnough)
{
    MachineDescription description = drivesWithAxes({{.name = "Axis"}});
    description.drives[0].model.eprom.orderText = "VRD7-TESTED";
    McMachine machine{description};
    machine.start();
    auto& info = machine.block(MC_QV_GetHardwareInfo, {.Axis = &machine.axis("Axis")});
    EXPECT_EQ(machine.trigger(info), busy) << "the drive is still booting";
    EXPECT_EQ(machine.await(info), done);
    EXPECT_STREQ(info.HardwareInfo.drive.order_number, "VRD7-TESTED");
    EXPECT_STREQ(info.HardwareInfo.motors[0].serial_number, "47110000042");
    machine.runCycles(3);
    EXPECT_EQ(outcomeOf(info), done);
    EXPECT_EQ(machine.release(info), idle);
    EXPECT_STREQ(info.HardwareInfo.drive.order_number, "");
}

// The manager builds no CAN interface, so the axis record is made to say that it is on one.
TEST(GetHardwareInfo, EndsAtOnceOnCan)
{
    McMachine machine;
    VRD7AXIS_typ& axis = machine.readyAxis();
    axis.header.if_kind = InterfaceKind::can;
    EXPECT_EQ(machine.trigger(machine.block(MC_QV_GetHardwareInfo, {.Axis = &axis})), Error::notAvailableOnCan);
}

TEST(GetHardwareInfo, WaitsForADriveThatIsAway)
{
    McMachine machine;
    VRD7AXIS_typ& axis = machine.readyAxis();
    machine.drive().unplug();
    machine.runUntil([&] { return axis.network.init == 0; });
    machine.runFor(std::chrono::seconds{1});
    auto& info = machine.block(MC_QV_GetHardwareInfo, {.Axis = &axis});
    machine.trigger(info);
    machine.runFor(std::chrono::seconds{5});
    EXPECT_EQ(outcomeOf(info), busy);
    machine.drive().plugIn();
    auto& init = machine.block(MC_QV_NetworkInit, {.Axis = &axis, .Command = NetworkCommand::init});
    machine.trigger(init);
    EXPECT_EQ(machine.await(init, std::chrono::seconds{60}), done);
    EXPECT_EQ(outcomeOf(info), busy) << "the axis waits for its errors to be acknowledged";
    machine.reset(axis);
    EXPECT_EQ(machine.await(info), done);
    EXPECT_STREQ(info.HardwareInfo.drive.order_number, "VRD7-MODEL");
}

TEST(Simulation, SwitchesTheDrivesSimulationAndWaitsUntilTheAxisShowsIt)
{
    McMachine machine;
    VRD7AXIS_typ& axis = machine.initialisedAxis();
    auto& simulation = machine.block(MC_QV_Simulation, {.Axis = &axis, .Command = SimulationCommand::on});
    EXPECT_EQ(machine.execute(simulation), done);
    EXPECT_EQ(axis.simulation.on, 1);
    EXPECT_TRUE(machine.drive().statusWord().has(StatusBit::simulation));
    machine.release(simulation);

    machine.drive().clearLog();
    EXPECT_EQ(machine.trigger(simulation), done) << "it is on already";
    EXPECT_THAT(machine.drive().log(), IsEmpty());
    machine.release(simulation);

    simulation.Command = SimulationCommand::off;
    EXPECT_EQ(machine.execute(simulation), done);
    EXPECT_EQ(axis.simulation.on, 0);
    EXPECT_FALSE(machine.drive().statusWord().has(StatusBit::simulation));
    machine.release(simulation);

    simulation.Command = SimulationCommand::initAndOn;
    EXPECT_EQ(machine.execute(simulation), done);
    EXPECT_EQ(axis.simulation.init, 1);
    EXPECT_EQ(axis.simulation.on, 1);
}

TEST(Simulation, RefusesWhatItCannotDoAndSendsNothing)
{
    McMachine machine{drivesWithAxes({{.name = "Axis"}, {.name = "Virtual", .type = ncV_AXIS}})};
    VRD7AXIS_typ& axis = machine.readyAxis();
    machine.initialisedAxis("Virtual");
    expectRefusals(machine, MC_QV_Simulation,
                   {
                       {&axis, 512, Error::wrongState}, // the axis is powered
                       {&axis, 258, Error::wrongState},
                       {&axis, 257, Error::invalidInput},
                       {&machine.axis("Virtual"), 258, Error::wrongAxisType},
                   });
    auto& parameters = machine.block(MC_QV_Simulation, {.Axis = &axis, .Command = SimulationCommand::initParameters});
    EXPECT_EQ(machine.execute(parameters), done) << "in any state";
    EXPECT_EQ(axis.simulation.init, 1);
}

TEST(Simulation, IsBusyWhileTheAxisIsStillBeingInitialised)
{
    McMachine machine;
    machine.start();
    VRD7AXIS_typ& axis = machine.axis("Axis");
    auto& parameters = machine.block(MC_QV_Simulation, {.Axis = &axis, .Command = SimulationCommand::initParameters});
    EXPECT_EQ(machine.trigger(parameters), busy) << "the drive is still booting";
    machine.runCycles(5);
    EXPECT_EQ(outcomeOf(parameters), busy);
    EXPECT_EQ(machine.await(parameters), done);
    EXPECT_EQ(axis.simulation.init, 1);
}

TEST(Simulation, EndsInADriveErrorWhenTheDriveRefusesTheCommand)
{
    McMachine machine;
    VRD7AXIS_typ& axis = machine.initialisedAxis();
    machine.drive().refuse(ParId::simulationCommand);
    auto& simulation = machine.block(MC_QV_Simulation, {.Axis = &axis, .Command = SimulationCommand::on});
    EXPECT_EQ(machine.execute(simulation), Error::driveError);
    EXPECT_EQ(axis.simulation.on, 0);
    EXPECT_EQ(machine.release(simulation), idle);
}

TEST(NetworkInit, InitialisesOneDriveAnewAndWaitsUntilItIsBack)
{
    McMachine machine;
    VRD7AXIS_typ& axis = machine.readyAxis();
    machine.drive().clearLog();
    auto& init = machine.block(MC_QV_NetworkInit, {.Axis = &axis, .Command = NetworkCommand::init});
    EXPECT_EQ(machine.trigger(init), busy);
    EXPECT_EQ(axis.network.init, 0);
    EXPECT_EQ(machine.await(init), done);
    EXPECT_EQ(axis.network.init, 1);
    EXPECT_THAT(machine.drive().log(), Not(IsEmpty())) << "the drive was asked again";
    EXPECT_EQ(machine.release(init), idle);
}

TEST(NetworkInit, InitialisesAllDrivesThroughTheManagerObject)
{
    for (const NetworkCommand command : {NetworkCommand::init, NetworkCommand::initAll}) {
        McMachine machine;
        VRD7AXIS_typ& axis = machine.readyAxis();
        auto& init = machine.block(MC_QV_NetworkInit, {.Axis = manager, .Command = command});
        EXPECT_EQ(machine.trigger(init), busy);
        EXPECT_EQ(machine.netGlobal().network.init, 0);
        EXPECT_EQ(machine.await(init), done);
        EXPECT_EQ(machine.netGlobal().network.init, 1);
        EXPECT_EQ(axis.network.init, 1);
    }
}

TEST(NetworkInit, TakesADriveOutOfTheBasisInitialisationToStartItAnew)
{
    McMachine machine;
    machine.start();
    VRD7AXIS_typ& axis = machine.axis("Axis");
    machine.runUntil([&] { return axis.network.phase != 0; });
    auto& restart = machine.block(MC_QV_NetworkInit, {.Axis = &axis, .Command = NetworkCommand::restart});
    EXPECT_EQ(machine.trigger(restart), busy);
    EXPECT_EQ(machine.await(restart, std::chrono::seconds{60}), done);
    EXPECT_EQ(axis.network.init, 0);
    EXPECT_EQ(machine.release(restart), idle);
    machine.runUntil([&] { return axis.network.init != 0; }, std::chrono::seconds{60});
    EXPECT_EQ(axis.network.init, 1) << "its monitor has started it anew";
}

TEST(NetworkInit, RefusesWhatIsNotForItsObjectAndSendsNothing)
{
    McMachine machine{drivesWithAxes({{.name = "Axis"}, {.name = "Virtual", .type = ncV_AXIS}})};
    VRD7AXIS_typ& axis = machine.readyAxis();
    machine.initialisedAxis("Virtual");
    expectRefusals(machine, MC_QV_NetworkInit,
                   {
                       {&axis, 2, Error::invalidInput},
                       {&axis, 0, Error::invalidInput},
                       {manager, 261, Error::invalidInput},
                       {manager, 512, Error::invalidInput},
                       {&machine.axis("Virtual"), 260, Error::wrongAxisType},
                       {&axis, 261, Error::commandNotPossibleNow}, // the drive is initialised already
                   });
    EXPECT_EQ(axis.network.init, 1);
    EXPECT_EQ(machine.netGlobal().network.init, 1);
}

// A drive goes on moving while it is initialised anew, but the library starts its axes anew in ErrorStop, and MC_Reset
// would then show them standing. So an initialisation waits for the axes that it takes off the network to stand.
TEST(NetworkInit, RefusesWhileAnAxisThatItTakesOffTheNetworkMoves)
{
    struct Case {
        const char* moving;
        const char* target; // null for the manager object
        NetworkCommand command;
        Outcome outcome;
    };
    constexpr Case cases[] = {
        {"Virtual", "Axis", NetworkCommand::init, Error::wrongState}, // on the same drive channel
        {"Other", "Axis", NetworkCommand::init, done},
        {"Other", nullptr, NetworkCommand::init, Error::wrongState},
        {"Other", nullptr, NetworkCommand::initAll, Error::wrongState},
    };
    for (const auto& [moving, target, command, outcome] : cases) {
        SCOPED_TRACE(std::string{moving} + " moves, " + (target ? target : "all") + " initialised");
        McMachine machine{{.drives = {{.node = 1, .axes = {{.name = "Axis"}, {.name = "Virtual", .type = ncV_AXIS}}},
                                      {.node = 2, .axes = {{.name = "Other"}}}}}};
        for (const char* name : {"Axis", "Virtual", "Other"})
            machine.readyAxis(name);
        VRD7AXIS_typ& mover = machine.axis(moving);
        auto& move = machine.block(MC_MoveVelocity,
                                   {.Axis = &mover, .Velocity = 100, .Acceleration = 1e4F, .Deceleration = 1e4F});
        ASSERT_EQ(machine.execute(move), done);
        auto& init = machine.block(MC_QV_NetworkInit,
                                   {.Axis = target ? AxisRef{&machine.axis(target)} : manager, .Command = command});
        EXPECT_EQ(machine.execute(init), outcome);
        EXPECT_EQ(mover.network.init, 1) << "the moving axis stays on the network";
        EXPECT_EQ(stateOf(mover), AxisState::continuousMotion);
    }
}

TEST(NetworkInit, WaitsForADriveThatIsAway)
{
    McMachine machine;
    VRD7AXIS_typ& axis = machine.readyAxis();
    machine.drive().unplug();
    machine.runUntil([&] { return axis.network.init == 0; });
    auto& init = machine.block(MC_QV_NetworkInit, {.Axis = &axis, .Command = NetworkCommand::init});
    machine.trigger(init);
    machine.runFor(std::chrono::seconds{5});
    EXPECT_EQ(outcomeOf(init), busy);
    init.Execute = false;
    machine.runFor(std::chrono::seconds{5});
    EXPECT_EQ(outcomeOf(init), busy) << "a command goes on when Execute falls";
    machine.drive().plugIn();
    EXPECT_EQ(machine.await(init, std::chrono::seconds{60}), done);
    EXPECT_EQ(axis.network.init, 1);
}

} // namespace
} // namespace vrd7::host
