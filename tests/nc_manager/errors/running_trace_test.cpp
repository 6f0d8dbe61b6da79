// The network trace of the running manager, driven by NC actions.

#include "tests/support/manager_view.h"
#include "tests/support/test_machine.h"

namespace vrd7::host {
namespace {

TEST(RunningNetTrace, RecordsTheBootUnderCodesOfItsDirectoryAndIsResetByTheIdleTask)
{
    MachineDescription description{.drives = {{.node = 2, .axes = {{.name = "Axis"}}}}};
    description.settings.traceEntriesPerNode = 5000;
    description.settings.holdStartupTrace = true;
    TestMachine machine{description};
    ASSERT_TRUE(machine.boot());
    ncNET_GLOBAL& global = machine.netGlobal();
    const man::net_trace_state& trace = managerList().net_trace;
    EXPECT_EQ(global.net_trace.startup_held, 1);

    // The reader moves on with each read, so header, directory, ring header and entries have to be
    // read in the order in which they lie in the area.
    ByteReader area{trace.area};
    std::vector<u32> directory(area.read<net_trace_area_hdr>().directory_length16);
    for (u32& code : directory)
        code = area.read<net_trace_directory_rec>().code;
    // After the start-up hold the restart index is the number of entries held, the one of the hold
    // included.
    std::vector<u32> codes(area.read<net_trace_ring_hdr16>().restart_index);
    for (u32& code : codes)
        code = area.read<net_trace_rec>().code;
    EXPECT_THAT(codes, testing::Each(testing::AnyOfArray(directory)));
    EXPECT_THAT(codes, testing::IsSupersetOf({6000, 1'001'290, 1'002'420}));

    // Switched off first, or the running manager could write new entries into the cleared ring;
    // the clearing itself is left to the cycles that follow.
    EXPECT_EQ(machine.action(&global, ncNET_TRACE, ncSWITCH_OFF), Status::ok);
    EXPECT_EQ(machine.action(&global, ncNET_TRACE, ncCLEAR), Status::ok);
    machine.runCycles(2);
    EXPECT_THAT(bytesOf(global.net_trace).first(4), testing::Each(0));
    EXPECT_EQ(trace.ring[0].code, 0);
}

} // namespace
} // namespace vrd7::host
