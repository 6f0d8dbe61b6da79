// A machine with a drive on every road.
#pragma once

#include "shared/zwi_records.h"
#include "tests/mc_library/core/fixture.h"
#include "tests/support/manager_access.h"
#include "tests/support/manager_view.h"

namespace vrd7::host {

inline constexpr u8 zwiBus = 2;
inline constexpr u8 fastZwiBus = 3;
inline constexpr const char* everyRoad[] = {"Powerlink", "Zwi", "FastZwi", "Simulated"};

// The NC task class is 2, with 2 ms like the bus; class 1 has 1 ms. All drives but the simulated one are node 1.
inline MachineDescription mixedMachine()
{
    const auto axis = [](const char* name) { return std::vector<AxisDescription>{{.name = name, .units = 10}}; };
    return {.drives = {{.axes = axis("Powerlink")},
                       {.bus = zwiBus, .axes = axis("Zwi")},
                       {.bus = fastZwiBus, .axes = axis("FastZwi")},
                       {.node = 2, .simulated = true, .axes = axis("Simulated")}},
            .buses = {{.broadcastBytes = 96}},
            .zwiInterfaces = {{.number = zwiBus}, {.number = fastZwiBus, .taskClass = 1}},
            .settings = {.taskClass = 2},
            .controller = {.taskClasses = {{1, 1000us}, {2, 2000us}, {3, 20000us}}}};
}

inline Drive& driveOf(Machine& machine, std::string_view axis)
{
    for (const DriveDescription& drive : machine.description().drives) {
        if (drive.axes.front().name == axis)
            return machine.drive(drive.node, drive.bus);
    }
    throw std::invalid_argument{"no drive begins with that axis"};
}

inline zwi_group_rec& groupRecord(AllocRequest group)
{
    return *allocate(group).as<zwi_group_rec>();
}

} // namespace vrd7::host
