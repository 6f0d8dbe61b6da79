// Many drives of one axis each, and the blocks that a typical program calls for every axis.
#pragma once

#include "host/machine.h"

#include <vrd7/mc.h>

namespace vrd7::bench {

struct AxisProgram {
    VRD7AXIS_typ* axis;
    MC_Power_typ power;
    MC_MoveAbsolute_typ move;
    MC_ReadStatus_typ status;
    MC_ReadActualPosition_typ position;
};

class Plant {
public:
    // Boots the drives and powers and homes the axes. Throws when that fails.
    explicit Plant(int axisCount);

    host::Machine& machine() { return machine_; }
    std::span<AxisProgram> programs() const { return programs_; }

    // Starts a move on every axis that lasts for hours, and returns when all are under way.
    void startMoves();

    // One cycle of the program. The machine calls it too, whenever its time passes.
    void callBlocks() const
    {
        for (AxisProgram& program : programs_) {
            MC_Power(&program.power);
            MC_MoveAbsolute(&program.move);
            MC_ReadStatus(&program.status);
            MC_ReadActualPosition(&program.position);
        }
    }

    bool allAxes(const std::function<bool(const AxisProgram&)>& holds) const;

private:
    void await(const char* what, const std::function<bool(const AxisProgram&)>& holds);

    host::Machine machine_;
    std::span<AxisProgram> programs_;
};

} // namespace vrd7::bench
