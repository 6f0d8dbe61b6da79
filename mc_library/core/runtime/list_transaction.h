// Sending many drive parameters with one NC action. An axis has one list, which a block holds from filling it until the
// drive has answered:
//
//     Next send()                                          Next awaitList()
//     {                                                    {
//         ListTransaction list{axis, fb.list_ticket};          switch (pollList(axis, fb.list_ticket)) {
//         if (!list)                                           case ListOutcome::pending: return endCall;
//             return endCall;                                  case ListOutcome::failed: return fail(...);
//         list.addChanged(parId, speed, shadow);               case ListOutcome::refused: return abort(...);
//         list.add(ParId::halt, deceleration);                 case ListOutcome::done: break;
//         if (!list.send(id, {.movement = true}))              }
//             return endCall;                                  ...
//         return nextCall(Step::awaitList);                }
//     }
//
// A list that is not sent is built again in the next call, so change nothing else until send() has said yes.
#pragma once

#include "mc_library/core/axis/axis_view.h"

namespace vrd7::mc {

struct ListOptions {
    bool movement = false;    // the list starts a movement, and a stop can refuse it
    bool reserved = false;    // it may address drive function-block instances
    bool keepShadows = false; // the shadows only choose the entries, and are not updated
    u16 heldBack = 0;         // so many last entries go only when all others have been answered
};

// Fills and sends the list without taking locks: for the channel set-up. Blocks use ListTransaction.
class ListBuilder {
public:
    explicit ListBuilder(AxisView axis) : axis_{axis} {}

    // The value has the type of the drive's parameter: write u8{1} or 0.0F, not 1 or 0.
    template <typename T>
    void add(ParId parId, const T& value)
    {
        enterNewParamValueToParListForce(parId, bytesOf(value), nullptr, true);
    }

    // Adds the value if it differs from its shadow, or if it is forced. True when it was added.
    template <typename T>
    bool addChanged(ParId parId, const std::type_identity_t<T>& value, T& shadow, bool force = false)
    {
        return enterNewParamValueToParListForce(parId, bytesOf(value), &shadow, force);
    }

    template <typename T>
    bool addChanged(ParId parId, const std::type_identity_t<T>& value, Shadow<T>& shadow, bool force = false)
    {
        const Shadow<T> unknown;
        return addChanged<T>(parId, value, shadow.value, force || isSame(bytesOf(value), &unknown.value));
    }

    // Adds the value whatever its shadow holds.
    template <typename T, typename ShadowOfT>
    void addForced(ParId parId, const T& value, ShadowOfT& shadow)
    {
        static_assert(sizeof value == sizeof shadow);
        addChanged(parId, value, shadow, true);
    }

    // Adds a parameter to be read into `destination`. A list either reads or writes.
    void addRead(ParId parId, void* destination);

    // Sets a flag if and when send() says yes. A list has room for six.
    void setWhenSent(bool& flag, bool value);

    u16 size() const { return count_; }

    // Takes the last entry out again: an index that no changed value has followed.
    void dropLast() { --count_; }

    // False: the manager did not accept the list now. A list that is empty is done at once, and one that does not fit
    // has failed at once; neither goes to the drive.
    bool send(FbId id, ListOptions options = {});

    // The same for a list that the program has built, in place of the entries added here.
    bool sendProgramsList(const ParListHeader& list, u16 action, FbId id);

    // What the typed forms above come down to, for values whose length is known only at run time.
    bool enterNewParamValueToParListForce(ParId parId, std::span<const u8> value, void* shadow, bool force);
    bool enterNewParamValueToParList(ParId parId, std::span<const u8> value, void* shadow)
    {
        return enterNewParamValueToParListForce(parId, value, shadow, false);
    }

protected:
    AxisView axis_;
    bool sent_ = false;

private:
    template <typename T>
    static std::span<const u8> bytesOf(const T& value)
    {
        static_assert(sizeof value <= sizeof(ParListEntry::value) && std::is_trivially_copyable_v<T>);
        static_assert(!std::is_same_v<T, f64> && !std::is_pointer_v<T>, "no drive parameter has this type");
        return {reinterpret_cast<const u8*>(&value), sizeof value};
    }

