// Function blocks inside the drive: how a block of the library claims instances of them, creates and addresses them.
//
//     ListTransaction list{axis, fb.list_ticket};
//     ...
//     ZknClaims claims{axis, {id, &fb.owner_tag}};
//     if (!claims)
//         return endCall;
//     if (!claims.take(ZknType::latch, fb.latch_slot))
//         return fail(claims.error());
//
//     const DriveFb latch{axis, ZknType::latch, fb.latch_slot};
//     latch.create(list, ParId::latchMode);
//     list.add(latch[ParId::latchMode], mode);
//     list.send(id, {.reserved = true}) ...               and when the list is done: latch.markCreated();
#pragma once

#include "mc_library/core/runtime/list_transaction.h"

#include <bit>
#include <span>

namespace vrd7::mc {

// With the axis, the key under which slots are held. Blocks share instances by using the same id and no tag.
struct ZknOwner {
    FbId id = FbId::none;
    u8* tag = nullptr; // a byte of the block's instance, which then has slots of its own; 0 until its first claim
};

// Consecutive slots, or why there are none. A search that finds nothing has no error.
struct ZknSlots {
    bool found = false;
    u8 first = 0;
    Error error = Error::none;
};

// Null for a type that does not exist.
ZknResource* SelectZknResource(AxisView axis, ZknType type);

// These three want lockMcModZkn held, as by a ZknClaims.
ZknSlots ZknAlloc(AxisView axis, ZknOwner owner, ZknType type, u8 count = 1);
ZknSlots ZknFind(AxisView axis, ZknOwner owner, ZknType type, u8 count = 1);
ZknSlots ZknFindAlloc(AxisView axis, ZknOwner owner, ZknType type, u8 count = 1);

// Holds the pools of the axis' channel to the end of the scope; false when another task has them.
class ZknClaims {
public:
    ZknClaims(AxisView axis, ZknOwner owner) : axis_{axis}, owner_{owner}, lock_{axis.channel().lockMcModZkn} {}

    explicit operator bool() const { return static_cast<bool>(lock_); }

    // Finds the owner's slots of a type, or takes new ones. After a failure further calls do nothing, so a block may
    // make all its claims and then look at error().
    template <typename Slot>
    bool take(ZknType type, Slot& first, u8 count = 1)
    {
        if (error_ != Error::none)
            return false;
        const ZknSlots slots = ZknFindAlloc(axis_, owner_, type, count);
        first = slots.first;
        error_ = slots.error;
        return slots.found;
    }

    // Gives a slot that instances of one block pass among themselves to this owner, which must have a tag byte. True
    // when it was another's, so that the owner cannot know what the drive's instance holds.
    bool takeOver(ZknType type, u8 slot);

    Error error() const { return error_; }

private:
    AxisView axis_;
    ZknOwner owner_;
    LockGuard lock_;
    Error error_ = Error::none;
};

// The instance in a slot that has been claimed.
class DriveFb {
public:
    DriveFb(AxisView axis, ZknType type, unsigned slot);

    // The ParID that a parameter of the type has in this instance.
    ParId operator[](ParId parameter) const { return instanceParId(parameter, slot_); }

    bool isCreated() const { return table_->created[slot_]; }

    // Adds the entry that creates the instance, by one of its parameters, unless it exists. True when it was added.
    bool create(ListBuilder& list, ParId parameter) const;
    void createAnyway(ListBuilder& list, ParId parameter) const;

    // When that list is done. Does nothing if a restart of the drive has freed the slot in the meantime.
    void markCreated() const;

private:
    ZknResource* table_;
    u8 slot_;
};

// What a block's network claims, as a table: so many instances of a type under an owner, the first of them into the
// instance record.
struct ZknClaim {
    ZknType type;
    u8 count;
    ZknOwner owner;
    u16* first;
};

enum class ClaimOutcome : u8 {
    busy,    // another task has the pools: release the locks taken so far and claim again in a later call
    taken,   // every first instance is in the record
    refused, // with `error`; the record's first instance of the refused claim is 0, and nothing may be sent
};

struct ClaimResult {
    ClaimOutcome outcome;
    Error error = Error::none;
};

// Takes the whole table under one hold of lockMcModZkn, which wants the list and the axis record held, as by a
// ListTransaction. A claim lasts until the drive restarts: a block that claims again with the same key finds it.
ClaimResult claimInstances(AxisView axis, std::span<const ZknClaim> claims);

// A value that a parameter of an instance takes, in the width of that parameter: a ParID (a source, or a mode), an
// byte, an I2, I4 or R4 value.
class FbValue {
public:
    constexpr FbValue(ParId source) : bits_{raw(source)}, size_{sizeof(u16)} {}
    constexpr FbValue(u16 mode) : bits_{mode}, size_{sizeof(u16)} {}
    constexpr FbValue(i16 value) : bits_{static_cast<u16>(value)}, size_{sizeof(i16)} {}
    constexpr FbValue(i32 value) : bits_{std::bit_cast<u32>(value)}, size_{sizeof(i32)} {}
    constexpr FbValue(f32 value) : bits_{std::bit_cast<u32>(value)}, size_{sizeof(f32)} {}
    // For a parameter of one byte.
    static constexpr FbValue byte(u8 value) { return FbValue{value, sizeof(u8)}; }

    void addTo(ListBuilder& list, ParId parId) const;

private:
    constexpr FbValue(u32 bits, u8 size) : bits_{bits}, size_{size} {}

    u32 bits_;
    u8 size_;
};

// One entry of an instance group: the parameter of the type, and its value. The parameter is the group's instance's,
// or that of `of`, another instance that is wired up when this one is created.
struct FbEntry {
    ParId parameter;
    FbValue value;
    const DriveFb* of = nullptr;
};

// An instance with what it is created by and the entries that make it up for good: they go out, behind the create
// entry, only while the instance has not been created. What changes goes as delta entries against a `Shadow<>` in
// `DriveShadows`, which a restart of the drive makes unknown together with the instances.
struct InstanceGroup {
    DriveFb instance;
    ParId createdBy;
    std::span<const FbEntry> entries = {};
};

// The groups of a network, in the order of the table.
void addNetwork(ListBuilder& list, std::span<const InstanceGroup> groups);

// When the list that carried them is done.
void markCreated(std::span<const InstanceGroup> groups);

// A parameter outside the instances, such as an input of the torque limiter, that a block points at one of them. At
// its end the block gives it back: it points again at what the drive has there of its own.
struct FbLink {
    ParId source;   // the parameter, which takes a ParID
    ParId standard; // what the drive points it at by itself

    void pointAt(ListBuilder& list, ParId value) const { list.add(source, value); }
    void restore(ListBuilder& list) const { list.add(source, standard); }
};

// For the list that starts a coupling, which must be sent as `reserved`: takes the targets of the axis' phase and
// offset shift back to 0, except that of a shift which runs within a coupling. The shift blocks learn of it when the
// list is sent. False: the pools are locked and nothing was added; build the list again in the next call.
bool ResetPhaseAndOffsetShift(AxisView axis, ListBuilder& list);

} // namespace vrd7::mc
