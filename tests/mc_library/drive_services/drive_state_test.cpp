// The blocks that show the state of a drive, initialise drives anew and switch a drive's simulation.
#include "tests/support/mc_machine.h"

#include <vrd7/drive_state.h>

namespace vrd7::host {
namespace {

using testing::IsEmpty;
using testing::Not;

const AxisRef manager = AxisRef::fromBits(0xFFFFFFFF);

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

TEST(NetworkInit, RefusesWhatIsNotForItsObjectAndSendsNothing)
{
    McMachine machine{drivesWithAxes({{.name = "Axis"}, {.name = "Virtual", .type = ncV_AXIS}})};
    VRD7AXIS_typ& axis = machine.readyAxis();
    machine.initialisedAxis("Virtual");
    struct Case {
        AxisRef target;
        u16 command;
        Error error;
    };
    const Case cases[] = {
        {&axis, 2, Error::invalidInput},
        {&axis, 0, Error::invalidInput},
        {manager, 261, Error::invalidInput},
        {manager, 512, Error::invalidInput},
        {&machine.axis("Virtual"), 260, Error::wrongAxisType},
        {&axis, 261, Error::commandNotPossibleNow}, // the drive is initialised already
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.command);
        machine.drive().clearLog();
        auto& init = machine.block(MC_QV_NetworkInit, {.Axis = c.target, .Command = NetworkCommand{c.command}});
        EXPECT_EQ(machine.execute(init), c.error);
        EXPECT_EQ(axis.network.init, 1);
        EXPECT_EQ(machine.netGlobal().network.init, 1);
        EXPECT_THAT(machine.drive().writes(), IsEmpty());
        EXPECT_EQ(machine.release(init), idle);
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
