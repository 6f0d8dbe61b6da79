// Programming the cam automat of an axis. A block states its whole program, as tables, and the list carries only what
// the drive does not have yet:
//
//     AutomatList list{axis, fb.list_ticket};
//     if (!list || !list.beginProgram(id, {.states = 2, .functionMode = 2}))
//         return endCall;
//     list.follow(linkedParId(*this));
//     list.common({aut::masterStart(start), aut::startInterval(interval)});
//     list.waitingState({{.type = aut::startPosition, .next = 1}});
//     list.state(1, {aut::camIndex(cam), aut::masterFactor(1), aut::slaveFactor(1)},
//                {{aut::signal1, aut::atStateEnd, aut::keep, autEnd}});
//     list.command(ncSTART);
//     if (!list.sendAsOwner(id, automatStart)) ...         and then pollAutomatList()
//
// Values go out in the order in which they are given. The index of a state or an event goes out just before the first
// of its values that has changed, so one without a change costs nothing.
#pragma once

#include "mc_library/core/runtime/list_transaction.h"
#include "mc_library/sync_motion/automat/values.h"

#include <initializer_list>

namespace vrd7::mc {

// What a coupling takes of the automat.
struct AutomatUse {
    u8 states; // from state 0 on
    u32 functionMode;
    bool endsLastRun = true; // a real axis that has the program already is first told to end it
    // The program goes out with the list that takes the axis, which ends an event move's start first. A coupling that
    // starts in a list of its own leaves the start to the event move.
    bool takesAxis = true;
};

// When values that are written under the lock reach the running automat.
enum class AutParLock : u8 { open = 0, onUnlock = 1, onTransition = 2 };

// The options of a list that begins with beginProgram().
inline constexpr ListOptions automatStart{.movement = true, .reserved = true};

class AutomatList : public ListTransaction {
public:
    AutomatList(AxisView slave, Ticket& ticket, ListLock lock = ListLock::perList);

    // The head of a coupling's program: ends an event move's start (addEventStartOff()) when the list takes the axis,
    // resets the shifts, and takes the automat over. False: try in the next call.
    bool beginProgram(FbId id, AutomatUse use);

    // The head of a list that only writes data. While a coupling runs on them that is an error, and while the automat
    // blocks run it, the values that cannot change then are left out.
    Error beginData();

    // Put a part of the drive's data, and its shadow, back to the defaults.
    void resetCommon();
    void resetState(u8 index);

    // From here on values are sent even if their shadows hold them. It is so anyway while the shadow is invalid.
    void forceValues() { forced_ = true; }

    // Names the parameter of the slave's drive that is the master.
    void follow(ParId source);

    void common(std::initializer_list<AutCommonValue> values);

    // What the automat adds to the master position and to the slave position it puts out. A shift block may have
    // linked its generator there (linkAdditive()): none does not undo that link. A forced value goes out even if the
    // shadow holds it.
    void additives(ParId master, ParId slave, bool force);
    void relativeStartPositions(const i32 (&positions)[autRelativeStartCount]);

    // The events count from 0. Further values and single events of the state may follow by set() and event().
    void state(u8 index, std::initializer_list<AutStateValue> values, std::initializer_list<AutEvent> events = {});
    void set(const AutStateValue& value);
    void event(u8 index, const AutEvent& event);

    // State 0 as the first state of a program, where the take-over has left both indexes at 0.
    void waitingState(std::initializer_list<AutEvent> events);

    // What comes between these two reaches the running automat as one. False, and both are left out: nothing did.
    void beginOnlineChange(AutParLock lock);
    bool endOnlineChange();

    void setSignals(AutSignals signals) { add(axis_.parIds().autSetSignal, signals); }
    void resetSignals(AutSignals signals) { add(axis_.parIds().autResetSignal, signals); }
    void command(u16 action) { add(axis_.parIds().autCommand, action); }

    // As send(); the automat's data are then those of this kind of block.
    bool sendAsOwner(FbId id, ListOptions options);

private:
    void takeOver(AutomatUse use);
    void noteReset();
    bool isDue(const void* shadow, const void* value, std::size_t size) const;
    void addDueIndex(ParId parId, std::optional<u8>& index);
    void addEventValues(u8 index, const AutEvent& event);
    template <typename Part>
    void addValue(const AutValue<Part>& value, Part& shadow, bool force = false);

    u8 state_ = 0;
    std::optional<u8> dueStateIndex_;
    std::optional<u8> dueEventIndex_;
    std::optional<ParId> source_;
    u16 sizeAfterLock_ = 0;
    bool forced_ = false;
    bool resets_ = false;
    bool running_ = false;
};

// pollList() for an AutomatList: when one that resets data or changes them online is done, the shadow is valid again.
// A kept list stays with the block when it is done.
ListOutcome pollAutomatList(AxisView slave, Ticket& ticket, ListLock lock = ListLock::perList);

// After a reset that has failed nobody knows what the drive holds.
void forgetAutomatData(AxisView slave);

} // namespace vrd7::mc
