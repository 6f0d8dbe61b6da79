// What the tests of the drives' initialisation share. They run without the MC library, so that all that a drive
// receives comes from the manager.
#pragma once

#include "tests/support/test_machine.h"
#include "tests/support/traced_values.h"

namespace vrd7::host {

using namespace std::chrono_literals;
using namespace testing;

// Drives on the nodes from 1 up, with the axes "Axis1", "Axis2" and so on.
inline MachineDescription drives(unsigned count)
{
    std::vector<AxisDescription> axes;
    for (unsigned node = 1; node <= count; ++node)
        axes.push_back({.name = "Axis" + std::to_string(node)});
    MachineDescription description = drivesWithAxes(axes);
    description.controller.library = false;
    return description;
}

inline VRD7AXIS_typ& axisOf(Machine& machine, unsigned node)
{
    return machine.axis("Axis" + std::to_string(node));
}

inline err_rec record(Error number, u32 info = 0, ParId parId = ParId::none)
{
    return {parId, number, info};
}

inline bool comesUp(Machine& machine, const VRD7AXIS_typ& axis, Duration limit = 10s)
{
    return machine.runUntil([&axis] { return axis.network.init != 0; }, limit);
}

inline bool fallsToPhase0(Machine& machine, const VRD7AXIS_typ& axis, Duration limit = 1s)
{
    return machine.runUntil([&axis] { return axis.network.phase == 0; }, limit);
}

// The times at which a drive received a ParID.
inline std::vector<Duration> timesOf(const Drive& drive, ParId id, Road road = Road::acyclic)
{
    std::vector<Duration> times;
    for (const LoggedRequest& request : drive.log())
        if (request.parId == id && request.road == road)
            times.push_back(request.time);
    return times;
}

} // namespace vrd7::host
