/*
 * Checks what the manager's cyclic work carries between a drive and the axis records: status bits,
 * positions and messages towards the record, changed overrides towards the drive. A test boots a
 * machine with start(), forces the drive's status or changes a record, lets cycles run and
 * compares the result. Later tests cover a silent drive, a watched sequence and the state byte for
 * the NC test. Both axes share one drive and one status word, so many checks ask whether a bit or
 * event of one axis stays away from the other.
 */
#include "host/kx/module_image.h"
#include "host/project/configuration.h"
#include "shared/axis_cfg.h"
#include "shared/transfer_records.h"
#include "tests/nc_manager/nc_link/nc_test_client.h"
#include "tests/support/manager_access.h"
#include "tests/support/manager_view.h"
#include "tests/support/test_machine.h"

namespace vrd7::host {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;
using testing::SizeIs;

// The manager alone, with both axes on the second channel of a drive.
class DriveCycle : public testing::Test {
protected:
    // Each call replaces the machine, so a test can boot several times with different flags.
    // References taken from real(), master() or drive() before a second call are no longer valid.
    // A failed boot ends only this function, not the test that called it.
    void start(const char* managerFlags = "0", const ManagerSettings& settings = {})
    {
        MachineDescription description{
            .drives = {{.axes = {{.name = "Real", .channel = 1}, {.name = "Virtual", .type = ncV_AXIS, .channel = 1}}}},
            .settings = settings,
            .managerAttributes = {{"NcManCtrl", managerFlags}}};
        description.controller.library = false;
        machine.emplace(description);
        ASSERT_TRUE(machine->boot());
    }

    // Looked up at each call, so it refers to the machine that start() created last.
    VRD7AXIS_typ& real() { return machine->axis("Real"); }
    VRD7AXIS_typ& master() { return machine->axis("Virtual"); }
    Drive& drive() { return machine->drive(); }
    void settle() { machine->runCycles(10); }

    // Forces all 32 bits, the zeros as well, so nothing of the drive's real status mixes in. For 1
    // << 11 bit 11 is forced to 1 and the other 31 to 0. It then waits, so the records already
    // show the word on return.
    void holdStatus(u32 word)
    {
        for (u8 bit = 0; bit < 32; ++bit)
            drive().overrideStatus(StatusBit{bit}, (word >> bit & 1) != 0, 1);
        settle();
    }

