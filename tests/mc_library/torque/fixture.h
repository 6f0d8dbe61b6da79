// Machines for the torque blocks.
#pragma once

#include "tests/mc_library/core/fixture.h"

namespace vrd7::host {

// 10 drive units a user unit, and 3 motor revolutions for 4096 drive units.
inline MachineDescription motorAxis(bool inverse = false)
{
    const auto parameters = [inverse](VRD7AXIS_typ& axis) {
        axis.encoder = {.count_direction = inverse ? AxisEncoder::inverse : u8{0}, .units = 4096, .revolutions = 3};
        axis.limits.dynamics = axis.basis_move.dynamics = {40960, 81920, 409600, 500000, 600000, 700000};
    };
    return drivesWithAxes({{.name = "Axis", .units = 10, .parameters = parameters}});
}

inline MachineDescription unknownProduct()
{
    MachineDescription description = linearAxis();
    description.drives[0].model.eprom.productType = 2;
    return description;
}

} // namespace vrd7::host
