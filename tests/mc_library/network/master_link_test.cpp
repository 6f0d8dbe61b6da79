// The link of a coupling that has claimed its slave.
#include "mc_library/drive_services/network/master_link.h"
#include "tests/mc_library/network/fixture.h"

namespace vrd7::host {
namespace {

using namespace mc;

// The tests latch its axes themselves.
struct Coupling_typ {
    AxisRef axis_latched;
    AxisRef master_latched;
    ParId followed;
    vrd7::Error ErrorID, int_ErrorID;
    u8 step, move_no, send_idx, receive_idx;
    Ticket list_ticket, master_list_ticket, send_ticket, receive_ticket;
    bool Execute, Done, Busy, CommandAborted, Error, exec_mem, int_aborted;
};

enum class CouplingStep : u8 { idle, link = firstLinkStep, linked = lastLinkStep + 1, ended, error = errorStep };

struct Coupling : Block<Coupling_typ, CouplingStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    Next run(Step step)
    {
        if (isLinkStep(step))
            return linkMaster(*this, Step::linked, Step::ended);
        if (step == Step::idle && fb.Execute) {
            fb.exec_mem = true;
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
    Coupling_typ& coupling = machine.block<Coupling_typ>(
        [](Coupling_typ* instance) { callBlock<Coupling>(*instance, FbId::gearIn); }, {&slave, &master});
};

TEST_F(MasterLinkTest, ItEndsWhenAnotherBlockClaimsTheSlave)
{
    ASSERT_EQ(machine.trigger(coupling), busy);
    recordOf(slave).claim(FbId::gearIn, AxisState::geared);
    EXPECT_EQ(machine.await(coupling), aborted);
    EXPECT_THAT(receiver.writes(), IsEmpty());

    EXPECT_EQ(machine.execute(coupling), done);
    EXPECT_EQ(coupling.followed, ParId{542});
}

TEST_F(MasterLinkTest, ItFailsWhenTheSlaveIsInErrorStop)
{
    ASSERT_EQ(machine.trigger(coupling), busy);
    recordOf(slave)->state_word = AxisState::errorStop;
    EXPECT_EQ(machine.await(coupling), Error{29229});
}

TEST_F(MasterLinkTest, ACallerThatHasClaimedNothingIsStoppedOnlyByItsEnableOrAnErrorStop)
{
    MasterSendReq request{.master = &master, .slave = &slave};
    EXPECT_EQ(MasterSendInit(request, FbId::digitalCamSwitch), LinkResult::disabled);

    recordOf(slave)->state_word = AxisState::errorStop;
    request.state = LinkState::receive;
    EXPECT_EQ(MasterSendInit(request, FbId::qvAutControl), LinkResult::failed);
    EXPECT_EQ(request.errorId, Error{29229});
}

TEST_F(MasterLinkTest, ANewEdgeBeforeItsStartBeginsAnew)
{
    Ticket other = Ticket::none;
    recordOf(master).lockPositionSend().take(other);
    ASSERT_EQ(machine.execute(coupling, 20ms), busy);
    EXPECT_FALSE(recordOf(master)->lockMcObjParArray.isHeld());
    const u8 firstClaim = coupling.move_no;
    ASSERT_EQ(machine.trigger(coupling), busy);
    EXPECT_NE(coupling.move_no, firstClaim);
    recordOf(master).lockPositionSend().release(other);
    EXPECT_EQ(machine.await(coupling), done);
}

} // namespace
} // namespace vrd7::host
