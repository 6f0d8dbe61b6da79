// Having drive parameters read or written in every cycle. A block spends one step on each and calls the engine there
// until it has ended:
//
//     Next setUpReads()
//     {
//         const SetupResult setup = CyclicReadInit(*this, {{ParId::actualTorque, 4, &fb.buf_off}});
//         return afterSetup(*this, setup, Step::read);
//     }
//     ...
//     fb.Torque = axis.channel().cyclic.received<f32>(fb.buf_off);
//
// The instance needs a `data_ticket` and a `list_ticket`, both free when the step is entered: they are the engine's
// only memory. The engine also looks at Execute or Enable, `exec_mem` and `move_no`, and sets no output, not even Busy.
// Whenever it ends other than with `done`, it has released its slots and locks.
#pragma once

#include "mc_library/core/cyclic/slots.h"
#include "mc_library/core/runtime/block.h"
#include "mc_library/core/runtime/par_type.h"

#include <initializer_list>

namespace vrd7::mc {

// An item without a ParID ends the list.
struct CyclicReadItem {
    ParId par_id;
    u8 size;          // 1, 2 or 4
    u16* buf_off_out; // receives the place of the value, for CyclicData::received()
    u8* group_out = nullptr;
    u8* index_out = nullptr; // within the group
    void* dest = nullptr;    // gets a copy of every value that arrives
};

struct CyclicWriteItem {
    ParId par_id;
    u8 size;
    u8* slot_out;                // receives the slot, for CyclicData::send()
    const void* src = nullptr;   // the value is fetched from here for every frame instead
    const void* first = nullptr; // without a source: the value that the drive takes first; none: 0
};

struct SetupOptions {
    ReadMode mode = ReadMode::oneGroup;
    // For the blocks that take their ParID from the program: the type of the first item is checked against this, and
    // its size is that of the type.
    u16 type_expected = anyDataType;
    bool movement_list = false; // a stop can refuse the list
    WriteHold write_hold = WriteHold::forGood;
};

template <typename Item>
struct CyclicReq {
    AxisView axis;
    std::span<const Item> items;
    Ticket& data_ticket;
    Ticket& list_ticket;
    SetupOptions options;
    bool enable = true; // these three concern reads only
    bool new_edge = false;
    u8 move_no = 0;
};

using CyclicReadReq = CyclicReq<CyclicReadItem>;
using CyclicWriteReq = CyclicReq<CyclicWriteItem>;

enum class SetupOutcome : u8 {
    pending,   // call again
    done,      // the slots are valid, and the values that are read have arrived
    failed,    // with `error`
    restarted, // Execute has risen anew before anything was sent
    aborted,   // the block has lost its claim on the axis, or a stop has refused the list
    withdrawn, // Enable has fallen; only for the blocks that setup.cpp lists
};

struct SetupResult {
    SetupOutcome outcome;
    Error error = Error::none;

    bool done() const { return outcome == SetupOutcome::done; }
};

SetupResult CyclicReadInit(const CyclicReadReq& request, FbId id);
SetupResult CyclicWriteInit(const CyclicWriteReq& request, FbId id);

template <typename Instance, typename Step>
SetupResult CyclicReadInit(Block<Instance, Step>& block, std::initializer_list<CyclicReadItem> items,
                           SetupOptions options = {})
{
    Instance& fb = block.fb;
    CyclicReadReq request{block.axis, items, fb.data_ticket, fb.list_ticket, options, block.trigger(fb)};
    if constexpr (!VRD7_HAS(fb, Enable) && VRD7_HAS(fb, exec_mem))
        request.new_edge = block.newEdge();
    if constexpr (VRD7_HAS(fb, move_no))
        request.move_no = fb.move_no;
    return CyclicReadInit(request, block.id);
}

template <typename Instance, typename Step>
SetupResult CyclicWriteInit(Block<Instance, Step>& block, std::initializer_list<CyclicWriteItem> items,
                            SetupOptions options = {})
{
    return CyclicWriteInit({block.axis, items, block.fb.data_ticket, block.fb.list_ticket, options}, block.id);
}

// What most blocks make of a result: go on to `next`, fail, go back to the idle step, or wait.
template <typename B>
typename B::Next afterSetup(B& block, SetupResult setup, typename B::Step next)
{
    switch (setup.outcome) {
    case SetupOutcome::done: return next;
    case SetupOutcome::failed: return block.fail(setup.error);
    case SetupOutcome::restarted:
    case SetupOutcome::withdrawn: return B::Step::idle;
    default: return endCall;
    }
}

// The same for a block that can be aborted.
template <typename B>
typename B::Next afterSetup(B& block, SetupResult setup, typename B::Step next, typename B::Step aborted)
{
    return setup.outcome == SetupOutcome::aborted ? block.abort(aborted) : afterSetup(block, setup, next);
}

} // namespace vrd7::mc
