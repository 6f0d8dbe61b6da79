// The values of the cam automat that have a shadow. Each name stands for a ParID, of a real or a virtual axis, and its
// place in the shadow; `aut::masterFactor(3)` is a value for an AutomatList. All are in drive units.
#pragma once

#include "mc_library/core/axis/shadows.h"
#include "mc_library/core/module/par_id_tab.h"

#include <vrd7/cam_automat.h>

#include <optional>

namespace vrd7::mc {

// `Part` is the part of the shadow that holds it.
template <typename Part>
struct AutValue {
    // A place in the table of ParIDs and not a ParID itself, so the same value fits every axis:
    // the number is looked up in the table of the axis that gets the list.
    ParId McParIdTab::*parId;
    // Counted from the start of `Part`. As `Part` is in the type, a value of a state cannot be
    // taken for one of the common part.
    u8 offset;
    u8 size;
    // The value as it lies in memory; only the first `size` bytes count, and the rest are zero.
    u8 bytes[4];
};

using AutCommonValue = AutValue<AutDataShadow>;
using AutStateValue = AutValue<AutStateShadow>;

// The fixed half of a value: where it goes. Calling it with a number adds the other half. T sets
// the width whatever the caller passes, so repeatCount(3) gives a u16 of 2 bytes and
// masterFactor(3) an i32 of 4.
template <typename Part, typename T>
struct AutField {
    ParId McParIdTab::*parId;
    u8 offset;

