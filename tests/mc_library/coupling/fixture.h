// What the tests of the couplings share: masters and slaves of every kind, on three drives.
#pragma once

#include "tests/mc_library/core/fixture.h"

namespace vrd7::host {

using testing::ElementsAreArray;

// Ten drive units a unit. "Master" and "Virtual" share the channel of node 1, "Slave" is on node 2 and "Other" on 3.
inline MachineDescription coupledAxes(u32 period = 0)
{
    const auto axis = [period](const char* name, NcObjectType type = ncAXIS) {
        return AxisDescription{.name = name, .type = type, .period = period, .units = 10};
    };
    return {.drives = {{.node = 1, .axes = {axis("Master"), axis("Virtual", ncV_AXIS)}},
                       {.node = 2, .axes = {axis("Slave")}},
                       {.node = 3, .axes = {axis("Other")}}}};
}

// A position that the drive model leaves to the test.
inline constexpr ParId spareParameter = ParId::encoder3Position;

// Pairs of ParID and value, as a drive's manual would list them.
inline std::vector<Write> writes(std::initializer_list<std::pair<u16, f64>> entries)
{
    std::vector<Write> all;
    for (const auto& [parId, value] : entries)
        all.push_back(write(ParId{parId}, value));
    return all;
}

struct Rig {
    explicit Rig(u32 period = 0, const char* masterName = "Master", const char* slaveName = "Slave",
                 ListRoad road = ListRoad::roundTrips)
        : machine{onRoad(road, coupledAxes(period))},
          master{machine.readyAxis(masterName)},
          slave{machine.readyAxis(slaveName)},
          masterModel{machine.driveAxis(masterName)},
          slaveModel{machine.driveAxis(slaveName)},
          drive{machine.drive(static_cast<u8>(slave.header.node_nr))}
    {
    }

    ~Rig()
    {
        EXPECT_THAT(heldLocks(master), IsEmpty());
        EXPECT_THAT(heldLocks(slave), IsEmpty());
    }

    MC_GearIn_typ gear(i16 numerator = 3, u16 denominator = 2)
    {
        return {&master, &slave, numerator, denominator, 5000};
    }

    void runMasterAt(f32 velocity, MoveDirection direction = {})
    {
        EXPECT_EQ(machine.execute(MC_MoveVelocity, moveAt(master, velocity, direction)), done);
    }

    // And waits until the slave has followed.
    void moveMasterBy(f32 distance)
    {
        EXPECT_EQ(machine.execute(MC_MoveAdditive, moveBy(master, distance)), done);
        machine.runCycles(30);
    }

    void startTorqueControl()
    {
        machine.execute(
            machine.block(MC_TorqueControl, {.Axis = &slave, .Torque = 2, .Velocity = 10, .Acceleration = 1000}),
            200ms);
        EXPECT_EQ(stateOf(slave), AxisState::torqueControl);
        drive.clearLog();
    }

    // What the slave's drive has been sent, from the first write of a ParID on.
    std::vector<Write> writesFrom(u16 parId) const
    {
        const std::vector<Write> all = drive.writes();
        return {std::ranges::find(all, ParId{parId}, &Write::parId), all.end()};
    }

    // Runs until the block shows an error, and answers it.
    template <typename Instance>
    Error awaitError(const Instance& block)
    {
        machine.runUntil([&block] { return block.Error; }, 5s);
        return block.ErrorID;
    }

    McMachine machine;
    VRD7AXIS_typ& master;
    VRD7AXIS_typ& slave;
    DriveAxis& masterModel;
    DriveAxis& slaveModel;
    Drive& drive; // the slave's
};

struct CouplingTest : testing::Test, Rig {
    using Rig::Rig;
    CouplingTest() = default;
};

// Every way in which a master and a slave can lie.
inline constexpr std::pair<const char*, const char*> allPairs[] = {
    {"Master", "Slave"}, {"Virtual", "Slave"}, {"Virtual", "Master"}, {"Master", "Virtual"}, {"Slave", "Virtual"}};

} // namespace vrd7::host
