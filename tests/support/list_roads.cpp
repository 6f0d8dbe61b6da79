/*
 * Adapts a machine description so that write lists take the wanted road, and prints the road's
 * name in test output.
 */
#include "tests/support/list_roads.h"

namespace vrd7::host {

void PrintTo(ListRoad road, std::ostream* out)
{
    // Indexed by the enum's value, so the order must match ListRoad.
    constexpr const char* names[] = {"roundTrips", "microsecondTask", "ncTask"};
    *out << names[raw(road)];
}

MachineDescription onRoad(ListRoad road, MachineDescription machine)
{
    if (road == ListRoad::roundTrips)
        return machine;
    machine.controller.microsecondIo = true;
    if (!machine.controller.library)
        machine.managerAttributes.push_back({"NcManCtrl", "0x80000000"});
    BusOptions& bus = machine.buses.front();
    if (road == ListRoad::ncTask)
        bus.cycle = machine.controller.taskClasses.front().cycle;
    // Computed after the bus cycle has its final value.
    for (DriveDescription& drive : machine.drives)
        drive.model.cyclicAnswerDelay = 3 * bus.cycle;
    return machine;
}

} // namespace vrd7::host
