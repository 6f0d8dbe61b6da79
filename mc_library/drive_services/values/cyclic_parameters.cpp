// The blocks that configure the cyclic read or write of a parameter that the program names. The set-up engines do the
// work; what is left to the blocks is checking the inputs and moving the values in their own calls.
#include "mc_library/drive_services/values/cyclic_value.h"
#include "shared/hand_over.h"

#include <vrd7/cyclic_values.h>

#include <cstring>

namespace vrd7::mc {
namespace {

// readOptions() casts one enumeration to the other by number, so the two must keep equal values.
static_assert(raw(CyclicReadMode::oncePerRound) == raw(ReadMode::oneGroup));
static_assert(raw(CyclicReadMode::everyFrame) == raw(ReadMode::everyGroup));

bool isChannelRunning(AxisView axis)
{
    return observe(axis.channel().cyc_ready);
}

// The size comes from the drive's answer to the type query.
constexpr u8 sizeAsked = 1;

template <typename Instance>
Error checkAddress(const Instance& fb)
{
    return fb.DataAddress == nullptr ? Error::invalidDataAddress : Error::none;
}

template <typename Instance>
Error checkReadInputs(const Instance& fb, AxisView axis)
{
    if (const Error error = checkAddress(fb); error != Error::none)
        return error;
    // The program can put any number into Mode. The comparison needs everyFrame to stay the
    // highest mode, and it keeps the later cast to ReadMode within the known values.
    if (fb.Mode > CyclicReadMode::everyFrame)
        return Error::invalidInput;
    if (fb.Mode == CyclicReadMode::everyFrame && axis.isOnCan())
        return Error::notAvailableOnCan;
    return Error::none;
}

// A run works with these copies, so a change of ParID, DataType or Mode acts only on the next
// start. The mode is copied only for instance types that have a place for it, which lets the read
// and the write blocks share the function.
template <typename Instance>
void latchInputsOf(Instance& fb)
{
    fb.par_id_latched = fb.ParID;
    fb.address_latched = fb.DataAddress;
    fb.type_latched = fb.DataType;
    if constexpr (VRD7_HAS(fb, mode_latched))
        fb.mode_latched = fb.Mode;
}

// While enabled, the blocks follow the variable to a new place.
template <typename Instance>
void followAddress(Instance& fb)
{
    // A null address is passed over and the last good one stays in use. As each block refuses null
    // at its start, the copies that follow never get a null pointer from here.
    if (fb.DataAddress != nullptr)
        fb.address_latched = fb.DataAddress;
}

template <typename Instance>
SetupOptions readOptions(const Instance& fb)
{
    return {.mode = static_cast<ReadMode>(fb.mode_latched), .type_expected = fb.type_latched};
}

enum class InitCyclicReadStep : u8 { idle, setUp = 6, done = 30, error = errorStep };

// Sets the read up once for each Execute and hands the variable's address to the channel, which
// fills the variable from then on. The block's own part ends with one copy of the value that is
// already there.
struct InitCyclicRead : Block<MC_QV_InitCyclicRead_typ, InitCyclicReadStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute && start() ? begin() : endCall;
        case Step::setUp: return setUp();
        case Step::done: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    Next begin()
    {
        if (const Error error = checkReadInputs(fb, axis); error != Error::none)
            return fail(error);
        latchInputsOf(fb);
        fb.Busy = true;
        return Step::setUp;
    }

    Next setUp()
    {
        fb.Busy = true;
        if (!require(Check::sameAxis | Check::initialised))
            return endCall;
        // The set-up writes the buffer offset and the group into the instance through these
        // pointers. The index is not asked for, because the slot is looked up by its ParID
        // afterwards.
        const CyclicReadItem item{fb.par_id_latched, sizeAsked, &fb.buf_off,
                                  &fb.group,         nullptr,   fb.address_latched.get()};
        const SetupResult setup = CyclicReadInit(*this, {item}, readOptions(fb));
        fb.Busy = setup.outcome == SetupOutcome::pending;
        // The lines below need the offset and the group, which are complete only when the set-up
        // is done; any other outcome ends here.
        if (!setup.done())
            return afterSetup(*this, setup, Step::done);
        copyLatestValue();
        report(TraceEvent::blockDone);
        return finish(Step::done);
    }

