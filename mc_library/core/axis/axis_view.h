// The way from an axis reference to the records of the axis, and the rules by which blocks take the axis from each
// other.
#pragma once

#include "mc_library/core/module/records.h"
#include "shared/hand_over.h"

namespace vrd7::mc {

// Passed by value and used like a pointer: `axis->state_word` is a field of the McObj. A view lasts for one call.
class AxisView {
public:
    AxisView() = default;

    // For the library's own cycle. While the engineering tool tests the axis, user() is then the copy that the NC
    // manager works on, whereas blocks go on seeing the program's variable.
    explicit AxisView(McObj& obj) : obj_{&obj}, user_{&obj.nc_obj->axis()} {}

    // For a reference that axisValid() has passed. Empty for null, and when the axis record has lost its link since.
    static AxisView of(AxisRef reference)
    {
        AxisView view;
        view.user_ = reference;
        if (reference != nullptr && reference->header.nc_obj != nullptr)
            view.obj_ = reference->header.nc_obj->p_mc_obj.as<McObj>();
        return view;
    }

    explicit operator bool() const { return obj_ != nullptr; }
    McObj* operator->() const { return obj_; }
    McObj& operator*() const { return *obj_; }

    VRD7AXIS_typ& user() const { return *user_; }
    McAxisCfg& config() const { return obj_->nc_obj->cfg(); }
    McMod& channel() const { return *obj_->mc_mod; }
    const McParIdTab& parIds() const { return *obj_->par_ids; }

    bool isReal() const { return user().header.obj_type == ncAXIS; }
    bool isVirtual() const { return !isReal(); }
    bool isSimulated() const { return user().simulation.on != 0 || user().simulation.mode != 0; }
    bool hasEncoder() const { return isReal() && !isSimulated(); }
    bool isOnCan() const { return user().header.if_kind == InterfaceKind::can; }
    bool sharesChannelWith(AxisView other) const { return obj_->mc_mod == other->mc_mod; }

    // A virtual axis has no limits but its basis-movement values.
    const AxisDynamics& dynamicLimits() const { return isReal() ? user().limits.dynamics : user().basis_move.dynamics; }

    bool isOnNetwork() const { return user().network.init != 0; }
    // It has been in service, and its drive has left the network.
    bool isLost() const { return !isOnNetwork() && obj_->state_word != AxisState::notInitialised; }
    bool isControllerOn() const { return user().controller.on != 0; }
    bool isHomed() const { return user().homing.homed != 0; }
    bool isMoving() const { return user().move.move_mode != MoveMode::none; }
    // For the owner. Until the block of a later movement has seen the drive's answer, the arrival may be that one's.
    bool hasArrived() const { return !isMoving() && user().basis_move.in_pos != 0 && !isChangingHands(); }
    bool isChangingHands() const { return obj_->movement_listed && obj_->lockMcObjParArray.isHeld(); }
    // For the owner of a movement that it has not halted: a virtual axis stands short of any target, and no later
    // movement is under way. Its drive ends such a movement by itself only with its stop after a fault. A real axis
    // tells of a fault by its controller, which drops, and may stand for its waiting time before it says that it is in
    // position: it is never taken for dropped.
    bool hasDroppedMovement() const
    {
        return isVirtual() && !isMoving() && user().basis_move.in_pos == 0 && !isChangingHands();
    }
    // A stop that switches the controller off, and has cleared `power_on` for that, ends only when the controller is
    // off. Without MC_Power the controller may be on all the same, after a drive has come back.
    bool hasStopped() const { return !isMoving() && (!obj_->stop_switches_off || obj_->power_on || !isControllerOn()); }
    // The configured stop is that of a stop entry which leaves the controller off.
    bool stopSwitchesOff() const
    {
        const AxisStop& stop = user().stop;
        return config().stop.mode == StopMode::stopEntry && isReal() && stop.index < std::size(stop.entry) &&
               stop.entry[stop.index].controller_state == 0;
    }
    // The engineering tool has taken the axis for its online test.
    bool isUnderNcTest() const { return user().nc_test.exclusive_state == NcTestBlock::exclusive; }

    // The unacknowledged errors, warnings and library messages.
    u16 messageCount() const
    {
        const msg_text_req& message = user().message;
        return static_cast<u16>(message.error_count + message.warning_count + message.library_count);
    }

    template <typename... States>
    bool isIn(States... states) const
    {
        return isAnyOf(obj_->state_word, states...);
    }
    // The state of the axis when its controller is off, and when it merely stands.
    AxisState offState() const { return isReal() ? AxisState::disabled : AxisState::standstill; }
    AxisState restState() const { return isControllerOn() ? AxisState::standstill : offState(); }

