// The values that a drive channel exchanges in every network cycle. The output frame carries the write slots and the
// number of the group of read slots that the drive is to send next; the input frame carries that group. Both begin with
// a frame counter, which the drive echoes, so that an answer can be matched to the group that was asked for.
#pragma once

#include "shared/hand_over.h"
#include "shared/par_ids.h"

#include <cstring>

namespace vrd7::mc {

struct CyclReadSlot {
    ParId par_id = ParId::none;
    u16 frame_pos = 0; // among the data bytes of its group's frame
    u16 buf_off = 0;   // in `rx_buf`
    u8 size = 0;
    bool valid = false;      // the drive has been configured for it; it is then never released
    bool group_open = false; // it was the first of its group
    bool repeat = false;     // of a value that is in every group, and counts as one
    void* dest = nullptr;    // gets a copy of each value, once the slot is valid
};

struct ReadGroupCounts {
    u8 cnt_1byte = 0;
    u8 cnt_2byte = 0;
    u8 cnt_4byte = 0;
    u8 used = 0; // bytes of the frame

    u8 values() const { return static_cast<u8>(cnt_1byte + cnt_2byte + cnt_4byte); }
};

// A slot that has been freed keeps its place in the frame, since the drive still reads it there. All users of a ParID
// share its slot, which is free again only when the last of them has let it go.
//
// The drive takes the slot's bytes for its ParID from the frame in which it learns of it on. So a slot that the drive
// takes for another ParID is emptied first, and one that it takes for none is given the value of its new ParID, which
// the drive learns of only once a frame has carried that value (CyclicData::hasCarriedFirstValues()).
struct CyclWriteSlot {
    ParId par_id = ParId::none;         // none: free
    ParId configured_for = ParId::none; // what the drive was last told to make of it; none: nothing, or not told yet
    bool valid = false;                 // that is `par_id`
    bool kept = false;                  // a user holds it for good
    u8 leases = 0;                      // the users that will give it back
    u8 pos = 0;                         // among the data bytes of the frame
    u8 size = 0;
    alignas(4) u8 value[4] = {};
    const void* src = nullptr; // null: `value` is sent
};

enum class MuxSlotState : u8 { notSetUp = 0, setUp = 1, underWay = 2 };

// A mark names the frame that its taker waits for, in a count that does not wrap between the calls of a slow task, as a
// frame counter would: 256 frames gone by looked like none. The marks are handed out in turn, and one that is taken
// again before its first taker has seen its frame come makes both wait for the later of the two frames.
struct FrameMarks {
    u32 frames_sent = 0;     // by the exchange
    u32 frames_answered = 0; // of those, the one that the last input frame echoes
    u8 next = 0;
    u32 frame_of[256] = {};
};

// A frame that the drive has yet to answer.
struct EchoEntry {
    u8 counter = 0;
    u8 group = 0;
};

// The exchange takes no lock. Slots are reserved under the channel's lockCyclData, by the functions of slots.h.
struct CyclicData {
    static constexpr u8 headerBytes = 2; // of a frame: the counter and a spare byte
    static constexpr u8 echoRingSize = 16;

    // The latest value of a read slot.
    template <typename T>
    T received(u16 bufOff) const
    {
        T value;
        std::memcpy(&value, &rx_buf[bufOff], sizeof value);
        return value;
    }

    // What a write slot without a source sends from now on.
    template <typename T>
    void send(u8 slot, T value)
    {
        static_assert(sizeof value <= sizeof(CyclWriteSlot::value));
        std::memcpy(write_slots[slot].value, &value, sizeof value);
    }

    // For a block that must not act on old values. When isRenewed() holds for a mark, every value that is read was
    // sampled after the mark was taken, and the drive has what was sent before it.
    u8 renewalMark() const { return takeMark(observe(marks.frames_sent) + group_cnt); }
    bool isRenewed(u8 mark) const
    {
        return static_cast<i32>(observe(marks.frames_answered) - observe(marks.frame_of[mark])) >= 0;
    }