    // The channel copies only what arrives from now on.
    void copyLatestValue() const
    {
        // The lookup is needed for the size: the item asked for sizeAsked, which is only a
        // placeholder, and the slot has the real one. Without a slot nothing is copied.
        const CyclReadSlot* const slot = findReadSlot(axis, fb.group, fb.par_id_latched);
        if (slot != nullptr)
            std::memcpy(fb.address_latched.get(), &axis.channel().cyclic.rx_buf[fb.buf_off], slot->size);
    }
};

// Fills in what CyclicValue leaves open: latchInputs() runs at the start, item() and
// setupOptions() in the calls of the set-up, show() in each enabled call after it. The item
// carries no address, since show() moves the value itself.
struct CyclicRead : CyclicValue<CyclicRead, MC_QV_CyclicRead_typ> {
    Error latchInputs()
    {
        if (const Error error = checkReadInputs(fb, axis); error != Error::none)
            return error;
        latchInputsOf(fb);
        return Error::none;
    }

    // The index is asked for as well, so that show() can go straight to the slot without a search.
    CyclicReadItem item() { return {fb.par_id_latched, sizeAsked, &fb.buf_off, &fb.group, &fb.index}; }
    SetupOptions setupOptions() const { return readOptions(fb); }

    void show(const CyclicData& data)
    {
        // While the channel does not run, the variable keeps its last value and Valid is not set
        // here.
        if (!isChannelRunning(axis))
            return;
        const CyclReadSlot* const slot = latestSlot(data);
        if (slot == nullptr) {
            fail(Error::cyclicConfigFailed);
            return;
        }
        // The address is taken over only after the slot has been found, directly before the copy
        // that uses it.
        followAddress(fb);
        fb.Valid = true;
        // The length is the slot's, so the variable must have room for that many bytes wherever
        // DataAddress points.
        std::memcpy(fb.address_latched.get(), &data.rx_buf[slot->buf_off], slot->size);
    }

private:
    // The slot that holds the newest value; none when the channel has been set up anew without it.
    const CyclReadSlot* latestSlot(const CyclicData& data)
    {
        // In this mode the parameter is in every group, and the newest value is in the group
        // received last. Its place can differ from group to group, so it is searched for in each
        // call.
        if (fb.mode_latched == CyclicReadMode::everyFrame) {
            const u8 group = data.rx_group;
            const CyclReadSlot* const slot = findReadSlot(axis, group, fb.par_id_latched);
            // The distance from the group's first slot is the index: a hit on the third slot gives
            // 2.
            if (slot != nullptr)
                fb.index = static_cast<u8>(slot - readSlotsOf(axis, group).data());
            return slot;
        }
        const std::span<CyclReadSlot> slots = readSlotsOf(axis, fb.group);
        // The range is tested first, so that an old index never reads past a list that has become
        // shorter: index 3 in a group of 3 slots gives none. The ParID then tells whether the slot
        // still serves this block.
        return fb.index < slots.size() && slots[fb.index].par_id == fb.par_id_latched ? &slots[fb.index] : nullptr;
    }
};

enum class InitCyclicWriteStep : u8 { idle, setUp = 9, awaitFrame = 10, done = 30, error = errorStep };

// Sets the write up with the variable's address, then waits for the channel to take the value, so
// that Done comes after the first exchange and not just after the set-up.
struct InitCyclicWrite : Block<MC_QV_InitCyclicWrite_typ, InitCyclicWriteStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::afterSteps;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Execute && start() ? begin() : endCall;
        case Step::setUp: return setUp();
        case Step::awaitFrame: return awaitFrame();
        case Step::done: return holdResult();
        case Step::error: return holdError();
        }
        return endCall;
    }