    // How a block changes the state. False in ErrorStop, which only MC_Reset ends. The NC cycle enters that state
    // without a lock, and may do so in the middle of a block's call.
    bool enter(AxisState state) const
    {
        for (AxisState seen = observe(obj_->state_word); seen != AxisState::errorStop;) {
            if (__atomic_compare_exchange(&obj_->state_word, &seen, &state, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED))
                return true;
        }
        return false;
    }

    // A movement takes the axis in two stages, both under lockMcObj. It claims the axis when its command has been
    // accepted, and gets the number by which it knows its movement.
    u8 claim(FbId id, AxisState pending) const
    {
        obj_->earlier_claim = {obj_->move_owner2, obj_->abort_cnt2, obj_->claim_ahead};
        obj_->pending_state = pending;
        obj_->move_owner2 = id;
        obj_->claim_ahead = false;
        countClaim();
        return nextMoveNumber();
    }

    // The same for a block that claims the axis before it sends anything, and sets its movement up under the claim.
    // Until its first list goes out the claim is one ahead, which the frame withdraws if the block ends then.
    u8 claimAhead(FbId id, AxisState pending) const
    {
        const u8 moveNo = claim(id, pending);
        obj_->claim_ahead = true;
        return moveNo;
    }

    // A list of the block's has gone out: a claim that it made ahead may have changed what the drive does.
    void noteListOf(FbId id) const
    {
        if (obj_->move_owner2 == id)
            obj_->claim_ahead = false;
        if (obj_->earlier_claim.by == id)
            obj_->earlier_claim.ahead = false;
    }

    // A claim ahead whose block has ended before any list of its own went out, and which has not been confirmed, has
    // come to nothing: it is withdrawn, and the claim before it is the last again, as though it had never been made.
    // Its number is not given out again. Of the claims before that one only the owner's is known, which stands in for
    // them. `pending_state` stays: the blocks that set it without a claim give it back themselves, and a block that
    // gives its own back does so before the frame calls this for every block that ends, under lockMcObj.
    void withdraw(FbId id, u8 moveNo) const
    {
        AxisClaim& earlier = obj_->earlier_claim;
        const AxisClaim owners{obj_->move_owner, obj_->abort_cnt};
        if (isOwnedBy(id, moveNo))
            return;
        if (obj_->claim_ahead && isClaimedBy(id, moveNo)) {
            obj_->move_owner2 = earlier.by;
            obj_->abort_cnt2 = earlier.move_no;
            obj_->claim_ahead = earlier.ahead;
            earlier = owners;
        } else if (earlier.ahead && earlier.by == id && earlier.move_no == moveNo) {
            earlier = owners;
        }
    }

    // It is confirmed when the drive has taken the command, which aborts the last owner. A stop or a fault that has
    // come in between keeps the axis; the answer is then false. So it is for a stop that has come and gone between two
    // calls of a slow task: the drive no longer has the command.
    bool confirm(FbId id, u8 moveNo, AxisState state) const
    {
        const int laterClaims = (obj_->last_move_no + moveNumbers - moveNo) % moveNumbers;
        return laterClaims < obj_->claims_since_seizure && !isIn(AxisState::disabled) && own(id, moveNo, state);
    }

    // The second stage alone.
    bool own(FbId id, u8 moveNo, AxisState state) const
    {
        if (isIn(AxisState::stopping) || !enter(state))
            return false;
        obj_->abort_cnt = moveNo;
        obj_->move_owner = id;
        return true;
    }

    // Both stages at once, for a stop, a homing or a switching off, and for the NC cycle (FbId::none) when another
    // client moves the drive: aborts the owner and every claim.
    u8 seize(FbId id) const
    {
        obj_->move_owner = obj_->move_owner2 = id;
        obj_->claims_since_seizure = 0;
        obj_->claim_ahead = false;
        obj_->abort_cnt = nextMoveNumber();
        if (id != FbId::none)
            obj_->stop_no = obj_->abort_cnt;
        return obj_->abort_cnt;
    }

    // A fault has ended whatever the drive was doing: no claim from before it can be confirmed. The NC cycle calls
    // this without the lock, in the middle of a claim perhaps.
    void voidClaims() const { __atomic_store_n(&obj_->claims_since_seizure, u8{0}, __ATOMIC_RELAXED); }

