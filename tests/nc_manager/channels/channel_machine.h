// One booted drive whose network and NC task class both have a cycle of 2 ms.
#pragma once

#include "tests/support/manager_view.h"
#include "tests/support/test_machine.h"

namespace vrd7::host {

class ChannelTest : public testing::Test {
protected:
    // 10 network cycles, rounded up, and 5 NC cycles; 100 frames each way and 200 ms.
    static constexpr u32 cyclicTimeoutUs = 16 * 2000;
    static constexpr u32 acyclicTimeoutUs = 600'000;

    void SetUp() override
    {
        ASSERT_TRUE(machine.boot());
        machine.runCycles(10);
        drive.clearLog();
    }

    std::vector<ParId> requests() const
    {
        std::vector<ParId> ids;
        for (const LoggedRequest& request : drive.log())
            ids.push_back(request.parId);
        return ids;
    }

    // Without the MC library, which has requests of its own.
    static MachineDescription description()
    {
        MachineDescription machine{.drives = {{.axes = {{.name = "Axis"}, {.name = "Second", .channel = 1}}}},
                                   .buses = {{.cycle = Duration{2000}}},
                                   .settings = {.liveSignMonitoring = true}};
        machine.controller.library = false;
        return machine;
    }

    TestMachine machine{description()};
    Drive& drive = machine.drive();
    VRD7AXIS_typ& axis = machine.axis("Axis");
};

} // namespace vrd7::host
