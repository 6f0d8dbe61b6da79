// The read and write slots of a drive channel. Most blocks leave these to the engines of setup.h.
//
// A slot is reserved, the drive is told of it in a list, and when the list is done it is marked as valid. The caller
// holds the channel's cyclic data (takeCyclicData) from the reservation until the slot is valid or released.
#pragma once

#include "mc_library/core/runtime/list_transaction.h"

namespace vrd7::mc {

// Takes lockCyclData, and releases the slots that an earlier holder has left without making them valid. False while
// somebody else holds it or the channel is not running.
bool takeCyclicData(AxisView axis, Ticket& ticket);

// Releases every slot that is not valid, and the lock. Does nothing for a ticket that does not hold it.
void abandonCyclicData(AxisView axis, Ticket& ticket);

enum class ReadMode : u16 {
    oneGroup = 0,   // the value arrives once in every round of the groups
    everyGroup = 1, // it arrives with every frame
};

// Where a value that is read cyclically has been placed; with everyGroup, its place in the first group.
struct ReadPlace {
    Error error = Error::none;
    u16 buf_off = 0;
    u8 group = 0;
    u8 index = 0;       // within the group
    bool valid = false; // the drive sends it already
};

// The slots in use of a group, in the order of its frame.
std::span<CyclReadSlot> readSlotsOf(AxisView axis, u8 group);
CyclReadSlot* findReadSlot(AxisView axis, u8 group, ParId parId);

// Shares the slot that has the ParID, or reserves one. A destination replaces the one that the slot had.
// Errors: parIdTooLarge, cyclicReadFull, parIdNotReadableInMode.
ReadPlace CyclicReadAlloc(AxisView axis, ParId parId, u16 size, void* dest = nullptr,
                          ReadMode mode = ReadMode::oneGroup);
Error CyclicReadValid(AxisView axis, ParId parId, ReadMode mode = ReadMode::oneGroup);
// Only the last slot of a group can go, and a valid one stays.
Error CyclicReadDealloc(AxisView axis, ParId parId, ReadMode mode = ReadMode::oneGroup);

// The same in a group of the caller's choice. Here too only the last slot can go, but also a valid one.
bool groupHasRoom(AxisView axis, u8 group, u8 size);
ReadPlace CycReadPMAlloc(AxisView axis, ParId parId, u8 size, u8 group);
Error CycReadPMDeAlloc(AxisView axis, u8 group, ParId parId);
// Marks the slot of the ParID in that group valid, for a value that is read in several groups of its own.
Error CycReadPMValid(AxisView axis, u8 group, ParId parId);

// The three entries that tell the drive of a read slot.
void addReadSlot(ListBuilder& list, ParId parId, u8 group, u8 index);

struct WritePlace {
    Error error = Error::none;
    u8 slot = 0;
    bool valid = false; // the drive takes it already
};

// The slot that carries the ParID, valid or not; null if none does. A block that sends such a parameter in a list
// gives the slot the value too, or the next frame overwrites it.
CyclWriteSlot* findWriteSlot(AxisView axis, ParId parId);

// Shares the slot that has the ParID, or takes the first of: a freed one that the drive takes for this ParID or for
// none, a new one at the first free place of the frame, a freed one that has to be emptied. A source replaces the one
// that the slot had. Errors: parIdTooLarge, cyclicWriteFull.
WritePlace CyclicWriteAlloc(AxisView axis, ParId parId, u16 size, const void* src = nullptr);

// How a user holds the valid slot of its ParID.
enum class WriteHold : u8 {
    forGood, // for the life of the channel's cyclic set-up
    lease,   // until it gives the slot back with releaseWriteSlot()
};

// Marks the slot valid, for one more user.
Error CyclicWriteValid(AxisView axis, ParId parId, WriteHold hold = WriteHold::forGood);
// A valid slot stays. One that the drive knows of, or that has others behind it, is freed in its place; the last new
// one gives its place up.
Error CyclicWriteDealloc(AxisView axis, ParId parId);

// Gives a lease back, under lockCyclData. The slot is freed when nobody holds it any more. Nothing happens when the
// slot no longer carries the ParID, since the channel has been set up anew.
void releaseWriteSlot(AxisView axis, u8 slot, ParId parId);

// Gives a valid slot up for another value of its size, whoever holds it. Until then the drive goes on getting the last
// one sent.
void freeWriteSlot(AxisView axis, u8 slot);

// The two entries that tell the drive of a write slot.
void addWriteSlot(ListBuilder& list, ParId parId, u8 slot);

// A freed slot taken for a new ParID, which the drive still takes for the old one: it has to be emptied, with the two
// entries of addEmptiedSlot(), before its bytes may change. The drive then takes it for nothing.
bool isTakenForAnother(const CyclWriteSlot& slot);
void addEmptiedSlot(ListBuilder& list, u8 slot);

} // namespace vrd7::mc
