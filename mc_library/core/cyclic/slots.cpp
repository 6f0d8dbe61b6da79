/*
 * Assigns places in the frames exchanged with a drive to the values read and written cyclically,
 * and takes those places back. Read slots lie packed in each group and go only from the end,
 * whereas a write slot can be freed in the middle and used again. The slots live in the channel's
 * CyclicData, where later calls find a reservation by its ParID. Apart from takeCyclicData() and
 * abandonCyclicData(), the functions take no lock and count on the caller to hold it. A new slot
 * is filled in before the count that exposes it is published.
 */
#include "mc_library/core/cyclic/slots.h"

#include "mc_library/core/module/mc_list.h"
#include "shared/hand_over.h"

namespace vrd7::mc {
namespace {

const CycFrameProfile& profileOf(AxisView axis)
{
    return *axis->mc_node->profile;
}

// Takes a u16 so that a size is judged before it is narrowed: 260 would become 4 as a u8 and pass.
bool isSlotSize(u16 size)
{
    return isAnyOf(size, 1, 2, 4);
}

// Whatever is neither 1 nor 2 counts as 4 bytes, so isSlotSize() must have accepted the size
// before.
u8& countOfSize(ReadGroupCounts& counts, u8 size)
{
    return size == 1 ? counts.cnt_1byte : size == 2 ? counts.cnt_2byte : counts.cnt_4byte;
}

// The first aligned place in the group's part of the receive buffer that no value takes.
std::optional<u16> freeBufferOffset(AxisView axis, u8 group, u8 size)
{
    const unsigned first = profileOf(axis).group_buf_bytes * group;
    // Steps of the value's own size keep it aligned from the group's start. With a 1-byte value at
    // 0, a 4-byte one goes to 4, and a 2-byte one after that fills the gap at 2.
    for (unsigned offset = first; offset + size <= first + profileOf(axis).group_buf_bytes; offset += size) {
        bool taken = false;
        for (const CyclReadSlot& slot : readSlotsOf(axis, group))
            taken = taken || (slot.buf_off < offset + size && offset < unsigned{slot.buf_off} + slot.size);
        if (!taken)
            return static_cast<u16>(offset);
    }
    return std::nullopt;
}

// The group has room. The exchange may come in between, so the slot is complete before it is counted.
void appendReadSlot(AxisView axis, u8 group, CyclReadSlot slot)
{
    CyclicData& data = axis.channel().cyclic;
    ReadGroupCounts& counts = data.group_cnts[group];
    // Frame positions are packed in the order of reservation, while buffer offsets are aligned:
    // behind a single 1-byte value, a 4-byte one gets frame_pos 1 but buf_off 4.
    slot.frame_pos = counts.used;
    // The callers have asked groupHasRoom(), which has already found an offset, so the 0 is only a
    // formal fallback.
    slot.buf_off = freeBufferOffset(axis, group, slot.size).value_or(0);
    // Notes that this slot is the one that raises group_cnt, so that removeReadSlot() knows to
    // lower it again. A repeat never opens a group.
    slot.group_open = !slot.repeat && group >= data.group_cnt;
    data.read_slots[profileOf(axis).group_slots * group + counts.values()] = slot;

    u8& count = countOfSize(counts, slot.size);
    publish(count, static_cast<u8>(count + 1));
    counts.used += slot.size;
    if (!slot.repeat)
        ++data.read_cnt;
    if (slot.group_open)
        publish(data.group_cnt, static_cast<u8>(group + 1));
}

// The slot must be the last of its group, because a lower count cuts the final element off the
// span, whichever slot is passed. Its fields decide which counters go down, so it is cleared last.
void removeReadSlot(CyclicData& data, u8 group, CyclReadSlot& slot)
{
    ReadGroupCounts& counts = data.group_cnts[group];
    --countOfSize(counts, slot.size);
    counts.used -= slot.size;
    if (!slot.repeat)
        --data.read_cnt;
    if (slot.group_open && data.group_cnt != 0)
        --data.group_cnt;
    slot = {};
}

ReadPlace placeOf(AxisView axis, u8 group, const CyclReadSlot& slot)
{
    const auto index = static_cast<u8>(&slot - readSlotsOf(axis, group).data());
    return {.buf_off = slot.buf_off, .group = group, .index = index, .valid = slot.valid};
}

// All groups are searched for the ParID before any is asked for room. In a single pass, a value
// held in group 2 would get a second slot as soon as group 0 had space.
ReadPlace allocateInOneGroup(AxisView axis, const CyclReadSlot& wanted)
{
    for (u8 group = 0; group < profileOf(axis).groups; ++group) {
        if (CyclReadSlot* const slot = findReadSlot(axis, group, wanted.par_id)) {
            if (wanted.dest != nullptr)
                slot->dest = wanted.dest;
            return placeOf(axis, group, *slot);
        }
    }
    for (u8 group = 0; group < profileOf(axis).groups; ++group) {
        if (groupHasRoom(axis, group, wanted.size)) {
            appendReadSlot(axis, group, wanted);
            return placeOf(axis, group, readSlotsOf(axis, group).back());
        }
    }
    return {Error::cyclicReadFull};
}

// Looks at all groups before changing one, so a refusal leaves nothing half reserved. With 4
// groups, a ParID found in 1 to 3 of them was placed for another mode and is refused; found in all
// 4, its slots are shared.
ReadPlace allocateInEveryGroup(AxisView axis, CyclReadSlot wanted)
{
    const u8 groups = profileOf(axis).groups;
    u8 holding = 0;
    bool roomInAll = true;
    for (u8 group = 0; group < groups; ++group) {
        if (findReadSlot(axis, group, wanted.par_id) != nullptr)
            ++holding;
        roomInAll = roomInAll && groupHasRoom(axis, group, wanted.size);
    }
    if (holding != 0 && holding != groups)
        return {Error::parIdNotReadableInMode};
    if (holding == 0 && !roomInAll)
        return {Error::cyclicReadFull};

    // The other groups are not asked for until they have a value of their own.
    for (u8 group = 0; group < groups; ++group) {
        wanted.repeat = group != 0;
        if (holding == 0)
            appendReadSlot(axis, group, wanted);
        else if (wanted.dest != nullptr)
            findReadSlot(axis, group, wanted.par_id)->dest = wanted.dest;
    }
    return placeOf(axis, 0, *findReadSlot(axis, 0, wanted.par_id));
}

std::span<CyclWriteSlot> placedWriteSlots(AxisView axis)
{
    CyclicData& data = axis.channel().cyclic;
    return {data.write_slots, data.write_cnt};
}

template <typename Predicate>
CyclWriteSlot* firstWriteSlot(AxisView axis, Predicate matches)
{
    for (CyclWriteSlot& slot : placedWriteSlots(axis))
        if (matches(slot))
            return &slot;
    return nullptr;
}

bool allWriteSlotsInUse(AxisView axis)
{
    return axis.channel().cyclic.write_cnt >= profileOf(axis).write_slots &&
           firstWriteSlot(axis, [](const CyclWriteSlot& slot) { return slot.par_id == ParId::none; }) == nullptr;
}

bool isFreeOfSize(const CyclWriteSlot& slot, u8 size)
{
    return slot.par_id == ParId::none && slot.size == size;
}

// A freed slot that needs not be emptied: its own one first, then one that the drive takes for nothing.
CyclWriteSlot* findFreedSlot(AxisView axis, ParId parId, u8 size)
{
    for (const ParId takenFor : {parId, ParId::none}) {
        const auto wanted = [&](const CyclWriteSlot& slot) {
            return isFreeOfSize(slot, size) && slot.configured_for == takenFor;
        };
        if (CyclWriteSlot* const found = firstWriteSlot(axis, wanted))
            return found;
    }
    return nullptr;
}

// One that the drive takes for another ParID, and that has to be emptied first. A drive may refuse that, so such a
// slot is taken only where the frame has no other room.
CyclWriteSlot* findSlotToEmpty(AxisView axis, u8 size)
{
    return firstWriteSlot(axis, [size](const CyclWriteSlot& slot) { return isFreeOfSize(slot, size); });
}

// For each data byte of the output frame, the size of the value that starts there.
std::span<u8> outputMapOf(AxisView axis)
{
    CyclicData& data = axis.channel().cyclic;
    if (axis.isOnCan())
        return axis->mc_list->can_ifs[axis.user().header.if_idx].send_entries[data.can_entry_idx].sizes;
    return {data.tx_map, data.tx_len};
}

CyclWriteSlot* appendWriteSlot(AxisView axis, u8 size)
{
    // The map holds a size only at the first byte of each value, so the walk jumps from start to
    // start. With sizes 2 and 1 placed it goes 0, 2, 3 and stops; in an 8-byte frame a 4-byte
    // value still fits there, as 3 + 4 is 7.
    CyclicData& data = axis.channel().cyclic;
    const std::span<u8> map = outputMapOf(axis);
    std::size_t position = 0;
    while (position < map.size() && map[position] != 0)
        position += map[position];
    // Checked before the map is touched, so a refusal leaves no trace.
    if (data.write_cnt >= profileOf(axis).write_slots || position + size > map.size())
        return nullptr;
    map[position] = size;
    CyclWriteSlot& slot = data.write_slots[data.write_cnt];
    slot = {.pos = static_cast<u8>(position), .size = size};
    publish(data.write_cnt, static_cast<u8>(data.write_cnt + 1));
    return &slot;
}

// From the end, as only the last of each kind can go.
void releaseUnconfirmedSlots(AxisView axis)
{
    // Stops at the first valid slot of a group, since nothing in front of it can go while it
    // stays.
    for (u8 group = profileOf(axis).groups; group-- > 0;) {
        const std::span<CyclReadSlot> slots = readSlotsOf(axis, group);
        for (std::size_t index = slots.size(); index-- > 0 && !slots[index].valid;)
            CycReadPMDeAlloc(axis, group, slots[index].par_id);
    }
    const std::span<CyclWriteSlot> slots = placedWriteSlots(axis);
    // Does not stop at a valid slot, which CyclicWriteDealloc() leaves alone: write slots in front
    // of it can still be freed in their place.
    for (std::size_t index = slots.size(); index-- > 0;)
        if (slots[index].par_id != ParId::none)
            CyclicWriteDealloc(axis, slots[index].par_id);
}

} // namespace

CyclWriteSlot* findWriteSlot(AxisView axis, ParId parId)
{
    return firstWriteSlot(axis, [parId](const CyclWriteSlot& slot) { return slot.par_id == parId; });
}

// The drive places each value behind those that it knows of. One that it may never have heard of, because its block
// failed or the network was lost, would shift all later ones.
bool takeCyclicData(AxisView axis, Ticket& ticket)
{
    if (!observe(axis.channel().cyc_ready) || !axis.channel().lockCyclData.take(ticket))
        return false;
    releaseUnconfirmedSlots(axis);
    return true;
}

// Slots are touched only once retake() has confirmed the ticket, and the lock goes last, so the
// next holder finds them settled. If the channel is not running, they stay until the next
// successful takeCyclicData().
void abandonCyclicData(AxisView axis, Ticket& ticket)
{
    KeyedLock& lock = axis.channel().lockCyclData;
    if (ticket != Ticket::none && lock.retake(ticket) && observe(axis.channel().cyc_ready))
        releaseUnconfirmedSlots(axis);
    lock.release(ticket);
}

// Each group owns a fixed stretch of the array: with group_slots 4, group 2 starts at index 8. The
// length is that of the moment of the call, so fetch the span again after adding or removing a
// slot.
std::span<CyclReadSlot> readSlotsOf(AxisView axis, u8 group)
{
    CyclicData& data = axis.channel().cyclic;
    return {&data.read_slots[std::size_t{profileOf(axis).group_slots} * group], data.group_cnts[group].values()};
}

CyclReadSlot* findReadSlot(AxisView axis, u8 group, ParId parId)
{
    for (CyclReadSlot& slot : readSlotsOf(axis, group))
        if (slot.par_id == parId)
            return &slot;
    return nullptr;
}

bool groupHasRoom(AxisView axis, u8 group, u8 size)
{
    const CycFrameProfile& profile = profileOf(axis);
    const CyclicData& data = axis.channel().cyclic;
    // Has to come before group_cnts is indexed, as the group may be the caller's choice.
    if (group >= profile.groups)
        return false;
    const ReadGroupCounts& counts = data.group_cnts[group];
    if ((size == 1 && counts.cnt_1byte >= profile.max_1byte) || (size == 2 && counts.cnt_2byte >= profile.max_2byte))
        return false;
    // Frame and buffer can run out separately. With 6 buffer bytes per group and a 1-byte value at
    // 0, a 4-byte one is refused, since offset 4 would end at 8, although the frame needs only 5
    // bytes.
    return counts.values() < profile.group_slots && counts.used + size <= data.rx_len &&
           freeBufferOffset(axis, group, size).has_value();
}

ReadPlace CyclicReadAlloc(AxisView axis, ParId parId, u16 size, void* dest, ReadMode mode)
{
    if (!isSlotSize(size))
        return {Error::parIdTooLarge};
    const CyclReadSlot wanted{.par_id = parId, .size = static_cast<u8>(size), .dest = dest};
    return mode == ReadMode::everyGroup ? allocateInEveryGroup(axis, wanted) : allocateInOneGroup(axis, wanted);
}

// With oneGroup the first slot found settles it, and finding none is the error. With everyGroup a
// single group without the slot is the error, and the groups before it have been marked by then.
Error CyclicReadValid(AxisView axis, ParId parId, ReadMode mode)
{
    for (u8 group = 0; group < profileOf(axis).groups; ++group) {
        CyclReadSlot* const slot = findReadSlot(axis, group, parId);
        if (slot != nullptr)
            publish(slot->valid, true);
        if (mode != ReadMode::everyGroup && slot != nullptr)
            return Error::none;
        if (mode == ReadMode::everyGroup && slot == nullptr)
            return Error::cyclicConfigFailed;
    }
    return mode == ReadMode::everyGroup ? Error::none : Error::cyclicConfigFailed;
}

Error CyclicReadDealloc(AxisView axis, ParId parId, ReadMode mode)
{
    for (u8 group = 0; group < profileOf(axis).groups; ++group) {
        const CyclReadSlot* const slot = findReadSlot(axis, group, parId);
        if (slot == nullptr)
            continue;
        // Somebody relies on a valid slot, so leaving it counts as success.
        if (slot->valid)
            return Error::none;
        const Error error = CycReadPMDeAlloc(axis, group, parId);
        if (error != Error::none || mode != ReadMode::everyGroup)
            return error;
    }
    return Error::none;
}

// Does not look for a slot that already has the ParID, unlike CyclicReadAlloc(), so one value can
// have slots in several groups.
ReadPlace CycReadPMAlloc(AxisView axis, ParId parId, u8 size, u8 group)
{
    if (!isSlotSize(size))
        return {Error::parIdTooLarge};
    if (!groupHasRoom(axis, group, size))
        return {Error::cyclicReadFull};
    appendReadSlot(axis, group, {.par_id = parId, .size = size});
    return placeOf(axis, group, readSlotsOf(axis, group).back());
}

Error CycReadPMDeAlloc(AxisView axis, u8 group, ParId parId)
{
    CyclReadSlot* const slot = findReadSlot(axis, group, parId);
    if (slot == nullptr)
        return Error::none;
    // Taking one from the middle would upset those behind it. With sizes 2, 4 and 1 at frame
    // positions 0, 2 and 6, removing the 4 would drop `used` to 3 while the last value still sat
    // at 6.
    if (slot != &readSlotsOf(axis, group).back())
        return Error::cyclicConfigFailed;
    removeReadSlot(axis.channel().cyclic, group, *slot);
    return Error::none;
}

Error CycReadPMValid(AxisView axis, u8 group, ParId parId)
{
    CyclReadSlot* const slot = findReadSlot(axis, group, parId);
    if (slot == nullptr)
        return Error::cyclicConfigFailed;
    publish(slot->valid, true);
    return Error::none;
}

void addReadSlot(ListBuilder& list, ParId parId, u8 group, u8 index)
{
    list.add(ParId::cyclicReadGroup, group);
    list.add(ParId::cyclicReadSlot, index);
    list.add(ParId::cyclicReadParId, parId);
}

// The order of the searches spares the drive work: sharing comes first, and emptying a slot is the
// last resort. A reused slot keeps its old `configured_for`, by which isTakenForAnother() tells
// the caller to empty it.
WritePlace CyclicWriteAlloc(AxisView axis, ParId parId, u16 size, const void* src)
{
    if (!isSlotSize(size))
        return {Error::parIdTooLarge};
    CyclWriteSlot* slot = findWriteSlot(axis, parId);
    if (slot == nullptr)
        slot = findFreedSlot(axis, parId, static_cast<u8>(size));
    if (slot == nullptr)
        slot = appendWriteSlot(axis, static_cast<u8>(size));
    if (slot == nullptr)
        slot = findSlotToEmpty(axis, static_cast<u8>(size));
    if (slot == nullptr)
        return {Error::cyclicWriteFull};
    slot->par_id = parId;
    if (src != nullptr)
        slot->src = src;
    return {.slot = static_cast<u8>(slot - placedWriteSlots(axis).data()), .valid = slot->valid};
}

// Every call with a lease adds one, so each needs its own releaseWriteSlot(). Holder and
// `configured_for` are set before `valid` is published, so that whoever sees the slot valid finds
// them in place.
Error CyclicWriteValid(AxisView axis, ParId parId, WriteHold hold)
{
    CyclWriteSlot* const slot = findWriteSlot(axis, parId);
    if (slot == nullptr)
        return Error::cyclicConfigFailed;
    slot->configured_for = parId;
    if (hold == WriteHold::forGood)
        slot->kept = true;
    else
        ++slot->leases;
    publish(slot->valid, true);
    return Error::none;
}

Error CyclicWriteDealloc(AxisView axis, ParId parId)
{
    CyclWriteSlot* const slot = findWriteSlot(axis, parId);
    if (slot == nullptr) // a ParID without a slot: an error only where the search met a free slot
        return allWriteSlotsInUse(axis) ? Error::none : Error::cyclicConfigFailed;
    if (slot->valid)
        return Error::none;
    // A freed slot that was taken again has its place among the others, and keeps it.
    const std::span<CyclWriteSlot> slots = placedWriteSlots(axis);
    // Even the last slot keeps its place once it has been configured, because the drive still
    // expects its bytes there.
    if (slot->configured_for != ParId::none || slot != &slots.back()) {
        freeWriteSlot(axis, static_cast<u8>(slot - slots.data()));
        return Error::none;
    }
    --axis.channel().cyclic.write_cnt;
    // Makes the place free for appendWriteSlot() again; `pos` is needed for this, so the slot is
    // cleared afterwards.
    outputMapOf(axis)[slot->pos] = 0;
    *slot = {};
    return Error::none;
}

// With two leases, the first call leaves one and the second frees the slot, unless a forGood user
// has set `kept`. The check for 0 leases keeps the counter from wrapping.
void releaseWriteSlot(AxisView axis, u8 slot, ParId parId)
{
    CyclicData& data = axis.channel().cyclic;
    if (slot >= data.write_cnt)
        return;
    CyclWriteSlot& held = data.write_slots[slot];
    if (held.par_id != parId || !held.valid || held.leases == 0)
        return;
    --held.leases;
    if (held.leases == 0 && !held.kept)
        freeWriteSlot(axis, slot);
}

// The ParID goes last, as another task may take the slot at once.
void freeWriteSlot(AxisView axis, u8 slot)
{
    // Size, `pos` and `configured_for` stay as they are: the search for a freed slot goes by them.
    CyclWriteSlot& freed = axis.channel().cyclic.write_slots[slot];
    freed.valid = false;
    freed.kept = false;
    freed.leases = 0;
    freed.src = nullptr;
    publish(freed.par_id, ParId::none);
}

void addWriteSlot(ListBuilder& list, ParId parId, u8 slot)
{
    list.add(ParId::cyclicWriteSlot, slot);
    list.add(ParId::cyclicWriteParId, parId);
}

// A slot last valid for A and now reserved for B gives true; taken for A again, or new, it gives
// false. A freed slot that nobody has taken gives true as well, so ask after CyclicWriteAlloc().
bool isTakenForAnother(const CyclWriteSlot& slot)
{
    return !slot.valid && slot.configured_for != ParId::none && slot.configured_for != slot.par_id;
}

void addEmptiedSlot(ListBuilder& list, u8 slot)
{
    addWriteSlot(list, ParId::none, slot);
}

} // namespace vrd7::mc
