// The parameters of an axis' cam automat: their storage by state and event, their reset, and the lock under which
// they are changed while the automat runs.
#pragma once

#include "host/drive/channel.h"

// An automat parameter of the real axis and its twin.
#define VRD7_TWINS(name) ParId::name, ParId::name##Virtual

namespace vrd7::host {

// The parameter events happen while the parameter that names their source is not 0: the start event in start mode 1
// and the first on the source of 611, the second on that of 937 and the third on that of 938.
enum class EventType : u8 {
    startPosition = 10,
    endOfState = 12,
    leftBackwards = 13,
    started = 15,
    parameter1 = 16,
    parameter3 = 18,
    signal1 = 91,
    signal4 = 94,
};

struct AutomatEvent {
    EventType type{};
    bool waitsForEnd = false;
    bool takesNewData = false; // ends a change under the lock
    u8 nextState = 0;
};

struct AutomatState {
    static constexpr u16 compensationOnly = 0xFFFE;
    static constexpr u16 line = 0xFFFF;
    static constexpr u8 noCompensation = 0;
    static constexpr u8 rampInTime = 39; // any other mode is a curve over the two distances

    u16 cam = 0;
    i32 masterFactor = 0;
    i32 slaveFactor = 0;
    u8 compensation = noCompensation;
    i32 compensationMasterDistance = 0;
    i32 compensationSlaveDistance = 0;
    f32 compensationAccel = 0;
    i32 entryDistance = 0; // of the master into the cam, where a compensation leads in
    std::array<AutomatEvent, 5> events;
};

class AutomatData {
public:
    static constexpr u8 stateCount = 15;
    static constexpr u8 noState = 255;

    explicit AutomatData(DriveAxis& axis);
    AutomatData(const AutomatData&) = delete;
    AutomatData& operator=(const AutomatData&) = delete;

    // As the running automat sees it: from the closing of the lock until takeNewData(), as it was before.
    AutomatState state(u8 index) const { return before_ ? (*before_)[index] : present(index); }
    // Does nothing while the lock is closed.
    void takeNewData();
    void forgetOldData() { before_.reset(); }
    // Grows with every value written, and every reset, from outside.
    u32 changes() const { return changes_; }

private:
    struct Field;
    using Key = std::tuple<ParId, u8, u8>; // the ParID of the real axis, the state and the event

    void serve(const Field& field);
    void limitIndex(ParId id, u8 count, bool mayEnd = false);
    Refusal reset(u8 state);
    void keepOldData();

    Key addressed(const Field& field) const;
    Value initialValue(const Field& field) const;
    Value valueAt(const Key& key) const;
    AutomatState present(u8 index) const;

    static std::span<const Field> fields();

    DriveAxis& axis_;
    Parameters& parameters_;
    std::map<Key, Value> values_;
    std::optional<std::array<AutomatState, stateCount>> before_;
    u32 changes_ = 0;
};

} // namespace vrd7::host