private:
    Next begin()
    {
        if (const Error error = checkAddress(fb); error != Error::none)
            return fail(error);
        latchInputsOf(fb);
        return Step::setUp;
    }

    Next setUp()
    {
        fb.Busy = true;
        // Until the list has gone, a new edge of Execute starts over with the present inputs.
        // After that the run goes on to its end with the latched ones.
        if (fb.list_ticket == Ticket::none && newEdge())
            return Step::idle;
        if (!require(Check::sameAxis | Check::initialised))
            return endCall;
        // The address stands in the item's fourth place here. CyclicWrite leaves that one null and
        // uses the fifth, because it copies the value in its own calls.
        const SetupResult setup =
            CyclicWriteInit(*this, {{fb.par_id_latched, sizeAsked, &fb.write_slot, fb.address_latched.get()}},
                            {.type_expected = fb.type_latched});
        if (!setup.done())
            return afterSetup(*this, setup, Step::awaitFrame);
        const CyclicData& data = axis.channel().cyclic;
        fb.write_size = data.write_slots[fb.write_slot].size;
        // The mark is taken after the set-up is complete; awaitFrame() compares against it, so an
        // exchange from before does not count.
        fb.frame_mark = data.sendMark();
        return nextCall(Step::awaitFrame);
    }

    Next awaitFrame()
    {
        fb.Busy = true;
        if (!require(Check::sameAxis) || !axis.channel().cyclic.hasTaken(fb.frame_mark))
            return endCall;
        report(TraceEvent::blockDone);
        return finish(Step::done);
    }
};

enum class CyclicWriteStep : u8 { idle, setUp = 9, awaitFrame = 10, writing = 30, error = errorStep };

// It holds a lease on its slot from the set-up on, and `write_size` says so.
struct CyclicWrite : Block<MC_QV_CyclicWrite_typ, CyclicWriteStep> {
    static constexpr NetworkCheck networkCheck = NetworkCheck::beforeSteps;

    Next run(Step step)
    {
        switch (step) {
        case Step::idle: return fb.Enable && start() ? begin() : endCall;
        case Step::setUp: return setUp();
        // From here on the block holds a slot, so a falling Enable must go through giveUp() and
        // not straight to idle.
        case Step::awaitFrame: return fb.Enable ? awaitFrame() : giveUp();
        case Step::writing: return fb.Enable ? write() : giveUp();
        // The error step is not left while write_size is set. A new start would zero it in
        // begin(), and the block would no longer know that it has a slot to give back.
        case Step::error: return fb.write_size == 0 ? holdError() : endCall;
        }
        return endCall;
    }

    // The lock may be busy: then the next call tries again.
    void releaseOwnLocks() { giveSlotBack(); }

private:
    Next begin()
    {
        if (const Error error = checkAddress(fb); error != Error::none)
            return fail(error);
        latchInputsOf(fb);
        // Zero means that no slot is held. It has to be so before the set-up can fail, or
        // giveSlotBack() would release a slot that this run never got.
        fb.write_size = 0;
        fb.Busy = true;
        return Step::setUp;
    }

    Next setUp()
    {
        fb.Busy = true;
        // Before the list has gone, the set-up can be dropped: what it has reserved, the next one releases.
        if (!fb.Enable && fb.list_ticket == Ticket::none)
            return Step::idle;
        if (!require(Check::sameAxis | Check::initialised))
            return endCall;
        const CyclicWriteItem item{fb.par_id_latched, sizeAsked, &fb.write_slot, nullptr, fb.address_latched.get()};
        const SetupResult setup =
            CyclicWriteInit(*this, {item}, {.type_expected = fb.type_latched, .write_hold = WriteHold::lease});
        if (!setup.done())
            return afterSetup(*this, setup, Step::awaitFrame);
        CyclicData& data = axis.channel().cyclic;
        CyclWriteSlot& slot = data.write_slots[fb.write_slot];
        // Set as soon as the slot is held, so that whatever ends the run from now on gives it
        // back.
        fb.write_size = slot.size;
        // The value goes into the slot before the mark is taken; the exchange that passes the mark
        // therefore finds it there.
        std::memcpy(slot.value, fb.address_latched.get(), fb.write_size);
        fb.frame_mark = data.sendMark();
        return accept(Step::awaitFrame);
    }

