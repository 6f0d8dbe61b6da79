// MC_Phasing shifts the master position that the slave's cam automat follows by the output of a motion-profile
// generator in the slave's drive, which runs to the new shift in time. The generator and its link to the automat stay
// after the block has ended, so a later MC_Phasing on the slave finds them and moves on from where the last one left.
//
// The block reads the generator's status in the cyclic frame. It holds the channel's cyclic data from placing that read
// until the drive has been told of it, so that no other set-up can move the slot in between.
#include "mc_library/core/cyclic/slots.h"
#include "mc_library/core/resources/drive_fb.h"
#include "mc_library/core/runtime/block.h"
#include "mc_library/sync_motion/shift/mpgen.h"

#include <vrd7/coupling.h>

#include <cmath>

namespace vrd7::mc {
namespace {

enum class PhasingStep : u8 {
    idle = 0,
    send = 1,
    awaitList = 2,
    awaitShift = 3,
    done = 7,
    error = errorStep,
};

struct Phasing : Block<MC_Phasing_typ, PhasingStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute ? begin() : endCall;
        case Step::send: return send();
        case Step::awaitList: return awaitList();
        case Step::awaitShift: return awaitShift();
        case Step::done: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

    void releaseOwnLocks()
    {
        if (axis) {
            abandonCyclicData(axis, fb.cyclic_ticket);
            unlockShiftFB(axis, fb.shift_ticket, id);
        }
    }

private:
    Next begin()
    {
        fb.settling = false;
        if (!start() || !latchMaster(fb.Master))
            return endCall;
        fb.Busy = true;
        const ModuloRec& units = master->modulo;
        const std::optional<i32> shift = units.toDrive(fb.PhaseShift);
        const f32 velocity = units.rateToDrive(fb.Velocity);
        const f32 acceleration = units.rateToDrive(fb.Acceleration);
        if (!shift || !std::isfinite(velocity) || !std::isfinite(acceleration))
            return fail(Error::invalidInput);
        const LockGuard record{axis->lockMcObj};
        if (!record)
            return endCall;
        if (!lockShiftFB(axis, fb.shift_ticket, id))
            return fail(Error::phaseShiftInUse);
        fb.shift_drv = *shift;
        fb.vel_drv = velocity;
        fb.acc_drv = acceleration;
        return Step::send;
    }

    Next send()
    {
        fb.Busy = true;
        if (!require(PairCheck::sameMaster | PairCheck::sameSlave | PairCheck::masterInitialised |
                     PairCheck::slaveInitialised))
            return endCall;
        if (!axis.isIn(AxisState::geared, AxisState::cammed))
            return fail(Error::movementNotAllowed);
        ListTransaction list{axis, fb.list_ticket};
        if (!list)
            return endCall;
        const ZknClaim claim{ZknType::mpgen, 1, {id}, &fb.generator_slot};
        const ClaimResult claimed = claimInstances(axis, {&claim, 1});
        if (claimed.outcome == ClaimOutcome::refused)
            return fail(claimed.error);
        if (claimed.outcome == ClaimOutcome::busy)
            return endCall;
        if (!takeCyclicData(axis, fb.cyclic_ticket))
            return endCall;
        const DriveFb generator = this->generator();
        const ReadPlace status = CyclicReadAlloc(axis, generator[ParId::mpgenStatus], sizeof(u8));
        if (status.error != Error::none) {
            abandonCyclicData(axis, fb.cyclic_ticket);
            return fail(Error::cyclicReadFull);
        }
        generator.createAnyway(list, ParId::mpgenMode);
        list.add(generator[ParId::mpgenMode], GeneratorMode::inTime);
        const u16 readFrom = list.size();
        if (!status.valid)
            addReadSlot(list, generator[ParId::mpgenStatus], status.group, status.index);
        linkAdditive(list, axis, id, generator);
        list.add(generator[ParId::mpgenMaxSpeed], fb.vel_drv);
        list.add(generator[ParId::mpgenMaxAccel], fb.acc_drv);
        list.add(generator[ParId::mpgenTarget], fb.shift_drv);
        // Behind a slot number that is refused or lost, the read's ParID would replace that of a slot in use: from it
        // on, each entry waits for the answer to the one before.
        const u16 heldBack = status.valid ? u16{1} : static_cast<u16>(list.size() - readFrom);
        if (!list.send(id, {.reserved = true, .heldBack = heldBack})) {
            // The read that the drive was not told of goes again, so that no other block takes its place for valid.
            abandonCyclicData(axis, fb.cyclic_ticket);
            return endCall;
        }
        fb.status_off = status.buf_off;
        fb.read_is_new = !status.valid;
        return nextCall(Step::awaitList);
    }

    // The list is answered before anything else is judged: until then the block holds it.
    Next awaitList()
    {
        fb.Busy = true;
        const ListOutcome outcome = pollList(axis, fb.list_ticket);
        if (outcome == ListOutcome::pending)
            return endCall;
        if (outcome != ListOutcome::done)
            return fail(Error::invalidInput);
        generator().markCreated();
        if (fb.read_is_new)
            if (const Error error = CyclicReadValid(axis, generator()[ParId::mpgenStatus]); error != Error::none)
                return fail(error);
        axis.channel().lockCyclData.release(fb.cyclic_ticket);
        // A status read before the drive had the new target may still say that the last one has been reached.
        fb.settle_mark = axis.channel().cyclic.renewalMark();
        fb.settling = true;
        if (!require(PairCheck::sameMaster | PairCheck::sameSlave))
            return endCall;
        return Step::awaitShift;
    }

    Next awaitShift()
    {
        if (!require(PairCheck::sameMaster | PairCheck::sameSlave))
            return endCall;
        if (newEdge())
            return Step::idle;
        fb.Busy = true;
        const CyclicData& cyclic = axis.channel().cyclic;
        fb.settling = fb.settling && !cyclic.isRenewed(fb.settle_mark);
        const auto status = static_cast<GeneratorStatus>(cyclic.received<u8>(fb.status_off));
        if (fb.settling || status != GeneratorStatus::reached)
            return endCall;
        return finish(Step::done);
    }

    DriveFb generator() const { return {axis, ZknType::mpgen, fb.generator_slot}; }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_Phasing(MC_Phasing_typ* instance)
{
    mc::callBlock<mc::Phasing>(*instance, FbId::phasing);
}