    // Empty until start() is called; the accessors above need it filled.
    std::optional<TestMachine> machine;
};

TEST_F(DriveCycle, EachStatusBitShowsInItsOwnByte)
{
    start("200"); // the error bits are to start no reading
    const std::map<int, const u8*> shown = {
        {0, &real().dig_in.ref_switch},    {1, &real().dig_in.pos_hw_limit},   {2, &real().dig_in.neg_hw_limit},
        {3, &real().dig_in.trigger1},      {4, &real().dig_in.trigger2},       {5, &real().dig_in.enable},
        {8, &real().controller.on},        {9, &real().homing.homed},          {10, &real().basis_move.in_pos},
        {14, &master().monitor.error},     {15, &master().monitor.warning},    {16, &real().monitor.error},
        {17, &real().monitor.warning},     {18, &real().monitor.status_bit18}, {19, &real().controller.ready},
        {22, &master().basis_move.in_pos}, {25, &real().simulation.on}};
    drive().clearLog();
    // Each byte must be 1 for its own bit and 0 for the other 31. Bits without an entry, such as
    // 11, must leave all 17 bytes at 0.
    for (int bit = 0; bit < 32; ++bit) {
        holdStatus(1u << bit);
        for (const auto& [itsBit, byte] : shown)
            EXPECT_EQ(*byte, itsBit == bit) << "the byte of bit " << itsBit << " while bit " << bit << " is set";
    }
    // Only bit 31 is set by now, so the virtual axis's ready byte does not depend on bit 19, which
    // is the real axis's alone.
    EXPECT_EQ(master().controller.ready, 1);
    // Covers the whole loop, so the error and warning bits 14 to 17 have caused no reading either.
    EXPECT_THAT(drive().reads(), IsEmpty());
}

TEST_F(DriveCycle, TheMovementFollowsTheDrive)
{
    start();
    // The steps build on each other. Bits 11 and 12 are the real axis's moving and stopping, 23
    // and 24 the virtual one's. In the third step bit 12 is gone while 11 remains, and the real
    // axis must still show the stop: it lasts until the movement ends. The virtual axis shows a
    // stop from bit 24 alone.
    constexpr AxisMove standing{MoveMode::none, 0}, moving{MoveMode::byDrive, 0}, stopping{MoveMode::stop, 136};
    const struct {
        u32 status;
        AxisMove ofReal;
        AxisMove ofVirtual;
    } steps[] = {{1 << 11, moving, standing},
                 {1 << 11 | 1 << 12 | 1 << 23, stopping, moving},
                 {1 << 11 | 1 << 24, stopping, stopping},
                 {0, standing, standing}};
    for (const auto& step : steps) {
        holdStatus(step.status);
        EXPECT_EQ(real().move, step.ofReal) << step.status;
        EXPECT_EQ(master().move, step.ofVirtual) << step.status;
    }
}

TEST_F(DriveCycle, EachAxisShowsItsOwnPosition)
{
    start();
    // Different values of opposite sign, so a swapped axis or a lost sign would show.
    machine->driveAxis("Real").definePosition(-1234);
    machine->driveAxis("Virtual").definePosition(5678);
    settle();
    EXPECT_EQ(real().monitor.position, -1234);
    EXPECT_EQ(master().monitor.position, 5678);
}

TEST_F(DriveCycle, TheDrivesMessagesAreReadAndShowUntilAcknowledged)
{
    start();
    machine->driveAxis("Real").queueMessage(Error{4007}, 11);
    machine->driveAxis("Real").queueMessage(Error{4008}, 12);
    machine->driveAxis("Virtual").queueMessage(Error{36001}, 13);
    // Long enough for all three messages to be fetched. The drive's queue is then empty, and the
    // monitor bytes show what the manager holds.
    machine->runCycles(30);

    EXPECT_THAT(machine->driveAxis("Real").messages(), IsEmpty());
    // The virtual axis's message counts as a warning, so each axis sets just one of its two bytes.
    EXPECT_EQ(std::tuple(real().monitor.error, real().monitor.warning), std::tuple(1, 0));
    EXPECT_EQ(std::tuple(master().monitor.error, master().monitor.warning), std::tuple(0, 1));
    // Taking the records acknowledges them, and only then may the monitor bytes fall back to 0.
    // Both of the real axis's messages come out in the order queued.
    EXPECT_THAT(machine->takeErrors(real()), ElementsAre(Error{4007}, Error{4008}));
    EXPECT_THAT(machine->takeErrors(master()), ElementsAre(Error{36001}));
    settle();
    EXPECT_EQ(real().monitor.error, 0);
    EXPECT_EQ(master().monitor.warning, 0);
}

TEST_F(DriveCycle, ChangedOverridesAreSentOnceUnlessTheManagerIsToldNotTo)
{
    for (const bool sends : {true, false}) {
        start(sends ? "0" : "1000");
        // Drops the traffic of the boot, so the empty log below shows that unchanged overrides are
        // not sent.
        drive().clearLog();
        settle();
        EXPECT_THAT(drive().writes(), IsEmpty());

        real().basis_move.vel_override = 5000;
        master().basis_move.acc_override = 2500;
        machine->runCycles(50);
        // The flag serves as the expected count: one write when sending is on, none when it is
        // off. The 50 cycles leave room for a repeated write to be noticed.
        EXPECT_THAT(drive().writesOf(ParId{116}), SizeIs(sends));
        EXPECT_THAT(drive().writesOf(ParId{782}), SizeIs(sends));
    }
}

TEST_F(DriveCycle, AnAxisCountsAsHomedOnlyWithTheResultsOfItsHoming)
{
    start();
    ASSERT_EQ(machine->action(&real(), ncGLOBAL, ncINIT), ncOK);
    ASSERT_EQ(machine->action(&real(), ncHOMING, ncSTART), ncOK);
    // Cleared after homing has started, so only the reading of its results is left in the log.
    // Both values must have been read, in this order, by the time homed is set.
    drive().clearLog();
    ASSERT_TRUE(machine->runUntil([&] { return real().homing.homed != 0; }));
    EXPECT_THAT(drive().reads(), ElementsAre(ParId{151}, ParId{172}));
}

TEST_F(DriveCycle, ADriveThatFallsSilentIsGivenUpOnce)
{
    start();
    ASSERT_EQ(machine->action(&real(), ncLIMITS, ncINIT), ncOK); // from its first action on, the objects are told
    machine->runCycles(200);

    // Ten bus cycles are five NC cycles; the limit is six more, and the twelfth cycle passes it.
    drive().unplug();
    // After 11 cycles the drive still counts as present, and two more carry it past the limit. The
    // virtual axis goes with it because it is on the same drive.
    machine->runCycles(11);
    EXPECT_EQ(real().network.init, 1);
    machine->runCycles(2);
    EXPECT_EQ(std::tuple(real().network.init, real().network.phase, master().network.init), std::tuple(0, 0, 0));

    // A long further silence must add no second record. The info is the time of twelve cycles of
    // 2000, which is 24000.
    machine->runCycles(2000);
    const err_rec timeout{ParId::none, Error{32189}, 12 * 2000};
    EXPECT_THAT(machine->takeErrorRecords(real()), ElementsAre(timeout));
    EXPECT_THAT(machine->takeErrorRecords(master()), ElementsAre(timeout));

    // Being given up is not final: once the drive is back the watch has to work again, so a second
    // loss is noticed too.
    drive().plugIn();
    ASSERT_TRUE(machine->runUntil([&] { return real().network.init != 0; }));
    drive().unplug();
    EXPECT_TRUE(machine->runUntil([&] { return real().network.init == 0; }));
}

TEST_F(DriveCycle, TheLossOfAnUnusedDriveIsNoErrorAndTheWatchCanBeSwitchedOff)
{
    // No action has been run on either axis, which is what makes the drive unused. With the watch
    // on, init falls to 0 without an error; with flags 100 it stays 1.
    for (const bool watched : {true, false}) {
        start(watched ? "0" : "100");
        drive().unplug();
        machine->runCycles(100);
        EXPECT_EQ(real().network.init, !watched);
        EXPECT_EQ(real().message.error_count, 0);
    }
}

TEST_F(DriveCycle, WithLiveSignMonitoringTheLossOfAnUnusedDriveIsAnError)
{
    // Again no action comes first, so the setting alone turns the loss into an error.
    start("0", {.liveSignMonitoring = true});
    drive().unplug();
    machine->runCycles(100);
    EXPECT_THAT(machine->takeErrors(real()), ElementsAre(Error{32189}));
}

TEST_F(DriveCycle, ASequenceIsInitialisedWhenItsOwnAxisReportsItDone)
{
    start();
    constexpr u32 ofRealAxis = 1 << 13, ofVirtualAxis = 1 << 7;
    datbl_user sequence{};
    man::nc_obj& axis = objectOf(master());
    xfer_req& watch = axis.cfg().xfer;
    // The other axis's bit is set before the watch is armed, so a watch that looked at the wrong
    // bit would end at once.
    holdStatus(ofRealAxis);
    // The watch holds a pointer to the local sequence, which must therefore live as long as cycles
    // can still write to it.
    watch = {.sequence_record = &sequence, .sequence_busy = 1, .sequence_count = 1};
    axis.sequence_watch = true;
    settle();
    // The busy mark is cleared without the axis's own bit, but the watch goes on and the sequence
    // is not yet initialised.
    EXPECT_EQ(std::tuple(watch.sequence_busy, axis.sequence_watch, sequence.initialised), std::tuple(0, true, 0));

    holdStatus(ofVirtualAxis);
    EXPECT_EQ(std::tuple(axis.sequence_watch, sequence.initialised), std::tuple(false, 1));
}

TEST_F(DriveCycle, UnderTheNcTestTheStateByteFollowsTheRecord)
{
    start("200");
    constexpr u32 on = 1 << 8, moving = on | 1 << 11;
    holdStatus(on);
    EXPECT_EQ(real().link.plcopen_state, 0) << "nobody looks at it";

    real().nc_test.exclusive_state = 1;
    // The mode alone does not settle the state: a stop gives 4 with detail 136 and 5 with 261, and
    // a basis movement gives 6, 7 or 9. Error bit 16 gives 10 even though the controller is on.
    const struct {
        u32 status;
        AxisMove move;
        int state;
    } cases[] = {{0, {}, 1},
                 {on, {}, 2},
                 {on | 1 << 16, {}, 10},
                 {moving, {MoveMode::homing, 260}, 3},
                 {moving, {MoveMode::stop, 136}, 4},
                 {moving, {MoveMode::stop, 261}, 5},
                 {moving, {MoveMode::basis, 12420}, 6},
                 {moving, {MoveMode::basis, 219}, 6},
                 {moving, {MoveMode::basis, 8325}, 7},
                 {moving, {MoveMode::basis, 135}, 9},
                 {moving, {MoveMode::byDrive, 0}, 9}};
    for (const auto& test : cases) {
        holdStatus(test.status);
        // Set only after the status has settled. With bit 11 not yet there, the cycle would put
        // the movement back to none before the state was worked out from it.
        real().move = test.move;
        settle();
        EXPECT_EQ(real().link.plcopen_state, test.state) << test.move.detail;
    }

    // The last case still holds and gave 9, so the 8 shows that a state word, once attached, takes
    // precedence. 8 is the high byte of 0x0805.
    u16& libraryState = machine->controller().make<u16>(0x0805);
    real().header.nc_obj->cfg().state_word = &libraryState;
    settle();
    EXPECT_EQ(real().link.plcopen_state, 8);
}

// The clients that can reach a virtual axis without a deployment record.
enum class Client { initParameterModule, program, ncTestTakingOver, ncTestCommanding };

// The virtual axis on the drive's second channel has no deployment record, and the NC cycle keeps its status only for a
// client. Each way of reaching it must still see the drive's status, and the NC test its PLCopen state.
TEST_F(DriveCycle, AVirtualAxisWithoutDeploymentShowsItsStatusToEachClientThatCanReachIt)
{
    constexpr u32 on = 1 << 8, virtualError = 1 << 14, virtualInPosition = 1 << 22, virtualMoving = 1 << 23;
    // The description names the real axis only. For the first two clients a module brings the
    // virtual axis in, and it must be installed before boot to be found there. The NC test clients
    // get no such help.
    const auto bootWithoutIt = [this](Client client) {
        MachineDescription description{.drives = {{.axes = {{.name = "Real", .channel = 1}}}},
                                       .managerAttributes = {{"NcManCtrl", "200"}}};
        description.controller.library = false;
        machine.emplace(description);
        if (client == Client::initParameterModule || client == Client::program) {
            // The bytes are 0x2710, lowest first, so 10000 units.
            const InitParameterChunk units{offsetof(VRD7AXIS_typ, encoder.units), {0x10, 0x27, 0, 0}};
            const InitParameters parameters{.objectType = ncV_AXIS, .chunks = {units}, .node = 1, .channel = 1};
            machine->controller().install(
                buildNcDataModule("vpar", initParameterModule, initParameterData(parameters)));
        }
        return machine->boot();
    };
    // The record in which the client then reads the status.
    const auto reach = [this](Client client) -> VRD7AXIS_typ& {
        VRD7AXIS_typ& inTable = NcTestClient::find(1, ncV_AXIS, 1);
        NcTestClient tool{*machine};
        switch (client) {
        case Client::initParameterModule: break;
        case Client::program: {
            // The last argument is 2 where the module above says channel 1. The address check
            // proves that both lead to the same record.
            const Allocation taken = allocate(alloc::ofDrive(ModuleKind::powerlink, 0, 1, ncV_AXIS, 2));
            EXPECT_EQ(taken.address, &inTable);
            break;
        }
        // Returns the tool's own record, not the one in the table, so the status is checked where
        // this client looks.
        case Client::ncTestTakingOver: return tool.takeOver(inTable);
        case Client::ncTestCommanding:
            inTable.nc_test.direct_mode = 1;
            EXPECT_EQ(tool.command(inTable.nc_test, ncLIMITS, ncINIT), ncOK);
            break;
        }
        return inTable;
    };

    for (const Client client :
         {Client::initParameterModule, Client::program, Client::ncTestTakingOver, Client::ncTestCommanding}) {
        ASSERT_TRUE(bootWithoutIt(client));
        VRD7AXIS_typ& record = reach(client);
        const bool underTest = client == Client::ncTestTakingOver;
        holdStatus(on | virtualError | virtualInPosition | virtualMoving);
        EXPECT_EQ(std::tuple(record.monitor.error, record.basis_move.in_pos, record.move),
                  std::tuple(1, 1, AxisMove{MoveMode::byDrive, 0}))
            << raw(client);
        EXPECT_EQ(record.link.plcopen_state, underTest ? 1 : 0) << raw(client); // disabled: a virtual axis is never on
        // Only the real axis's bit 8 remains, so all three values must fall back. A status copied
        // just once when the client arrived would fail here.
        holdStatus(on);
        EXPECT_EQ(std::tuple(record.monitor.error, record.basis_move.in_pos, record.move),
                  std::tuple(0, 0, AxisMove{MoveMode::none, 0}))
            << raw(client);
    }
}

} // namespace
} // namespace vrd7::host