    // Valid would claim too early that the drive has the value.
    Next awaitFrame() { return copyValue() && axis.channel().cyclic.hasTaken(fb.frame_mark) ? Step::writing : endCall; }

    Next write()
    {
        // Valid follows each call's copy: it drops while the channel stands still and comes back
        // with it, without a new Enable.
        fb.Valid = copyValue();
        return endCall;
    }

    // False when the channel does not run, or the block has failed.
    bool copyValue()
    {
        if (!require(Check::sameAxis))
            return false;
        fb.Busy = true;
        if (!isChannelRunning(axis))
            return false;
        // Looked up anew in each call, because a set-up by another block can change the slots
        // while this one is writing.
        CyclWriteSlot* const slot = heldSlot();
        if (slot == nullptr) {
            fail(Error::cyclicConfigFailed);
            return false;
        }
        followAddress(fb);
        std::memcpy(slot->value, fb.address_latched.get(), fb.write_size);
        if (fb.mode_latched == CyclicWriteMode::alsoIntoFrame)
            writeIntoFrame(*slot);
        return true;
    }

    // Goes to idle only once the slot has been returned. While the lock is busy the step stays as
    // it is, the block shows Busy, and the next call tries again.
    Next giveUp()
    {
        if (giveSlotBack())
            return Step::idle;
        fb.Busy = true;
        return endCall;
    }

    // The slot may serve another ParID once the channel has been set up anew.
    CyclWriteSlot* heldSlot() const
    {
        CyclicData& data = axis.channel().cyclic;
        // The number is compared with the present count before the slot is touched, as a new
        // set-up may have left fewer slots.
        if (fb.write_slot >= data.write_cnt)
            return nullptr;
        CyclWriteSlot& slot = data.write_slots[fb.write_slot];
        return slot.valid && slot.par_id == fb.par_id_latched ? &slot : nullptr;
    }

    // The next exchange sends the same.
    void writeIntoFrame(const CyclWriteSlot& slot) const
    {
        if (axis.isOnCan())
            return;
        const CycDataArea& output = axis->nc_obj->p_mod->cyc_data[axis->nc_obj->channel].user_output;
        // The value must lie wholly within the frame: with pos 4 and size 2, the area needs at
        // least headerBytes + 6 bytes. If it does not fit or the area is not active, the value
        // goes out by way of the slot alone.
        if (output.active != 0 && CyclicData::headerBytes + slot.pos + slot.size <= output.length)
            std::memcpy(output.data.get() + CyclicData::headerBytes + slot.pos, slot.value, slot.size);
    }

    // True when the block holds no slot any more.
    bool giveSlotBack()
    {
        // This makes repeated calls harmless: after the first success there is nothing left to
        // release.
        if (fb.write_size == 0)
            return true;
        // Without an axis there is no channel to give the slot back to, and only the block's own
        // note of it is cleared.
        if (axis) {
            KeyedLock& lock = axis.channel().lockCyclData;
            // write_size stays set on this path, which is what makes the next call try again.
            if (!lock.take(fb.data_ticket))
                return false;
            releaseWriteSlot(axis, fb.write_slot, fb.par_id_latched);
            lock.release(fb.data_ticket);
        }
        fb.write_size = 0;
        return true;
    }
};

} // namespace
} // namespace vrd7::mc

void vrd7::MC_QV_InitCyclicRead(MC_QV_InitCyclicRead_typ* instance)
{
    mc::callBlock<mc::InitCyclicRead>(*instance, FbId::qvInitCyclicRead);
}

void vrd7::MC_QV_CyclicRead(MC_QV_CyclicRead_typ* instance)
{
    mc::callBlock<mc::CyclicRead>(*instance, FbId::qvCyclicRead);
}

void vrd7::MC_QV_InitCyclicWrite(MC_QV_InitCyclicWrite_typ* instance)
{
    mc::callBlock<mc::InitCyclicWrite>(*instance, FbId::qvInitCyclicWrite);
}

void vrd7::MC_QV_CyclicWrite(MC_QV_CyclicWrite_typ* instance)
{
    mc::callBlock<mc::CyclicWrite>(*instance, FbId::qvCyclicWrite);
}
