/*
 * Checks the memory area through which a test client finds and commands the manager's objects. The
 * client goes by addresses from the area to the object table, from there to an entry and on to the
 * object's record. It then writes a request into the test block of that record, where the manager
 * picks it up and leaves the result. The fixture only starts the machine, so a test that needs
 * working drives boots it first.
 */
#include "shared/multi_ax_trace.h"
#include "shared/text.h"
#include "tests/nc_manager/nc_link/nc_test_client.h"
#include "tests/support/manager_view.h"
#include "tests/support/traced_values.h"

namespace vrd7::host {
namespace {

using namespace testing;
using namespace std::chrono_literals;

MachineDescription twoDrives()
{
    MachineDescription description = drivesWithAxes({{.name = "First"}, {.name = "Second"}});
    description.controller.library = false;
    return description;
}

class NcLink : public Test {
protected:
    // Runs after all members are initialised, so the client and both axis references exist before
    // the manager starts.
    NcLink() { machine.start(); }

    TestMachine machine{twoDrives()};
    NcTestClient tool{machine};
    VRD7AXIS_typ& first = machine.axis("First");
    VRD7AXIS_typ& second = machine.axis("Second");

    // Has the manager build the table again, as if start-up had not.
    void requestNewTable()
    {
        // Table, working pointer and request flag have to be reset together for the manager to
        // begin afresh.
        man::nc_list& list = objectOf(first).list();
        list.nc_link.table = {};
        list.nclink_work = nullptr;
        list.nclink_init_req = false;
        // The word at offset 4 of the area asks for a new table. The manager sets it back to 0
        // when it has dealt with the request.
        tool.at<u16>(tool.area() + 4) = 1;
        machine.runFor(40ms);
        EXPECT_EQ(tool.peek(tool.area() + 4), 0);
    }
};

TEST_F(NcLink, TheTableListsEveryObject)
{
    EXPECT_EQ(tool.peek<u32>(tool.area() + 14), 0xFEDCBA98);
    EXPECT_EQ(tool.peek(tool.table() + 4), first.header.sw_version);
    EXPECT_EQ(tool.peek(tool.table() + 6), 0);
    // The 19 entries have the indices 0 to 18, which is why the last line looks at entry 18.
    ASSERT_EQ(tool.peek(tool.table() + 8), 19);

    const u32 entry = tool.entry(9);
    EXPECT_THAT(Bytes(&tool.at<u8>(entry), 10), ElementsAre(1, 0, 2, 0, 0, 0, 0x01, 0x80, 0, 0));
    // An entry holds ten bytes of description, then the address of the record at offset 10 and a
    // name of up to ten characters at offset 14.
    EXPECT_EQ(&tool.at<VRD7AXIS_typ>(tool.peek<u32>(entry + 10)), &second);
    EXPECT_EQ(textAt(&tool.at<char>(entry + 14), 10), "initpar2");
    EXPECT_EQ(tool.find(2, ncV_AXIS, 2).header.channel, 2);
    EXPECT_EQ(tool.peek(tool.entry(18)), 11);
}

TEST_F(NcLink, ATableWithoutMemoryIsReportedInTheArea)
{
    ASSERT_TRUE(machine.boot());
    // The failure is set only after the boot, so that it strikes the new table and not the
    // start-up.
    machine.controller().fail("SM_malloc", {.status = kx::outOfMemory});
    requestNewTable();
    EXPECT_EQ(tool.table(), 0u);
    // The area holds two numbers for the failure: the manager's own at offset 6 and the status of
    // the memory call at offset 8.
    EXPECT_EQ(tool.peek(tool.area() + 6), 10901);
    EXPECT_EQ(tool.peek(tool.area() + 8), kx::outOfMemory);
}

TEST_F(NcLink, AClientThatClearsTheStartedByteGetsAnotherTraceDirectory)
{
    ASSERT_TRUE(machine.boot());
    const auto kindOf = [&](u32 code) {
        // The records start 24 bytes into the directory and are 12 bytes long, with the code first
        // and the kind at offset 10. The search ends only at a match, so the code asked for must
        // be listed.
        u32 record = tool.peek<u32>(tool.area() + 26) + 24;
        while (tool.peek<u32>(record) != code)
            record += 12;
        return int{tool.peek<u8>(record + 10)};
    };
    // A function and not a stored list, because the directory must be looked up again after the
    // table has been rebuilt.
    const auto kinds = [&] { return std::vector{kindOf(6000), kindOf(1001286), kindOf(1006000), kindOf(1006510)}; };
    EXPECT_THAT(kinds(), ElementsAre(7, 2, 7, 8));
    tool.at<u8>(tool.area() + 1) = 0;
    requestNewTable();
    // Only the last two kinds differ from the first directory, where they were 7 and 8.
    EXPECT_THAT(kinds(), ElementsAre(7, 2, 1, 1));
    EXPECT_EQ(&tool.find(1), &first);
}

TEST_F(NcLink, ChannelAndTraceObjectsNeedNoTakeOver)
{
    ASSERT_TRUE(machine.boot());
    first.nc_test.request = 1; // refused in every round, which must not starve the others
    machine.drive(2).clearLog();
    EXPECT_EQ(tool.command(tool.find<mod_obj_user>(2, ncMODULE).nc_test, ncPARAMETER_TRACE, ncSTOP), ncOK);
    NcTestBlock& trace = tool.find<ncMULTI_AX_TRACE>(1, ncMULTI_AX_TRACE_OBJECT).nc_test;
    EXPECT_EQ(tool.command(trace, ncHOMING, ncSTART), Status::subjectNotAllowed);
    // Unlike an axis that is not taken over, the trace object drops a command it does not allow,
    // so the request is gone.
    EXPECT_EQ(trace.request, 0);
    EXPECT_THAT(machine.drive(2).writesOf(ParId{137}), SizeIs(1));
}

TEST_F(NcLink, ARequestIsRepeatedWhileTheAxisOrTheIdleTaskIsBusy)
{
    ASSERT_TRUE(machine.boot());
    first.nc_test.direct_mode = 1;
    // The command cannot be handed to the idle task while its queue is full. The first two words
    // of the table then tell the manager's error and the status of the queue.
    machine.controller().fail("RtkWriteFifo", {.status = kx::full});
    EXPECT_EQ(tool.command(first.nc_test, ncLIMITS, ncINIT), Status{0xFFFF});
    EXPECT_EQ(tool.peek(tool.table()), 10906);
    EXPECT_EQ(tool.peek(tool.table() + 2), kx::full);

    machine.controller().clearFailures();
    // Another command now occupies the axis, so the next attempt is turned down as well: the
    // request reads -1 and the result 1. The manager tries again by itself until both are 0.
    ASSERT_EQ(machine.submit(&first, ncGLOBAL, ncINIT), ncOK);
    EXPECT_TRUE(machine.runUntil([&] { return first.nc_test.request == -1; }));
    EXPECT_EQ(first.nc_test.result, 1);
    EXPECT_TRUE(machine.runUntil([&] { return first.nc_test.request == 0; }));
    EXPECT_EQ(first.nc_test.result, 0);
}

TEST_F(NcLink, TenAxesCanBeTakenOverAndASlotIsFreeOnlyAfterItsSwitchBack)
{
    ASSERT_TRUE(machine.boot());
    // Node 1 gives three real and three virtual axes, node 2 three real ones and one virtual: 6 +
    // 4 = 10, which uses up the slots.
    for (const u8 node : {1, 2})
        for (const NcObjectType type : {ncAXIS, ncV_AXIS})
            for (u8 channel = 0; channel < (node == 2 && type == ncV_AXIS ? 1 : 3); ++channel)
                tool.takeOver(tool.find(node, type, channel));
    EXPECT_THAT(machine.logbookTexts(), IsSupersetOf({"SL1.IF1.ST1_Axis3: NC Test Exclusive Mode ON",
                                                      "SL1.IF1.ST2_VAxis1: NC Test Exclusive Mode ON"}));
    // An axis whose channel is disabled can be taken over, but its commands are refused.
    EXPECT_EQ(tool.command(tool.testRecord(tool.find(1, ncAXIS, 2))->nc_test, ncLIMITS, ncINIT),
              Status::channelDisabled);

    VRD7AXIS_typ* const slot = tool.testRecord(first);
    moduleOf(first).net.monitor.locked = true; // as during a network initialisation
    // The lock keeps this switch back from being completed, so the slot is still occupied when the
    // eleventh axis asks for one.
    slot->nc_test.exclusive_command = 2;
    machine.runFor(100ms);
    VRD7AXIS_typ& eleventh = tool.find(2, ncV_AXIS, 1);
    eleventh.nc_test.exclusive_command = 1;
    machine.runFor(100ms);
    EXPECT_EQ(eleventh.nc_test.exclusive_state, 10911);
    EXPECT_EQ(eleventh.nc_test.exclusive_command, -1);
    // The refused take-over must leave no flag behind on the object.
    EXPECT_EQ(objectOf(eleventh).obj_flags, 0);

    moduleOf(first).net.monitor.locked = false;
    ASSERT_TRUE(tool.giveBack(first));
    // The same address shows that the slot just given back is used again.
    EXPECT_EQ(&tool.takeOver(eleventh), slot);
}

TEST_F(NcLink, ANetworkInitialisationTracesOnceWhatItWaitsFor)
{
    ASSERT_TRUE(machine.boot());
    // Without an answer from the drive the link command stays open, and the network initialisation
    // has to wait for it.
    machine.drive(1).ignore(ParId{137});
    ASSERT_EQ(tool.command(tool.find<mod_obj_user>(1, ncMODULE).nc_test, ncPARAMETER_TRACE, ncSTOP), ncOK);
    machine.runCycles(2);
    ASSERT_EQ(machine.submit(&first, ncNETWORK_CONTROL, ncINIT), ncOK);
    machine.runFor(1s);
    // The wait lasts many cycles, yet the command is traced a single time.
    EXPECT_THAT(tracedValues(TraceEvent::ncLinkCommand), ElementsAre(601005));
    EXPECT_THAT(tracedValues(TraceEvent::ncLinkHprioCommand), IsEmpty());
}

TEST(NcLinkDuringBasisInit, OnlyDirectModeGetsThrough)
{
    MachineDescription description = twoDrives();
    description.settings.basisInit = 2;
    TestMachine machine{description};
    // With both drives unplugged the initialisation cannot finish, which holds the manager in the
    // phase under test.
    machine.drive(1).unplug();
    machine.drive(2).unplug();
    machine.start();
    NcTestClient tool{machine};
    VRD7AXIS_typ& direct = tool.find(1);
    VRD7AXIS_typ& copied = tool.find(2);

    direct.nc_test.direct_mode = 1;
    // Only the command is written here, without waiting for the take-over, since that cannot
    // complete before the drives are back.
    copied.nc_test.exclusive_command = 1;
    tool.takeOver(direct);
    // The take-over in direct mode succeeds, but the command itself is not carried out yet.
    EXPECT_EQ(tool.command(direct.nc_test, ncMESSAGES, ncACKNOWLEDGE), Status{0xFFFF});
    EXPECT_TRUE(tool.giveBack(direct));
    ASSERT_EQ(machine.netGlobal().network.init, 0);
    EXPECT_EQ(copied.nc_test.exclusive_state, 3);

    machine.drive(1).node().plugIn();
    machine.drive(2).node().plugIn();
    VRD7AXIS_typ& copy = *tool.testRecord(copied);
    // Neither request is made again: the pending take-over and the pending command both complete
    // once the drives are there.
    ASSERT_TRUE(machine.runUntil([&] { return copy.nc_test.exclusive_state == 1 && direct.nc_test.request == 0; }));
    EXPECT_EQ(copy.hardware.valid, 1) << "what the initialisation found has reached the copy";
}

} // namespace
} // namespace vrd7::host
