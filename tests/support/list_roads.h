// The roads on which a write list can reach a drive, for tests that must hold on all of them.
#pragma once

#include "host/project/description.h"

#include <gtest/gtest.h>

namespace vrd7::host {

// The last two are NetCyc, by its handler.
enum class ListRoad { roundTrips, microsecondTask, ncTask };

inline auto everyListRoad()
{
    return testing::Values(ListRoad::roundTrips, ListRoad::microsecondTask, ListRoad::ncTask);
}

void PrintTo(ListRoad road, std::ostream* out);

// Changes a machine with the default cycles so that the manager chooses that road. With NetCyc its drives also answer
// so late that two or three requests are under way.
MachineDescription onRoad(ListRoad road, MachineDescription machine);

} // namespace vrd7::host