    // For a block that has just given a write slot its value: hasTaken() holds once the drive has answered a frame that
    // carries it.
    u8 sendMark() const { return takeMark(observe(marks.frames_sent) + 1); }
    bool hasTaken(u8 mark) const { return isRenewed(mark); }

    // Blocks of several tasks take marks without a lock. A mark that is taken again only ever waits for a later frame.
    u8 takeMark(u32 frame) const
    {
        const u8 mark = __atomic_fetch_add(&marks.next, 1, __ATOMIC_RELAXED);
        u32 waitsFor = observe(marks.frame_of[mark]);
        while (static_cast<i32>(frame - waitsFor) > 0 &&
               !__atomic_compare_exchange_n(&marks.frame_of[mark], &waitsFor, frame, true, __ATOMIC_ACQ_REL,
                                            __ATOMIC_ACQUIRE)) {
        }
        return mark;
    }

    // The holder of lockCyclData counts the first values that it gives write slots, after each, and the exchange keeps
    // the count that it read before it built its last frame: when the two agree, a frame has carried every value given.
    // A frame counter could not tell that from 256 frames gone by between two calls of a slow task.
    void noteFirstValueGiven() { publish(first_values_given, first_values_given + 1); }
    bool hasCarriedFirstValues() const { return observe(first_values_carried) == first_values_given; }

    // The frame whose answer the set-up of the read slots awaits.
    u8 renewalFrame() const { return static_cast<u8>(tx_counter + group_cnt); }

    u8 divider = 1; // the exchange runs in every so many cycles of its task class
    u8 divider_cnt = 1;
    u8 group_cnt = 0;  // the groups that are asked for in turn: so many frames pass until every value is new
    u8 mux_idx = 0;    // the group that the last output frame asked for
    u8 tx_counter = 0; // of the last output frame
    u8 rx_echo = 0;    // of the last input frame
    u8 rx_group = 0;   // of the last input frame that was distributed
    u8 rx_target = 0;  // the echo from which on all groups have arrived in their new layout
    bool awaits_target = false;
    u32 first_values_given = 0;
    u32 first_values_carried = 0; // by the exchange
    mutable FrameMarks marks;     // kept when the drive restarts, so that no wait ends for a count that starts again
    u8 write_cnt = 0;             // write slots that have a place in the frame, freed ones too
    u8 mux_slot_idx = 0;
    u8 echo_wr = 0; // the newest entry of the ring
    u8 echo_rd = 0; // the last one answered
    EchoEntry echo_ring[echoRingSize];
    ReadGroupCounts group_cnts[8];
    CyclWriteSlot write_slots[10];

    MuxSlotState mux_slot_state = MuxSlotState::notSetUp;
    u8 tx_len = 0;        // data bytes of the output frame
    u8 rx_len = 0;        // of the input frame; 0 when the drive sends none
    u8 read_cnt = 0;      // the values that are read
    u8 can_entry_idx = 0; // on CAN, the interface's send entry that the write slots use
    u8 tx_map[256] = {};  // the size of the value that starts at each data byte; 0 where it is free

    // Both are divided among the groups as the drive's CycFrameProfile says.
    alignas(4) u8 rx_buf[320] = {};
    CyclReadSlot read_slots[96];
};

// In drive units.
struct MonitorValues {
    i32 mon_pos;
    f32 mon_speed;
};

// The status input of a channel.
struct MonitorFrame {
    MonitorValues axes[2]; // the real one, then the virtual one
};

// What blocks have changed in the drive and cannot take back when the network is lost. The channel's next set-up
// restores it, unless the drive has restarted.
struct TelegramRequests {
    bool vc_request = false; // the monitor data, and the controller with the four values below
    f32 integral_time = 0.0F;
    f32 gain = 0.0F;
    f32 prediction_time = 0.0F;
    ParId position_source = ParId::none;

    bool lim_request = false; // the inputs of the torque limiter
};

} // namespace vrd7::mc
