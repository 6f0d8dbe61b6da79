// A labelling line on three drives. The conveyor is the master, a roller is geared to it, and a turret follows it
// through a cam: a quarter turn for every product, with a soft start and end.
#include "host/machine.h"

#include <vrd7/mc.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>

using namespace vrd7;
using namespace std::chrono_literals;

namespace {

// 90 degrees over 200 mm as a cubic, in drive units. Data that a block points at must be static, as on a controller.
constexpr f32 pitch = 2000;
constexpr f32 quarterTurn = 900;
const CamProfileData indexing = {
    .master_period = 2000,
    .slave_period = 900,
    .polynomial_count = 1,
    .polynomials = {{{0, 0, 3 * quarterTurn / (pitch * pitch), -2 * quarterTurn / (pitch * pitch * pitch)}, pitch}}};

// Runs the machine until a block shows the output that was hoped for, and ends the program if it does not.
template <typename Instance>
void await(host::Machine& machine, const Instance& block, const bool& output, const char* what)
{
    machine.runUntil([&] { return output || block.Error; });
    if (!output) {
        std::printf("Failed to %s: error %d\n%s", what, raw(block.ErrorID), machine.controller().logbookText().c_str());
        std::exit(EXIT_FAILURE);
    }
}

const char* stateName(const MC_ReadStatus_typ& status)
{
    return status.DiscreteMotion ? "DiscreteMotion" : status.StandStill ? "Standstill" : "other";
}

} // namespace

int main()
{
    // Ten drive units to the millimetre and to the degree. Periods are in drive units.
    host::Machine machine{{.drives = {{.node = 1, .axes = {{.name = "Conveyor", .period = 100000, .units = 10}}},
                                      {.node = 2, .axes = {{.name = "Roller", .period = 3600, .units = 10}}},
                                      {.node = 3, .axes = {{.name = "Turret", .period = 3600, .units = 10}}}}}};
    VRD7AXIS_typ* conveyor = &machine.axis("Conveyor");
    VRD7AXIS_typ* roller = &machine.axis("Roller");
    VRD7AXIS_typ* turret = &machine.axis("Turret");

    // machine.block() makes an instance and calls the block in every cycle from then on.
    for (VRD7AXIS_typ* axis : {conveyor, roller, turret}) {
        auto& power = machine.block(MC_Power, {.Axis = axis, .Enable = true});
        await(machine, power, power.Status, "power an axis");
    }

    auto& gear = machine.block(MC_GearIn, {.Master = conveyor,
                                           .Slave = roller,
                                           .RatioNumerator = 1,
                                           .RatioDenominator = 2,
                                           .Acceleration = 1000,
                                           .Execute = true});
    await(machine, gear, gear.InGear, "gear the roller");

    auto& download =
        machine.block(MC_QV_DownloadCamProfileData,
                      {.Axis = turret, .DataAddress = &indexing, .CamTableID = 1, .Execute = true, .Periodic = true});
    await(machine, download, download.Done, "download the cam");
    auto& cam = machine.block(
        MC_CamIn,
        {.Master = conveyor, .Slave = turret, .MasterScaling = 1, .SlaveScaling = 1, .CamTableID = 1, .Execute = true});
    await(machine, cam, cam.InSync, "couple the turret");

    auto& move = machine.block(MC_MoveAbsolute, {.Axis = conveyor,
                                                 .Position = 500,
                                                 .Velocity = 250,
                                                 .Acceleration = 500,
                                                 .Deceleration = 500,
                                                 .Execute = true});
    auto& status = machine.block(MC_ReadStatus, {.Axis = conveyor, .Enable = true});
    auto& belt = machine.block(MC_ReadActualPosition, {.Axis = conveyor, .Enable = true});
    auto& rolled = machine.block(MC_ReadActualPosition, {.Axis = roller, .Enable = true});
    auto& turned = machine.block(MC_ReadActualPosition, {.Axis = turret, .Enable = true});

    std::puts("time/s  state           conveyor/mm  roller/deg  turret/deg");
    for (int line = 1; line <= 10; ++line) {
        machine.runFor(300ms);
        std::printf("%6.1f  %-14s  %11.1f  %10.1f  %10.1f\n", line * 0.3, stateName(status), belt.Position,
                    rolled.Position, turned.Position);
    }
    await(machine, move, move.Done, "move the conveyor");

    // Two and a half products have passed.
    const auto isAt = [](const MC_ReadActualPosition_typ& axis, f32 end) {
        return std::abs(axis.Position - end) < 0.2F;
    };
    const bool arrived = isAt(belt, 500) && isAt(rolled, 250) && isAt(turned, 225);
    std::puts(arrived ? "All three axes have arrived." : "An axis is not where it should be.");
    return arrived ? EXIT_SUCCESS : EXIT_FAILURE;
}
