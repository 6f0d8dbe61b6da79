// What the tests of the network coupling share: three drives whose axes are initialised.
#pragma once

#include "tests/support/mc_machine.h"

#include <vrd7/network_coupling.h>

namespace vrd7::host {

using namespace std::chrono_literals;
using testing::ElementsAre;
using testing::IsEmpty;

// "Master", "Virtual" and, on another channel, "Foreign" are on node 1, "Slave" on node 2 and "Third" on node 3.
inline MachineDescription threeDrives()
{
    return {.drives = {{.node = 1,
                        .axes = {{.name = "Master"},
                                 {.name = "Virtual", .type = ncV_AXIS},
                                 {.name = "Foreign", .channel = 1, .attributes = {{"PLCopen_Disabled", "1"}}}}},
                       {.node = 2, .axes = {{.name = "Slave"}}},
                       {.node = 3, .axes = {{.name = "Third"}}}}};
}

// What tells a drive to listen to a send channel.
inline Write station(u16 receiveParId, u8 node, u16 sendParId, u8 channel = 0)
{
    return write(ParId{receiveParId}, Value::of(node, channel, sendParId));
}

struct NetworkTest : testing::Test {
    explicit NetworkTest(MachineDescription description = threeDrives()) : machine{std::move(description)}
    {
        clearLogs();
    }

    void TearDown() override
    {
        for (VRD7AXIS_typ* axis : {&master, &virtualMaster, &slave, &third})
            EXPECT_THAT(heldLocks(*axis), IsEmpty());
    }

    void clearLogs()
    {
        for (const u8 node : {1, 2, 3})
            machine.drive(node).clearLog();
    }

    McMachine machine;
    VRD7AXIS_typ& master = machine.initialisedAxis("Master");
    VRD7AXIS_typ& virtualMaster = machine.initialisedAxis("Virtual");
    VRD7AXIS_typ& slave = machine.initialisedAxis("Slave");
    VRD7AXIS_typ& third = machine.initialisedAxis("Third");
    Drive& sender = machine.drive(1);
    Drive& receiver = machine.drive(2);
};

} // namespace vrd7::host