    AutValue<Part> operator()(T value) const
    {
        AutValue<Part> entry{parId, offset, sizeof value, {}};
        // T must not be larger than the four bytes of the entry, which a new field has to respect.
        std::memcpy(entry.bytes, &value, sizeof value);
        return entry;
    }
};

// A row of a state's event table. What is `aut::keep`, or left out, is not written.
struct AutEvent {
    // An empty column is not the same as a zero: an action of 0 is written, while `keep` leaves
    // the one that is there.
    std::optional<AutEventType> type;
    std::optional<AutEventAttribute> attribute;
    std::optional<i32> action;
    std::optional<u8> next;
};

// The masks by which the signals are set and reset.
enum class AutSignals : u8 { first = 1, second = 2, third = 4, fourth = 8, all = 15 };

constexpr AutSignals allBut(AutSignals signals)
{
    // allBut(AutSignals::second) is 15 & ~2 = 13, the mask of the other three. Such a result may
    // have no name of its own in the enum.
    return static_cast<AutSignals>(raw(AutSignals::all) & ~raw(signals));
}

namespace aut {

using enum AutEventType;
using enum AutEventAttribute;

// Converts to an empty optional of each type, so one name serves every column of an AutEvent.
inline constexpr std::nullopt_t keep = std::nullopt;

// The action of a transition with which an online change takes effect.
inline constexpr i32 applyChange = 1;

// The assertion ties the type of the value to the size of its member, so that copying it to the
// offset cannot reach into the next member. An offset beyond 255 does not compile, because the
// braces allow no narrowing to u8.
#define VRD7_AUT_FIELD(name, Type, Part, member, parId)                                                                \
    static_assert(sizeof(Type) == sizeof(Part::member));                                                               \
    inline constexpr AutField<Part, Type> name = {&McParIdTab::parId, offsetof(Part, member)}

VRD7_AUT_FIELD(masterSource, ParId, AutDataShadow, master_source, autMasterSource);
VRD7_AUT_FIELD(additiveMaster, ParId, AutDataShadow, additive_master, autAdditiveMaster);
VRD7_AUT_FIELD(additiveSlave, ParId, AutDataShadow, additive_slave, autAdditiveSlave);
VRD7_AUT_FIELD(masterStart, i32, AutDataShadow, start_position, autStartPosition);
VRD7_AUT_FIELD(startMode, u8, AutDataShadow, start_mode, autStartMode);
VRD7_AUT_FIELD(startInterval, u32, AutDataShadow, start_interval, autStartInterval);
VRD7_AUT_FIELD(startState, u8, AutDataShadow, start_state, autStartState);
VRD7_AUT_FIELD(startDistance, i32, AutDataShadow, start_distance, autStartDistance);
VRD7_AUT_FIELD(maxMasterSpeed, f32, AutDataShadow, max_master_speed, autMaxMasterSpeed);
VRD7_AUT_FIELD(slaveFactorSource, ParId, AutDataShadow, slave_factor_source, autSlaveFactorSource);
VRD7_AUT_FIELD(slaveLatchSource, ParId, AutDataShadow, slave_latch_source, autSlaveLatchSource);
// The four sources lie in one array of the shadow but have a ParID each, hence a name for every
// element.
VRD7_AUT_FIELD(eventSource1, ParId, AutDataShadow, event_sources[0], autEventSource1);
VRD7_AUT_FIELD(eventSource2, ParId, AutDataShadow, event_sources[1], autEventSource2);
VRD7_AUT_FIELD(eventSource3, ParId, AutDataShadow, event_sources[2], autEventSource3);
VRD7_AUT_FIELD(eventSource4, ParId, AutDataShadow, event_sources[3], autEventSource4);

// From here on the offsets count from the start of one state. The value does not say which state,
// so the list must have named it before.
VRD7_AUT_FIELD(stateMasterSource, ParId, AutStateShadow, master_source, autStateMasterSource);
VRD7_AUT_FIELD(camIndex, u16, AutStateShadow, cam_index, autCamIndex);
VRD7_AUT_FIELD(masterFactor, i32, AutStateShadow, master_factor, autMasterFactor);
VRD7_AUT_FIELD(slaveFactor, i32, AutStateShadow, slave_factor, autSlaveFactor);
VRD7_AUT_FIELD(entryDistance, i32, AutStateShadow, entry_distance, autEntryDistance);
VRD7_AUT_FIELD(repeatCountInit, u16, AutStateShadow, repeat_count_init, autRepeatCountInit);
VRD7_AUT_FIELD(repeatCount, u16, AutStateShadow, repeat_count, autRepeatCount);
VRD7_AUT_FIELD(compensation, AutCompensation, AutStateShadow, comp_mode, autCompMode);
VRD7_AUT_FIELD(masterDistance, i32, AutStateShadow, comp_master_distance, autCompMasterDistance);
VRD7_AUT_FIELD(slaveDistance, i32, AutStateShadow, comp_slave_distance, autCompSlaveDistance);
VRD7_AUT_FIELD(minMasterDistance, i32, AutStateShadow, min_master_distance, autCompMinMasterDistance);
VRD7_AUT_FIELD(minSlaveDistance, i32, AutStateShadow, min_slave_distance, autCompMinSlaveDistance);
VRD7_AUT_FIELD(maxSlaveDistance, i32, AutStateShadow, max_slave_distance, autCompMaxSlaveDistance);
VRD7_AUT_FIELD(minSpeed, f32, AutStateShadow, min_speed, autCompMinSpeed);
VRD7_AUT_FIELD(maxSpeed, f32, AutStateShadow, max_speed, autCompMaxSpeed);
VRD7_AUT_FIELD(maxAccel1, f32, AutStateShadow, max_accel1, autCompMaxAccel1);
VRD7_AUT_FIELD(maxAccel2, f32, AutStateShadow, max_accel2, autCompMaxAccel2);
VRD7_AUT_FIELD(joltTime, f32, AutStateShadow, jolt_time, autCompJoltTime);

// These count from the start of a single event row, so both the state and the event must be known
// to the list.
VRD7_AUT_FIELD(eventType, AutEventType, AutEventShadow, type, autEventType);
VRD7_AUT_FIELD(eventAttribute, AutEventAttribute, AutEventShadow, attribute, autEventAttribute);
VRD7_AUT_FIELD(eventAction, i32, AutEventShadow, action, autEventAction);
VRD7_AUT_FIELD(nextState, u8, AutEventShadow, next_state, autNextState);

#undef VRD7_AUT_FIELD

} // namespace aut
} // namespace vrd7::mc
