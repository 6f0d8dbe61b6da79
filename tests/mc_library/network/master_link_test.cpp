// The link of a coupling that has claimed its slave.
#include "mc_library/drive_services/network/master_link.h"
#include "tests/mc_library/network/fixture.h"

#include <vrd7/cam_switch.h>
#include <vrd7/coupling.h>
#include <vrd7/network_coupling.h>

namespace vrd7::host {
namespace {

using namespace mc;

// The tests latch its axes themselves.
struct Coupling_typ {
    // The order of the first two members counts: the fixture fills the instance by position with
    // {&slave, &master}.
    AxisRef axis_latched;
    AxisRef master_latched;
    ParId followed;
    // The type is qualified because the flag Error below has the same name within this struct.
    vrd7::Error ErrorID, int_ErrorID;
    u8 step, move_no, send_idx, receive_idx;
    Ticket list_ticket, master_list_ticket, send_ticket, receive_ticket;
    bool Execute, Done, Busy, CommandAborted, Error, exec_mem, int_aborted;
};

// The values from link up to linked belong to the steps of the shared link code, which have no
// names here. A step added to this block must stay outside that range.
enum class CouplingStep : u8 { idle, link = firstLinkStep, linked = lastLinkStep + 1, ended, error = errorStep };

struct Coupling : Block<Coupling_typ, CouplingStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    // The idle step claims the slave and enters the link range. There linkMaster() takes over
    // until it leaves for linked or ended, the two steps handed to it, and ended holds the result.
    Next run(Step step)
    {
        if (isLinkStep(step))
            return linkMaster(*this, Step::linked, Step::ended);
        if (step == Step::idle && fb.Execute) {
            fb.exec_mem = true;
            // The number identifies this claim. It differs after a further claim of the same axis,
            // even by the same kind of block.
            fb.move_no = axis.claim(id, AxisState::geared);
            return Step::link;
        }
        if (step == Step::linked) {
            fb.followed = linkedParId(*this);
            return finish(Step::ended);
        }
        return step == Step::ended ? holdResult() : endCall;
    }
};

struct MasterLinkTest : NetworkTest {
    // The type has to be spelled out because it cannot be deduced from a lambda. Having no
    // capture, the lambda still converts to the plain function pointer that a block needs.
    Coupling_typ& coupling = machine.block<Coupling_typ>(
        [](Coupling_typ* instance) { callBlock<Coupling>(*instance, FbId::gearIn); }, {&slave, &master});
};

TEST_F(MasterLinkTest, ItEndsWhenAnotherBlockClaimsTheSlave)
{
    ASSERT_EQ(machine.trigger(coupling), busy);
    // The second claim has the same id and state as the coupling's own, so the number of the claim
    // is what tells them apart.
    recordOf(slave).claim(FbId::gearIn, AxisState::geared);
    EXPECT_EQ(machine.await(coupling), aborted);
    EXPECT_THAT(receiver.writes(), IsEmpty());

    EXPECT_EQ(machine.execute(coupling), done);
    EXPECT_EQ(coupling.followed, ParId{542});
}

TEST_F(MasterLinkTest, ItFailsWhenTheSlaveIsInErrorStop)
{
    ASSERT_EQ(machine.trigger(coupling), busy);
    // Written straight into the record: the drive reports no fault, and the axis state alone has
    // to end the link.
    recordOf(slave)->state_word = AxisState::errorStop;
    EXPECT_EQ(machine.await(coupling), Error{29229});
}

TEST_F(MasterLinkTest, ACallerThatHasClaimedNothingIsStoppedOnlyByItsEnableOrAnErrorStop)
{
    // Built by hand with nothing but its two axes: no claim and no enable. The first call
    // therefore ends as disabled rather than as an error.
    MasterSendReq request{.master = &master, .slave = &slave};
    EXPECT_EQ(MasterSendInit(request, FbId::digitalCamSwitch), LinkResult::disabled);

    recordOf(slave)->state_word = AxisState::errorStop;
    // Puts the request in the middle of the link without running the steps before it.
    request.state = LinkState::receive;
    EXPECT_EQ(MasterSendInit(request, FbId::qvAutControl), LinkResult::failed);
    EXPECT_EQ(request.errorId, Error{29229});
}

TEST_F(MasterLinkTest, ANewEdgeBeforeItsStartBeginsAnew)
{
    Ticket other = Ticket::none;
    // With the send lock taken by someone else the coupling cannot get beyond its wait for it,
    // which leaves time for a second edge.
    recordOf(master).lockPositionSend().take(other);
    ASSERT_EQ(machine.execute(coupling, 20ms), busy);
    // While it waits for the send lock, the block must not keep the master's parameter list from
    // others.
    EXPECT_FALSE(recordOf(master)->lockMcObjParArray.isHeld());
    const u8 firstClaim = coupling.move_no;
    ASSERT_EQ(machine.trigger(coupling), busy);
    // A new number shows that the second edge claimed the slave again instead of going on with the
    // first attempt.
    EXPECT_NE(coupling.move_no, firstClaim);
    recordOf(master).lockPositionSend().release(other);
    EXPECT_EQ(machine.await(coupling), done);
}

// The slave's drive is initialised anew while the master's drive takes the send request. The block waits for the
// slave, which may take until its errors are acknowledged; the master's list is free once its drive has answered, and
// the link goes on where it stood when the slave is back.
struct WaitingLinkTest : NetworkTest {
    void expectTheMastersListFreeWhileTheSlaveIsAway(bool& trigger, const std::function<bool()>& linked)
    {
        McObj& masterRecord = *recordOf(master);
        trigger = true;
        // The list is held while the send request is on its way to the master's drive. This is the
        // moment at which the slave has to disappear; earlier or later the test would miss the
        // case.
        ASSERT_TRUE(machine.runUntil([&] { return masterRecord.lockMcObjParArray.isHeld(); }, 1s));
        // As after a new initialisation of the network, until the drive's errors are acknowledged.
        recordOf(slave)->init_state = mc::InitState::awaitDrive;
        // A count above zero keeps the slave away for the whole 200 ms, so the master's list must
        // come free without its return.
        slave.message.error_count = 1;
        machine.runFor(200ms);
        EXPECT_FALSE(masterRecord.lockMcObjParArray.isHeld());
        slave.message.error_count = 0;
        EXPECT_TRUE(machine.runUntil(linked, 1s)) << receiver.logText();
        // One write in the whole log means that the request was not sent a second time when the
        // slave came back.
        EXPECT_THAT(sender.writes(), ElementsAre(write(ParId{484}, 428)));
        // The block needs these cycles to give back what it holds, because the teardown expects no
        // lock on any of the four axes.
        trigger = false;
        machine.runFor(200ms);
    }
};

TEST_F(WaitingLinkTest, ACamSwitchLeavesTheMastersListFreeWhileItsOutputDriveIsAway)
{
    MC_CamSwitch_typ cams{.Interval = 360};
    cams.FirstOnPosition[0] = 10;
    cams.LastOnPosition[0] = 20;
    auto& camSwitch = machine.block(MC_DigitalCamSwitch, MC_DigitalCamSwitch_typ{.Axis = &master,
                                                                                 .Switches = cams,
                                                                                 .OutputAxis = &slave,
                                                                                 .OutputGroup = 2,
                                                                                 .OutputNumber = 1,
                                                                                 .EnableMask = 1});
    expectTheMastersListFreeWhileTheSlaveIsAway(camSwitch.Enable, [&] { return camSwitch.InOperation; });
}

TEST_F(WaitingLinkTest, AGearLeavesTheMastersListFreeWhileItsSlaveIsAway)
{
    VRD7AXIS_typ& readySlave = machine.readyAxis("Slave");
    // Making the slave ready may itself write to the drives, so the logs are emptied after it; the
    // helper compares the sender's log exactly.
    clearLogs();
    auto& gear = machine.block(MC_GearIn, MC_GearIn_typ{.Master = &master,
                                                        .Slave = &readySlave,
                                                        .RatioNumerator = 1,
                                                        .RatioDenominator = 1,
                                                        .Acceleration = 1000,
                                                        .Deceleration = 1000});
    expectTheMastersListFreeWhileTheSlaveIsAway(gear.Execute, [&] { return gear.InGear; });
}

TEST_F(WaitingLinkTest, ATransferOfAParameterLeavesTheMastersListFreeWhileItsSlaveIsAway)
{
    auto& transfer = machine.block(MC_QV_InitMasterParIDTransfer,
                                   MC_QV_InitMasterParIDTransfer_typ{.Master = &master, .Slave = &slave});
    expectTheMastersListFreeWhileTheSlaveIsAway(transfer.Execute, [&] { return transfer.Done; });
}

} // namespace
} // namespace vrd7::host
