// Powers a conveyor and moves it.
#include "host/machine.h"

#include <vrd7/mc.h>

#include <cstdio>

using namespace vrd7;

int main()
{
    host::Machine machine{{.drives = {{.node = 1, .axes = {{.name = "Conveyor", .period = 3600, .units = 10}}}}}};
    VRD7AXIS_typ& conveyor = machine.axis("Conveyor");
    auto& power = machine.block(MC_Power, {.Axis = &conveyor, .Enable = true});
    auto& move =
        machine.block(MC_MoveAbsolute,
                      {.Axis = &conveyor, .Position = 90, .Velocity = 100, .Acceleration = 500, .Deceleration = 500});
    machine.runUntil([&] { return power.Status; });
    move.Execute = true;
    machine.runUntil([&] { return move.Done; });
    std::printf("The conveyor stands at %d.\n", conveyor.monitor.position);
    return move.Done ? 0 : 1;
}
