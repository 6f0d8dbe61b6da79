// A program made from a seed: instances of blocks on four axes in two task classes, the times at which their triggers
// rise and fall, and what befalls the drives meanwhile.
#pragma once

#include "tests/mc_library/faults/scenario.h"
#include "tests/support/list_roads.h"

namespace vrd7::host {

struct PlantAxis {
    const char* name;
    AxisKind kind;
    u8 node;
    bool hasVirtualEncoder = false; // its drive is of a later generation
    bool metersPower = false;       // it has a power meter
};

// The first two share a drive channel.
inline constexpr PlantAxis plantAxes[] = {{"Linear", AxisKind::linear, 1},
                                          {"Virtual", AxisKind::virtualPeriodic, 1},
                                          {"Rotary", AxisKind::periodic, 2},
                                          {"Feeder", AxisKind::linear, 3, true, true}};

// One instance of a block.
struct Role {
    const Scenario* scenario;
    const PlantAxis* axis;
    const PlantAxis* master;
    u32 taskClass;
};

struct Event {
    // The first two are about a role's trigger, the others about its axis or drive.
    enum Kind : u8 { rise, fall, driveFault, refusal, slowAnswer, unplug, plugIn, restart };

    u32 cycle; // of the NC task class
    Kind kind;
    u32 role;
    u32 request = 0; // which request from now on is refused or answered late
};

struct Program {
    ListRoad road;
    u32 slowClass; // the other is the NC task class, 1
    std::vector<Role> roles;
    std::vector<Event> events; // by their cycles
    u32 encore;                // the role that must do its work once more, undisturbed, when all is over
};

const Scenario& scenarioNamed(std::string_view name);

// The same on every platform, for as long as the table of scenarios is.
Program randomProgram(u32 seed);

MachineDescription plantFor(const Program& program);

// As "GearIn#14(Rotary from Feeder, class 2)".
std::string nameOf(const Program& program, u32 role);
// One line an event.
std::string toString(const Program& program);

} // namespace vrd7::host
