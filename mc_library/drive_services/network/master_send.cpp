/*
 * Couples a master's value to a slave drive as a state machine that runs one state per call. The
 * request carries the state, the channel indices and the lock tickets from call to call. A send
 * channel is chosen and ordered on the master first, then a receive channel on the slave, and the
 * await states collect the answers. A new channel is entered as set up only once its drive has
 * confirmed it, and from then on other requests can share it. A master on CAN is set up through a
 * parameter list instead of the manager's action record, and a slave there gets no order of its
 * own.
 */
#include "mc_library/core/module/mc_list.h"
#include "mc_library/core/runtime/list_transaction.h"
#include "mc_library/core/runtime/nc_action.h"
#include "mc_library/drive_services/network/channel_choice.h"
#include "mc_library/drive_services/network/engines.h"
#include "mc_library/drive_services/network/sent_values.h"
#include "shared/hand_over.h"
#include "shared/network_channels.h"

namespace vrd7::mc {
namespace {

// Entered for a receive channel that an ordinary coupling sets up; its record to the drive then
// says noOption.
constexpr u8 defaultInterpolation = 1;

// A request that names no parameter and one that names the set position come out equal here, so
// both can share one channel.
ParId orSetPosition(ParId parId, AxisView master)
{
    return parId != ParId::none ? parId : master.parIds().inputSetPosition;
}

bool hasSendArea(AxisView axis)
{
    const CycDataArea& area = driveToDriveArea(axis);
    return area.data != nullptr || area.length != 0;
}

// With neither flag set the answer is pending, and submitCoupling() then takes the record for
// occupied.
Answer couplingAnswer(AxisView axis)
{
    if (observe(axis->nwc_action.done) != 0)
        return Answer::done;
    return observe(axis->nwc_action.error) != 0 ? Answer::failed : Answer::pending;
}

// The caller holds the axis' list lock. A block that gives up lets go of that while the manager may still read the
// record, so the lock alone does not make the record free.
bool submitCoupling(AxisView axis, u16 action, NwcActionRec record, FbId id)
{
    // Held until the return, so that testing, filling and handing over the record are one step for
    // others that take this lock.
    const LockGuard lock{axis->lockMcObj};
    if (!lock || couplingAnswer(axis) == Answer::pending)
        return false;
    // If McNcaction() refuses the order, the record thus looks answered and does not block the
    // next attempt.
    record.done = 1; // until the manager accepts it
    axis->nwc_action = record;
    return McNcaction(axis, ncNETWORK_COUPLING, action, id, &axis->nwc_action) == Status::ok;
}

// One call of the engine. A request holds the two locks of a side exactly while that side's drive has yet to answer.
class Link {
public:
    Link(MasterSendReq& request, FbId id)
        : request_{request}, id_{id}, master_{AxisView::of(request.master)}, slave_{AxisView::of(request.slave)}
    {
    }

    // Busy is the one result that keeps the tickets, because the next call goes on with them. With
    // the others whatever is still held goes back here, so a state may return early without
    // cleaning up.
    LinkResult run()
    {
        const LinkResult result = runState();
        if (result != LinkResult::busy) {
            releaseMaster();
            releaseSlave();
        }
        return result;
    }

    // Only what the next call would do first, whatever it then waits for. A failed answer is left to that call.
    void settle()
    {
        // The master's ticket is what ties the record to this request; without it the answer could
        // belong to another one.
        if (!master_ || master_.isOnCan() || !isSendPending() || couplingAnswer(master_) != Answer::done)
            return;
        // In receive the state stays, since the slave's channel has still to be chosen. In
        // awaitSend the slave has had its turn, so the state moves on. A request that only sends
        // is left alone: its next call must see the answer itself to return done.
        if (request_.state == LinkState::receive)
            collectSendAnswer();
        else if (request_.state == LinkState::awaitSend && !request_.sendOnly &&
                 collectSendAnswer() == LinkResult::done)
            request_.state = LinkState::awaitReceive;
    }

private:
    LinkResult runState()
    {
        switch (request_.state) {
        case LinkState::start: return start();
        case LinkState::receive: return receive();
        case LinkState::awaitSend: return awaitSend();
        case LinkState::awaitReceive: return awaitReceive();
        }
        return LinkResult::busy;
    }

