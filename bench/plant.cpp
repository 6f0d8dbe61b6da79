/*
 * Builds a simulated machine with one drive for each axis and brings it to the point where all
 * axes are powered and homed. The order in the constructor matters: the operating system's
 * function is replaced before the boot, so that the NC cycle is noted when it is installed, and
 * the blocks join the NC task before the first wait, since the awaited outputs come from them.
 * Each wait goes through await, which throws when the machine does not get there.
 */
#include "bench/plant.h"

#include "platform/nc_global.h"
#include "platform/task_classes.h"
#include "shared/actions.h"

#include <algorithm>
#include <stdexcept>

namespace vrd7::bench {
namespace {

std::string nameOf(int index)
{
    return "Axis" + std::to_string(index);
}

// A bus has no node numbers for all of 253 drives.
host::MachineDescription describe(int axisCount, PlantOptions options)
{
    constexpr int drivesOnABus = host::Bus::managingNode - 1;
    host::MachineDescription description;
    description.controller.microsecondIo = options.pipelined;
    if (axisCount > drivesOnABus)
        description.buses.push_back({.device = "SL2.IF1", .number = 2});
    // Nodes count from 1 on each bus, so index drivesOnABus is node 1 of bus 2. At most one bus is
    // added, which limits axisCount to twice drivesOnABus.
    for (int index = 0; index < axisCount; ++index) {
        description.drives.push_back({.node = static_cast<u8>(index % drivesOnABus + 1),
                                      .bus = static_cast<u8>(index / drivesOnABus + 1),
                                      .axes = {{.name = nameOf(index)}},
                                      .model = {.cyclicAnswerDelay = options.answerDelay}});
    }
    return description;
}

// A plain function pointer cannot carry a Plant, so the cycle passes through this variable. The
// constructor copies it right after the boot.
CyclicProgram installedNcCycle;

// The manager exports no cycle, but it hands it to this function of the operating system.
kx::ProgramId noteNcCycle(kx::TaskBody body, void* argument, u32 taskClass, u32 options, const char* name)
{
    if (std::string_view{name}.starts_with("Vrd7CyclicTC"))
        installedNcCycle = {body, argument};
    return _cypCreateDynamicProgEx(body, argument, taskClass, options, name);
}

} // namespace

Plant::Plant(int axisCount, PlantOptions options) : machine_{describe(axisCount, options)}
{
    host::Controller& controller = machine_.controller();
    controller.exportSymbol("_cypCreateDynamicProgEx", noteNcCycle);
    programs_ = {static_cast<AxisProgram*>(controller.allocate(axisCount * sizeof(AxisProgram))),
                 static_cast<std::size_t>(axisCount)};
    for (int index = 0; index < axisCount; ++index) {
        VRD7AXIS_typ* const axis = &machine_.axis(nameOf(index));
        // 8e6 units at 500 a second last 16000 s, about 4.4 hours. Execute stays false until
        // startMoves.
        programs_[index] = {
            .axis = axis,
            .power = {.Axis = axis, .Enable = true},
            .move = {.Axis = axis, .Position = 8e6F, .Velocity = 500, .Acceleration = 5000, .Deceleration = 5000},
            .status = {.Axis = axis, .Enable = true},
            .position = {.Axis = axis, .Enable = true}};
    }
    machine_.boot();
    ncCycle_ = installedNcCycle;
    // The program keeps the this pointer, so a Plant must stay where it was built.
    controller.addProgram(machine_.ncTaskClass(), [this] { callBlocks(); });
    await("powered", [](const AxisProgram& program) { return program.power.Status; });

    controller.callAs(machine_.ncTaskClass(), [this] {
        for (const AxisProgram& program : programs_)
            ncaction(program.axis, ncHOMING, ncSTART);
    });
    await("homed", [](const AxisProgram& program) { return program.axis->homing.homed != 0; });
    machine_.runCycles(50);
}

void Plant::startMoves()
{
    for (AxisProgram& program : programs_)
        program.move.Execute = true;
    // Reaching 500 at 5000 takes 25 units (500 * 500 / 10000), so at 100 an axis that started from
    // 0 has finished its ramp.
    await("moving", [](const AxisProgram& program) { return program.position.Position > 100; });
}

bool Plant::allAxes(const std::function<bool(const AxisProgram&)>& holds) const
{
    return std::ranges::all_of(programs_, holds);
}

void Plant::await(const char* what, const std::function<bool(const AxisProgram&)>& holds)
{
    if (!machine_.runUntil([&] { return allAxes(holds); }))
        throw std::runtime_error{std::string{"not all axes got "} + what + "\n" + machine_.controller().logbookText()};
}

} // namespace vrd7::bench
