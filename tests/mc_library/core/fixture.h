// What the tests of the axis blocks share: machines with one axis, and moves whose ramps hardly matter.
#pragma once

#include "tests/support/list_roads.h"
#include "tests/support/mc_machine.h"

#include <vrd7/mc.h>

namespace vrd7::host {

using namespace std::chrono_literals;
using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

inline MachineDescription linearAxis()
{
    return drivesWithAxes({{.name = "Axis", .units = 10}});
}

// 360 user units a period.
inline MachineDescription periodicAxis(NcObjectType type = ncAXIS)
{
    return drivesWithAxes({{.name = "Axis", .type = type, .period = 3600, .units = 10}});
}

inline MachineDescription virtualAxis()
{
    return drivesWithAxes({{.name = "Axis", .type = ncV_AXIS, .units = 10}});
}

inline MachineDescription twoAxes()
{
    return drivesWithAxes({{.name = "Axis", .units = 10}, {.name = "Other", .units = 10}});
}

inline MC_MoveAbsolute_typ moveTo(VRD7AXIS_typ& axis, f32 position, MoveDirection direction = {})
{
    return {&axis, position, 1000, 20000, 30000, direction};
}

inline MC_MoveAdditive_typ moveBy(VRD7AXIS_typ& axis, f32 distance)
{
    return {&axis, distance, 1000, 20000, 30000};
}

inline MC_MoveVelocity_typ moveAt(VRD7AXIS_typ& axis, f32 velocity, MoveDirection direction = {})
{
    return {&axis, velocity, 20000, 30000, direction};
}

// The drive faults while it is away, and is back only once it has shown all of the stop that followed: the manager then
// sees a drive at rest with an error to read, and no stop.
inline void faultWhileAway(McMachine& machine, Drive& drive, DriveAxis& axis)
{
    drive.unplug();
    axis.raiseFault();
    EXPECT_TRUE(machine.runUntil([&axis] { return !axis.isActive(); }, 50ms));
    drive.plugIn();
}

// A ready linear axis.
struct AxisTest : testing::Test {
    explicit AxisTest(MachineDescription description = linearAxis()) : machine{std::move(description)} {}
    void TearDown() override { EXPECT_THAT(heldLocks(axis), IsEmpty()); }

    // A move that is under way and has seconds to go.
    MC_MoveAbsolute_typ& longMove()
    {
        auto& move = machine.block(MC_MoveAbsolute, moveTo(axis, 5000));
        EXPECT_EQ(machine.execute(move, 200ms), busy);
        EXPECT_EQ(stateOf(axis), AxisState::discreteMotion);
        return move;
    }

    McMachine machine;
    VRD7AXIS_typ& axis = machine.readyAxis();
    Drive& drive = machine.drive();
    DriveAxis& driveAxis() { return machine.driveAxis("Axis"); }
};

struct AxisTestOnRoads : AxisTest, testing::WithParamInterface<ListRoad> {
    AxisTestOnRoads() : AxisTest{onRoad(GetParam(), linearAxis())} {}
};

} // namespace vrd7::host