    // Whatever can be decided without a lock comes before the locks. The order matters when
    // several cases apply: a coupling within one channel returns sameChannel here even if a
    // requested channel number is out of range.
    LinkResult start()
    {
        if (request_.execute && !request_.startLatch && id_ != FbId::digitalCamSwitch)
            return LinkResult::newEdge;
        if (!request_.enable && isAnyOf(id_, FbId::digitalCamSwitch, FbId::qvDigitalCamSwitch,
                                        FbId::qvRegMarkCapture001, FbId::qvReadCyclicPosition))
            return LinkResult::disabled;
        if (isWithinChannel())
            return LinkResult::sameChannel;
        if (!master_.isOnCan() && !hasSendArea(master_))
            return fail(Error::noFreeSendChannel);
        if (!areChannelsInRange())
            return fail(Error::invalidInput);
        // If only one of the two locks can be had, retrySend() gives back both, and the next call
        // starts over.
        if (!takeParList(master_, request_.tktParListMaster) || !master_.lockPositionSend().retake(request_.tktPosSend))
            return retrySend();
        return master_.isOnCan() ? sendOnCan() : send();
    }

    LinkResult send()
    {
        const ChannelChoice choice = chooseSendChannel();
        if (choice.error != Error::none)
            return fail(choice.error);
        request_.sendIdx = choice.index;
        // The drive sends this value already, so nothing is ordered and the locks go back before
        // the slave's turn.
        if (choice.isSetUp) {
            releaseMaster();
            return request_.sendOnly ? LinkResult::done : goOn(LinkState::receive);
        }
        if (!submitCoupling(master_, ncCOUPLING_SEND, {.parId = parId(), .sendCh = sendChannel()}, id_))
            return retrySend();
        // With a slave to set up, the request does not wait for the master's answer: receive()
        // goes on while it is out, and the two drives can work at the same time.
        return goOn(request_.sendOnly ? LinkState::awaitSend : LinkState::receive);
    }

    // A given number is used as it stands: 3 means index 2. An entry that carries the value is
    // shared. One set up with another value is replaced only if it was itself chosen by number,
    // and otherwise gives masterChannelInUse.
    ChannelChoice chooseSendChannel() const
    {
        const std::span<const PosSendEntry> entries = master_.channel().pos_send;
        const auto carriesValue = [this](const PosSendEntry& entry) { return entry.parId == parId(); };
        if (request_.sendChReq == 0)
            return chooseChannel(entries, carriesValue, Error::noFreeSendChannel);
        const u8 index = request_.sendChReq - 1;
        const PosSendEntry& entry = entries[index];
        if (entry.state && carriesValue(entry))
            return {index, true};
        return {.index = index, .error = entry.state && !entry.fixed ? Error::masterChannelInUse : Error::none};
    }

    // On CAN every drive of the interface hears a value under the number of its send channel.
    LinkResult sendOnCan()
    {
        const ChannelChoice choice = chooseCanChannel();
        if (choice.error != Error::none)
            return fail(choice.error);
        request_.recvIdx = request_.sendIdx = choice.index;
        // Done ends the whole link here, without a receive state.
        if (choice.isSetUp)
            return LinkResult::done;
        const LockGuard lock{master_->lockMcObj};
        if (!lock)
            return retrySend();
        ListBuilder list{master_};
        list.add(sendSources[choice.index], parId());
        return list.send(id_, {.movement = request_.movement}) ? goOn(LinkState::awaitSend) : retrySend();
    }

    // The first pass looks for this value of this master, the second for an entry without a value.
    // With sendChReq 2 only index 1 is eligible in both. An entry found in the first pass but not
    // marked as sending is ordered again.
    ChannelChoice chooseCanChannel() const
    {
        const std::span<const CanMasterSendEntry> entries = canSendEntries(master_);
        const auto isEligible = [this](u8 index) { return isAnyOf<int>(request_.sendChReq, 0, index + 1); };
        for (u8 index = 0; index < sendChannelCount; ++index) {
            if (isEligible(index) && entries[index].parId == parId() && entries[index].master == request_.master)
                return {index, entries[index].state};
        }
        for (u8 index = 0; index < sendChannelCount; ++index) {
            if (isEligible(index) && entries[index].parId == ParId::none)
                return {index};
        }
        return {.error = request_.sendChReq != 0 ? Error::masterChannelInUse : Error::noFreeSendChannel};
    }

    LinkResult awaitSend()
    {
        const LinkResult sending = master_.isOnCan() ? collectCanAnswer() : collectSendAnswer();
        return sending == LinkResult::done && !request_.sendOnly ? goOn(LinkState::awaitReceive) : sending;
    }

    LinkResult collectSendAnswer()
    {
        switch (couplingAnswer(master_)) {
        case Answer::pending: return LinkResult::busy;
        case Answer::failed: return fail(Error::driveError);
        case Answer::done: break;
        }
        // Must precede releaseMaster(), since the record belongs to this request only while the
        // locks are held. The fixed mark lets a later request by number put another value on the
        // channel.
        sendEntry() = {.parId = master_->nwc_action.parId, .state = true, .fixed = request_.sendChReq != 0};
        releaseMaster();
        return LinkResult::done;
    }