    // A command that sends its movement only after it has waited notes at its edge the number handed out last. A stop,
    // a homing or a switching off that takes the axis meanwhile ends that command, also when it has come and gone
    // between two calls of a slow task: the command may then no longer be sent. A movement of another client, which
    // the NC cycle follows, is no such end. The mark counts from `last_move_no`, which only goes on: the number of the
    // last claim goes back when a claim that came to nothing is withdrawn.
    u8 commandMark() const { return obj_->last_move_no; }
    bool isStoppedSince(u8 mark) const
    {
        const int stopSince = (obj_->stop_no + moveNumbers - mark) % moveNumbers;
        const int numbersSince = (obj_->last_move_no + moveNumbers - mark) % moveNumbers;
        return stopSince != 0 && stopSince <= numbersSince;
    }

    // A block for which these have ceased to hold has been taken over.
    bool isClaimedBy(FbId id, u8 moveNo) const { return obj_->move_owner2 == id && obj_->abort_cnt2 == moveNo; }
    // The same for a block that has yet to send its movement: a fault since the claim has voided it.
    bool mayStillSendFor(FbId id, u8 moveNo) const
    {
        return isClaimedBy(id, moveNo) && __atomic_load_n(&obj_->claims_since_seizure, __ATOMIC_RELAXED) != 0;
    }
    bool isOwnedBy(FbId id, u8 moveNo) const { return obj_->move_owner == id && obj_->abort_cnt == moveNo; }
    // The claim `moveNo` is the latest, and no other has come between the owner's and it.
    bool claimFollowsOwner(u8 moveNo) const
    {
        return obj_->abort_cnt2 == moveNo && obj_->earlier_claim.move_no == obj_->abort_cnt;
    }

    // The owner lets go.
    void disown() const { obj_->move_owner = FbId::none; }
    // The work that a block has claimed, and that holds the axis in a state of its own, has been ended by another.
    void dropClaim() const { obj_->move_owner2 = FbId::none; }

    // Changes the state only from the one given: a state that another block or the NC cycle has set since stays.
    bool replace(AxisState from, AxisState to) const
    {
        return __atomic_compare_exchange(&obj_->state_word, &from, &to, false, __ATOMIC_RELAXED, __ATOMIC_RELAXED);
    }

    // A block that has held the standing axis in a state of its own lets go at its end, under lockMcObj: the axis is in
    // Standstill again, unless a block has since changed the state or taken the axis. A claim that is still to be
    // confirmed enters its own state then; one that has failed would otherwise leave the held state for ever.
    void returnToStandstill(FbId id, u8 moveNo, AxisState held) const
    {
        if (isIn(held) && isOwnedBy(id, moveNo) && enter(AxisState::standstill))
            disown();
    }

    // For a stop that will not end its Stopping itself: MC_Reset must not lead back there.
    void withdrawPendingStop() const
    {
        if (obj_->pending_state == AxisState::stopping)
            obj_->pending_state = AxisState::notInitialised;
    }

    // On CAN, all drives of an interface share these two.
    KeyedLock& lockPositionSend() const;
    KeyedLock& lockPositionReceive() const;
    bool isSendingPosition(u8 sendChannel) const;

private:
    static constexpr int moveNumbers = 255;

    // Counts up to its limit, and never over a voidClaims() that comes in between.
    void countClaim() const
    {
        u8 seen = __atomic_load_n(&obj_->claims_since_seizure, __ATOMIC_RELAXED);
        while (seen != UINT8_MAX) {
            const u8 counted = static_cast<u8>(seen + 1);
            if (__atomic_compare_exchange_n(&obj_->claims_since_seizure, &seen, counted, false, __ATOMIC_RELAXED,
                                            __ATOMIC_RELAXED))
                return;
        }
    }

    // Never 0, and never started anew: a block in a slow task must not take a later movement for its own.
    u8 nextMoveNumber() const
    {
        obj_->last_move_no = static_cast<u8>(obj_->last_move_no % moveNumbers + 1);
        return obj_->abort_cnt2 = obj_->last_move_no;
    }

    McObj* obj_ = nullptr;
    VRD7AXIS_typ* user_ = nullptr;
};

// The lock of the stop configuration. The NC manager releases it when it has carried the stop out, so the taker unlocks
// only when its stop action was not accepted.
bool LockStopConfig(AxisView axis);
void UnlockStopConfig(AxisView axis);

// The phase shift for the phasing blocks, the offset shift for all others. The release also ends the shift's state.
ShiftState& shiftOf(AxisView axis, FbId id);
bool lockShiftFB(AxisView axis, Ticket& ticket, FbId id);
void unlockShiftFB(AxisView axis, Ticket& ticket, FbId id);

} // namespace vrd7::mc