    static bool isSame(std::span<const u8> value, const void* shadow)
    {
        return std::memcmp(value.data(), shadow, value.size()) == 0;
    }

    void describe(ParListHeader& header, ListOptions options) const;
    void noteSent(FbId id, bool movement);

    struct PendingFlag {
        bool* flag;
        bool value;
    };

    PendingFlag flags_[6] = {};
    u8 flagCount_ = 0;
    u16 count_ = 0;
    bool reads_ = false;
    bool hasShadows_ = false;
    bool overflowed_ = false;
};

// Whether a block gives the list up with each list, or keeps it from its first list of a command to the answer to its
// last, which it then releases itself, so that no other block's list comes between.
enum class ListLock : bool { perList, kept };

// Takes the list and the axis record, or neither. The record stays locked to the end of the scope, so that a movement
// can claim the axis; the list stays locked, under the ticket, if it was sent, or if it is kept.
class ListTransaction : public ListBuilder {
public:
    ListTransaction(AxisView axis, Ticket& ticket, ListLock lock = ListLock::perList);
    ListTransaction(const ListTransaction&) = delete;
    ListTransaction& operator=(const ListTransaction&) = delete;
    ~ListTransaction();

    explicit operator bool() const { return open_; }

private:
    Ticket& ticket_;
    bool open_ = false;
    bool kept_;
};

enum class DuringSetup : bool { wait, goAhead };

// Takes the list lock alone, as for a single parameter. False while a list is under way, somebody holds the lock or a
// setup run holds the axis.
bool takeParList(AxisView axis, Ticket& ticket, DuringSetup duringSetup = DuringSetup::wait);

// The same for a block that may hold the lock already, under its ticket, and keeps it whether the list is free or not.
bool keepParList(AxisView axis, Ticket& ticket);

inline void releaseParList(AxisView axis, Ticket& ticket)
{
    axis->lockMcObjParArray.release(ticket);
}

enum class ListOutcome : u8 {
    pending,
    done,
    failed,  // the reason is in the axis' error records
    refused, // a stop came before the list had started its movement
};

// How the list that was sent last stands. A movement list that has failed for want of the drive's answer may have
// started its movement: it stays pending until a stop has brought the axis to a standstill, and has failed then. So
// every block that sends a movement leaves the axis standing before it shows the error of such a list. A list that the
// drive has refused, or that the manager did not send, has failed at once. The caller may hold lockMcObj.
ListOutcome listOutcome(AxisView axis);

// The same, and releases the list when it has ended.
ListOutcome pollList(AxisView axis, Ticket& ticket);

// The list has failed, and the axis was stopped for it, since the drive may have started its movement all the same.
bool wasHaltedUnanswered(AxisView axis);

// The list has failed where an entry went out and its answer did not come: the drive may have taken that entry, and
// the ones before it, all the same. A block whose list sets the drive to work on its own (a test, a homing) learns from
// the drive whether that work runs before it shows the error. Asked before the list is released.
bool wasAnswerLost(AxisView axis);

// Whether a list goes out for the first time, or again after its answer was lost.
enum class ListAttempt : bool { first, repeated };

// A list that sets the drive to work of its own, which the same list sent again does anew in place of the first, and
// whose answer was lost the first time: the drive may be at that work or not, and its status cannot always tell. The
// block sends the list once more, and that answer says what the drive does. Asked before the list is released.
inline bool isRepeatDue(AxisView axis, ListOutcome outcome, ListAttempt attempt)
{
    return attempt == ListAttempt::first && outcome == ListOutcome::failed && wasAnswerLost(axis);
}

// A start whose answer was lost may have been carried out, and the axis may be moving or homing with no block in
// charge. A stop with the axis' deceleration goes out, again while the drive does not take it, and the axis comes to
// rest before the block that sent the start shows its error. `halt` keeps how far that has come between calls, from
// `none`; true once the axis stands. The lists of movements do this in listOutcome(); MC_Home for its homing start.
bool haltAfterLostAnswer(AxisView axis, UnansweredHalt& halt, FbId sender);

} // namespace vrd7::mc