    LinkResult collectCanAnswer()
    {
        switch (listOutcome(master_)) {
        case ListOutcome::pending: return LinkResult::busy;
        case ListOutcome::failed: return fail(Error::listTransferFailed);
        // A refused list is no error of the request, so no error number is set.
        case ListOutcome::refused: return LinkResult::aborted;
        case ListOutcome::done: break;
        }
        canSendEntries(master_)[request_.sendIdx] = {.parId = parId(), .state = true, .master = request_.master};
        releaseMaster();
        return LinkResult::done;
    }

    LinkResult receive()
    {
        // Give the master's list back before waiting for the slave's: a request in the opposite direction holds that
        // one and waits for this.
        if (isSendPending() && collectSendAnswer() == LinkResult::failed)
            return LinkResult::failed;
        // The checks of start() are repeated, because a request that begins in this state has not
        // passed them.
        if (!areChannelsInRange())
            return fail(Error::invalidInput);
        if (isWithinChannel())
            return LinkResult::sameChannel;
        if (request_.receiveOnly) {
            // The master is not set up by such a request, so the caller must say on which channel
            // it sends: sendChReq 2 gives index 1.
            if (request_.sendChReq == 0)
                return fail(Error::invalidInput);
            request_.sendIdx = request_.sendChReq - 1;
        }
        if (slave_.isOnCan())
            return awaitDrives();
        if ((request_.movement || id_ == FbId::qvAutControl) && slave_.isIn(AxisState::errorStop))
            return fail(Error::syncMoveNotPossible);
        // Tested before the slave is touched, so that a movement that has been replaced sets up
        // nothing on it.
        if (request_.movement && !slave_.mayStillSendFor(id_, request_.moveCount))
            return LinkResult::aborted;
        return slave_.lockPositionReceive().retake(request_.tktPosReceive) ? setUpReceiveChannel() : LinkResult::busy;
    }

    LinkResult setUpReceiveChannel()
    {
        const ChannelChoice choice = chooseReceiveChannel();
        if (choice.error != Error::none) {
            // The send order may still be unanswered. An entry not yet marked as sending loses its
            // parameter, so that it does not go on naming a value.
            if (isSendPending() && !sendEntry().state)
                sendEntry().parId = ParId::none;
            return fail(choice.error);
        }
        request_.recvIdx = choice.index;
        if (choice.isSetUp) {
            releaseSlave();
            // An await state is still needed if the master has yet to answer; otherwise the link
            // is complete.
            return isSendPending() || request_.receiveOnly ? awaitDrives() : LinkResult::done;
        }
        // Channels count from 1 in the record and from 0 in the tables.
        const NwcActionRec record{.master = request_.master,
                                  .sendCh = sendChannel(),
                                  .recvCh = static_cast<u8>(choice.index + 1),
                                  .option = request_.receiveOnly ? request_.recvOption : NwcActionRec::noOption};
        // On failure both locks of the slave go back and the state stays, so the next call chooses
        // again from the entries as they are then.
        if (takeParList(slave_, request_.tktParListSlave) && submitCoupling(slave_, ncCOUPLING_RECEIVE, record, id_))
            return awaitDrives();
        releaseSlave();
        return LinkResult::busy;
    }

    ChannelChoice chooseReceiveChannel() const
    {
        const std::span<const PosReceiveEntry> entries = slave_.channel().pos_receive;
        const auto carriesValue = [this](const PosReceiveEntry& entry) {
            return entry.master == request_.master && entry.parId == parId() && isSentOn(entry.sendIdx);
        };
        if (request_.recvChReq == 0)
            return chooseChannel(entries, carriesValue, Error::noFreeReceiveChannel);
        const u8 index = request_.recvChReq - 1;
        // This comes before the comparison of values, so a reassignable entry is ordered anew even
        // if it carries the value already.
        if (isReassignable(entries[index]))
            return {index};
        return carriesValue(entries[index]) ? ChannelChoice{index, true}
                                            : ChannelChoice{.error = Error::slaveChannelInUse};
    }

    // The ParID in a receive entry does not tell: it may be unknown, or the send channel may have got another since.
    bool isSentOn(u8 sendIdx) const
    {
        // The request's own send entry may not be written yet while the master's answer is out, so
        // the index alone decides.
        if (sendIdx == request_.sendIdx)
            return true;
        return master_ && master_.isSendingPosition(sendIdx) && master_.channel().pos_send[sendIdx].parId == parId();
    }

