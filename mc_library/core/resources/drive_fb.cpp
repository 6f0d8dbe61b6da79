/*
 * Keeps the books on the function block instances of a drive channel and writes the list entries
 * that create and fill them. A claim first looks for slots held under the same id, axis and tag
 * and takes new ones only if there are none, so a repeated claim gets the same slots. A block
 * claims, sends the create entries and calls markCreated() once the list is done; until then a
 * further list carries these entries again.
 */
#include "mc_library/core/resources/drive_fb.h"

namespace vrd7::mc {
namespace {

// Not given out as a tag, because TriggerSlot uses 255 for nobody; 0 means that no tag is drawn
// yet.
constexpr u8 tagsExhausted = 255;

Error checkRequest(const ZknResource* table, u8 count)
{
    if (count == 0 || count > zknSlotCount)
        return Error::zknCountNotAvailable;
    return table != nullptr ? Error::none : Error::invalidZknType;
}

bool drawTag(ZknPools& pools, u8& tag)
{
    if (++pools.zkn_tag_counter == tagsExhausted)
        return false;
    tag = pools.zkn_tag_counter;
    return true;
}

// Without a tag the owner matches by id and axis alone, whatever tag the slot bears.
bool holds(const ZknResource& table, int slot, AxisView axis, ZknOwner owner)
{
    return table.fb_id[slot] == owner.id && table.axis[slot] == &axis.user() &&
           (owner.tag == nullptr || table.tag[slot] == *owner.tag);
}

void ResetShift(AxisView axis, FbId id, ListBuilder& list)
{
    ShiftState& shift = shiftOf(axis, id);
    // A generator whose creation the drive refused has no target to reset.
    const ZknSlots generator = ZknFind(axis, {id}, ZknType::mpgen);
    // The search has to succeed first: its slot is 0 when nothing is found, and that may be
    // another block's.
    const bool exists = generator.found && DriveFb{axis, ZknType::mpgen, generator.first}.isCreated();
    const bool resets = exists && (!shift.isRunning() || shift.unsynced);
    // Set even when there is nothing to reset, so that an old true is cleared as the list is sent.
    list.setWhenSent(shift.reset, resets);
    if (!resets)
        return;
    list.setWhenSent(shift.unsynced, false);
    list.add(instanceParId(ParId::mpgenTarget, generator.first), i32{0});
}

} // namespace

ZknResource* SelectZknResource(AxisView axis, ZknType type)
{
    return raw(type) >= 1 && raw(type) <= zknTypeCount ? &axis.channel().zkn.tables[raw(type) - 1] : nullptr;
}

ZknSlots ZknAlloc(AxisView axis, ZknOwner owner, ZknType type, u8 count)
{
    ZknResource* const table = SelectZknResource(axis, type);
    if (const Error error = checkRequest(table, count); error != Error::none)
        return {.error = error};
    // Checked before a tag is drawn, so that a refusal for lack of room uses none up.
    if (zknSlotCount - table->used < count)
        return {.error = Error::zknTypeNotAvailable};
    if (owner.tag != nullptr && *owner.tag == 0 && !drawTag(axis.channel().zkn, *owner.tag))
        return {.error = Error::zknTypeNotAvailable};

    // Slots go from the top down: a first claim of two gets 6 and 7, with first = 6, and a single
    // one after it gets 5.
    table->used += count;
    const auto first = static_cast<u8>(zknSlotCount - table->used);
    for (int slot = first; slot < first + count; ++slot) {
        table->tag[slot] = owner.tag != nullptr ? *owner.tag : 0;
        table->fb_id[slot] = owner.id;
        table->axis[slot] = &axis.user();
    }
    return {.found = true, .first = first};
}

ZknSlots ZknFind(AxisView axis, ZknOwner owner, ZknType type, u8 count)
{
    const ZknResource* const table = SelectZknResource(axis, type);
    if (const Error error = checkRequest(table, count); error != Error::none)
        return {.error = error};

    // The owner's highest run of slots.
    const int lowest = zknSlotCount - table->used;
    // Say slots 4 to 7 are used and the owner holds 5 and 6: end stops at 7 and first at 5. A
    // count of 2 fits; a count of 1 is an error, so a claim is repeated with its old size.
    int end = zknSlotCount;
    while (end > lowest && !holds(*table, end - 1, axis, owner))
        --end;
    int first = end;
    while (first > lowest && holds(*table, first - 1, axis, owner))
        --first;

    if (first == end)
        return {};
    if (end - first != count)
        return {.error = Error::zknCountNotAvailable};
    return {.found = true, .first = static_cast<u8>(first)};
}

ZknSlots ZknFindAlloc(AxisView axis, ZknOwner owner, ZknType type, u8 count)
{
    const ZknSlots held = ZknFind(axis, owner, type, count);
    // A count that does not fit goes back as an error; a new claim here would give the owner a
    // second run.
    return held.found || held.error != Error::none ? held : ZknAlloc(axis, owner, type, count);
}

// Only the tag changes; id and axis stay those of the first claim. A repeated call finds the
// owner's own tag and returns false, so the caller has to remember a true.
bool ZknClaims::takeOver(ZknType type, u8 slot)
{
    if (*owner_.tag == 0 && !drawTag(axis_.channel().zkn, *owner_.tag)) {
        error_ = Error::zknTypeNotAvailable;
        return false;
    }
    u8& holder = SelectZknResource(axis_, type)->tag[slot];
    const bool changesHands = holder != *owner_.tag;
    holder = *owner_.tag;
    return changesHands;
}

// The slot comes from an instance record, which the program can overwrite.
DriveFb::DriveFb(AxisView axis, ZknType type, unsigned slot)
    : table_{SelectZknResource(axis, type)}, slot_{static_cast<u8>(slot % zknSlotCount)}
{
}

bool DriveFb::create(ListBuilder& list, ParId parameter) const
{
    if (isCreated())
        return false;
    createAnyway(list, parameter);
    return true;
}

void DriveFb::createAnyway(ListBuilder& list, ParId parameter) const
{
    list.add(ParId::createInstance, (*this)[parameter]);
}

void DriveFb::markCreated() const
{
    if (table_->fb_id[slot_] != FbId::none)
        table_->created[slot_] = true;
}

ClaimResult claimInstances(AxisView axis, std::span<const ZknClaim> claims)
{
    const LockGuard pools{axis.channel().lockMcModZkn};
    if (!pools)
        return {ClaimOutcome::busy};
    for (const ZknClaim& claim : claims) {
        const ZknSlots slots = ZknFindAlloc(axis, claim.owner, claim.type, claim.count);
        *claim.first = slots.first;
        // Claims ahead of the refused one stay taken, and a repeated call finds them by their
        // keys.
        if (slots.error != Error::none)
            return {ClaimOutcome::refused, slots.error};
    }
    return {ClaimOutcome::taken};
}

void FbValue::addTo(ListBuilder& list, ParId parId) const
{
    if (size_ == sizeof(u8))
        list.add(parId, static_cast<u8>(bits_));
    else if (size_ == sizeof(u16))
        list.add(parId, static_cast<u16>(bits_));
    else
        list.add(parId, bits_);
}

void addNetwork(ListBuilder& list, std::span<const InstanceGroup> groups)
{
    for (const InstanceGroup& group : groups) {
        if (!group.instance.create(list, group.createdBy))
            continue;
        for (const FbEntry& entry : group.entries)
            entry.value.addTo(list, (entry.of != nullptr ? *entry.of : group.instance)[entry.parameter]);
    }
}

void markCreated(std::span<const InstanceGroup> groups)
{
    for (const InstanceGroup& group : groups)
        group.instance.markCreated();
}

bool ResetPhaseAndOffsetShift(AxisView axis, ListBuilder& list)
{
    // One hold covers both shifts, since ResetShift() searches the pools.
    const LockGuard pools{axis.channel().lockMcModZkn};
    if (!pools)
        return false;
    ResetShift(axis, FbId::qvPhasing, list);
    ResetShift(axis, FbId::qvOffset, list);
    return true;
}

} // namespace vrd7::mc
