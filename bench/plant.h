// Many drives of one axis each, and the blocks that a typical program calls for every axis.
#pragma once

#include "host/machine.h"
#include "platform/kernel.h"

#include <vrd7/mc.h>

namespace vrd7::bench {

struct AxisProgram {
    VRD7AXIS_typ* axis;
    MC_Power_typ power;
    MC_MoveAbsolute_typ move;
    MC_ReadStatus_typ status;
    MC_ReadActualPosition_typ position;
};

// A cyclic program as a module has handed it to the operating system.
struct CyclicProgram {
    kx::TaskBody body = nullptr;
    void* argument = nullptr;
};

struct PlantOptions {
    bool pipelined = false;        // parameter lists go through NetCyc
    host::Duration answerDelay{0}; // of the drives, on top of a bus cycle
};

class Plant {
public:
    // Boots the drives and powers and homes the axes. Throws when that fails.
    explicit Plant(int axisCount, PlantOptions options = {});

    host::Machine& machine() { return machine_; }
    std::span<AxisProgram> programs() const { return programs_; }

    // The NC cycle of VRD7MAN.so, which calls the library's hooks. Its argument is the manager's nc_list.
    CyclicProgram ncCycle() const { return ncCycle_; }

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
    // Runs the machine until it holds for all axes. Throws when it never does.
    void await(const char* what, const std::function<bool(const AxisProgram&)>& holds);

private:
    host::Machine machine_;
    std::span<AxisProgram> programs_;
    CyclicProgram ncCycle_;
};

} // namespace vrd7::bench