    LinkResult awaitReceive()
    {
        if (slave_.isOnCan())
            request_.recvIdx = request_.sendIdx;
        // No ticket means that the slave was given no order: it is on CAN or shares a channel.
        if (!isReceivePending())
            return LinkResult::done;
        switch (couplingAnswer(slave_)) {
        case Answer::pending: return LinkResult::busy;
        case Answer::failed: return fail(Error::driveError);
        case Answer::done: break;
        }
        // The slave's locks are still held here; run() gives them back after done. The send index
        // is kept for isSentOn().
        slave_.channel().pos_receive[request_.recvIdx] = {.parId = parId(),
                                                          .master = request_.master,
                                                          .state = true,
                                                          .fixed = request_.recvChReq != 0,
                                                          .option = request_.receiveOnly ? request_.recvOption
                                                                                         : defaultInterpolation,
                                                          .sendIdx = request_.sendIdx};
        return LinkResult::done;
    }

    ParId parId() const
    {
        if (!request_.receiveOnly)
            return orSetPosition(request_.parId, master_);
        // For a request that only receives, none means whatever the send channel is entered with,
        // not the set position. Without a master in the library it stays none.
        return request_.parId == ParId::none && master_ ? sendEntry().parId : request_.parId;
    }

    u8 sendChannel() const { return request_.sendIdx + 1; }
    PosSendEntry& sendEntry() const { return master_.channel().pos_send[request_.sendIdx]; }

    bool isWithinChannel() const { return !request_.sendOnly && master_ && master_.sharesChannelWith(slave_); }

    // Zero passes, as it leaves the choice to the library.
    bool areChannelsInRange() const
    {
        return request_.sendChReq <= sendChannelCount && request_.recvChReq <= receiveChannelCount;
    }

    bool isSendPending() const { return request_.tktParListMaster != Ticket::none; }
    bool isReceivePending() const { return request_.tktParListSlave != Ticket::none; }

    LinkResult goOn(LinkState state)
    {
        request_.state = state;
        return LinkResult::busy;
    }

    // The master's answer is collected first; awaitSend() then leads on to awaitReceive().
    LinkResult awaitDrives() { return goOn(isSendPending() ? LinkState::awaitSend : LinkState::awaitReceive); }

    // The state stays at start, so a choice made under the released locks is not used again.
    LinkResult retrySend()
    {
        releaseMaster();
        return LinkResult::busy;
    }

    LinkResult fail(Error error)
    {
        request_.errorId = error;
        return LinkResult::failed;
    }

    void releaseMaster()
    {
        if (!master_)
            return;
        releaseParList(master_, request_.tktParListMaster);
        master_.lockPositionSend().release(request_.tktPosSend);
    }

    void releaseSlave()
    {
        if (!slave_)
            return;
        releaseParList(slave_, request_.tktParListSlave);
        slave_.lockPositionReceive().release(request_.tktPosReceive);
    }

    MasterSendReq& request_;
    FbId id_;
    AxisView master_; // empty for a master that the library leaves alone
    AxisView slave_;  // empty when there is none
};

} // namespace

// The table belongs to the interface and not to one axis, which is why an entry also names its
// master.
std::span<CanMasterSendEntry> canSendEntries(AxisView axis)
{
    return axis->mc_list->can_ifs[axis.user().header.if_idx].master_send;
}

// The caller must hand in the same state, indices and tickets again as long as the result is busy.
LinkResult MasterSendInit(MasterSendReq& request, FbId id)
{
    return Link{request, id}.run();
}

void MasterSendSettle(MasterSendReq& request, FbId id)
{
    Link{request, id}.settle();
}

// Counts from 1, with 0 for none: a match at index 2 returns 3. No lock is taken, so the answer
// holds only for the moment.
u8 FindMasterSendChannel(AxisView axis, ParId parId)
{
    for (u8 index = 0; index < sendChannelCount; ++index) {
        const bool sends =
            axis.isOnCan()
                ? canSendEntries(axis)[index].parId == parId && canSendEntries(axis)[index].master == &axis.user()
                : axis.channel().pos_send[index].parId == parId && axis.isSendingPosition(index);
        if (sends)
            return index + 1;
    }
    return 0;
}

// Within one channel the slave can read the master's own parameter; otherwise it reads the one
// that its receive channel fills.
ParId masterParIdOnSlave(AxisView master, AxisView slave, ParId masterParId, u8 recvIdx)
{
    return master.sharesChannelWith(slave) ? orSetPosition(masterParId, master) : receivedParId(recvIdx);
}

} // namespace vrd7::mc
