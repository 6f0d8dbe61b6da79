#include "host/drive/units/automat_data.h"

#include <algorithm>

namespace vrd7::host {

namespace {

enum class Scope : u8 { common, state, event };

constexpr u8 eventCount = std::tuple_size_v<decltype(AutomatState::events)>;
constexpr u8 commonPart = 255;
// The lock of an online change: values written while it is closed reach the running automat when it opens again, or,
// closed with the second value, at the next transition whose action takes them once it is open.
enum class Lock : u8 { open, untilOpened, untilTransition };
constexpr u8 atEndOfState = 12;

} // namespace

struct AutomatData::Field {
    ParId real;
    ParId ofVirtual;
    Scope scope;
    f64 initial = 0;
    ParId DynamicsIds::*initialLimit = nullptr; // the limit of the axis that stands for `initial`
};

std::span<const AutomatData::Field> AutomatData::fields()
{
    static constexpr Field all[] = {
        {VRD7_TWINS(autStateIndex), Scope::common},
        {VRD7_TWINS(autEventIndex), Scope::common},
        {VRD7_TWINS(autMasterSource), Scope::common},
        {VRD7_TWINS(autStartPosition), Scope::common},
        {VRD7_TWINS(autStartInterval), Scope::common, 1 << 24},
        {VRD7_TWINS(autStartMode), Scope::common},
        {VRD7_TWINS(autStartState), Scope::common},
        {VRD7_TWINS(autStartDistance), Scope::common},
        {VRD7_TWINS(autRelativeStartPosition), Scope::common},
        {VRD7_TWINS(autMaxMasterSpeed), Scope::common, 1},
        {VRD7_TWINS(autAdditiveMaster), Scope::common},
        {VRD7_TWINS(autAdditiveSlave), Scope::common},
        {VRD7_TWINS(autSlaveFactorSource), Scope::common},
        {VRD7_TWINS(autSlaveLatchSource), Scope::common},
        {VRD7_TWINS(autEventSource1), Scope::common},
        {VRD7_TWINS(autEventSource2), Scope::common},
        {VRD7_TWINS(autEventSource3), Scope::common},
        {VRD7_TWINS(autEventSource4), Scope::common},

        {VRD7_TWINS(autCamIndex), Scope::state},
        {VRD7_TWINS(autMasterFactor), Scope::state, 1},
        {VRD7_TWINS(autSlaveFactor), Scope::state, 1},
        {VRD7_TWINS(autStateMasterSource), Scope::state},
        {VRD7_TWINS(autEntryDistance), Scope::state},
        {VRD7_TWINS(autRepeatCountInit), Scope::state},
        {VRD7_TWINS(autRepeatCount), Scope::state},
        {VRD7_TWINS(autCompMode), Scope::state},
        {VRD7_TWINS(autCompMasterDistance), Scope::state, 1},
        {VRD7_TWINS(autCompSlaveDistance), Scope::state},
        {VRD7_TWINS(autCompMinMasterDistance), Scope::state, 1},
        {VRD7_TWINS(autCompMinSlaveDistance), Scope::state, INT32_MIN},
        {VRD7_TWINS(autCompMaxSlaveDistance), Scope::state, INT32_MAX},
        {VRD7_TWINS(autCompMinSpeed), Scope::state},
        {VRD7_TWINS(autCompMaxSpeed), Scope::state, 0, &DynamicsIds::speed},
        {VRD7_TWINS(autCompMaxAccel1), Scope::state, 0, &DynamicsIds::accel},
        {VRD7_TWINS(autCompMaxAccel2), Scope::state, 0, &DynamicsIds::accel},
        {VRD7_TWINS(autCompJoltTime), Scope::state},

        {VRD7_TWINS(autEventType), Scope::event},
        {VRD7_TWINS(autEventAttribute), Scope::event},
        {VRD7_TWINS(autEventAction), Scope::event},
        {VRD7_TWINS(autNextState), Scope::event},
    };
    return all;
}

AutomatData::AutomatData(DriveAxis& axis) : axis_{axis}, parameters_{axis.channel().parameters}
{
    limitIndex(axis.pick(VRD7_TWINS(autStateIndex)), stateCount);
    limitIndex(axis.pick(VRD7_TWINS(autEventIndex)), eventCount);
    limitIndex(axis.pick(VRD7_TWINS(autStartState)), stateCount);
    limitIndex(axis.pick(VRD7_TWINS(autNextState)), stateCount, true);
    for (const Field& field : fields()) {
        if (field.scope != Scope::common)
            serve(field);
    }
    parameters_.onWrite(axis.pick(VRD7_TWINS(autReset)), [this](const Value& part) {
        ++changes_;
        return reset(part.as<u8>());
    });
    const ParId lockId = axis.pick(VRD7_TWINS(autParLock));
    parameters_.onWrite(lockId, [this, lockId](const Value& value) {
        const Lock lock{value.as<u8>()};
        if (lock != Lock::open && !before_)
            keepOldData();
        else if (lock == Lock::open && Lock{parameters_.get<u8>(lockId)} == Lock::untilOpened)
            forgetOldData();
        return accepted;
    });
    reset(commonPart);
}

void AutomatData::serve(const Field& field)
{
    const ParId id = axis_.pick(field.real, field.ofVirtual);
    parameters_.onRead(id, [this, &field] { return valueAt(addressed(field)); });
    parameters_.onWrite(id, [this, &field](const Value& value) {
        values_[addressed(field)] = value;
        ++changes_;
        return accepted;
    });
}

void AutomatData::limitIndex(ParId id, u8 count, bool mayEnd)
{
    parameters_.onWrite(id, [count, mayEnd](const Value& value) {
        const auto index = value.as<u8>();
        return index < count || (mayEnd && index == noState) ? accepted : refusal(driveError::invalidValue, index);
    });
}

Refusal AutomatData::reset(u8 state)
{
    if (state >= stateCount && state != commonPart)
        return refusal(driveError::invalidValue, state);
    for (const Field& field : fields()) {
        if ((field.scope == Scope::common) != (state == commonPart))
            continue;
        const Value initial = initialValue(field);
        if (field.scope == Scope::common)
            parameters_.set(axis_.pick(field.real, field.ofVirtual), initial);
        else if (field.scope == Scope::state)
            values_[{field.real, state, 0}] = initial;
        else
            for (u8 event = 0; event < eventCount; ++event)
                values_[{field.real, state, event}] = initial;
    }
    return accepted;
}

void AutomatData::keepOldData()
{
    auto& states = before_.emplace();
    for (u8 index = 0; index < stateCount; ++index)
        states[index] = present(index);
}

void AutomatData::takeNewData()
{
    if (parameters_.get<u8>(axis_.pick(VRD7_TWINS(autParLock))) == 0)
        forgetOldData();
}

AutomatData::Key AutomatData::addressed(const Field& field) const
{
    const auto state = parameters_.get<u8>(axis_.pick(VRD7_TWINS(autStateIndex)));
    const auto event = parameters_.get<u8>(axis_.pick(VRD7_TWINS(autEventIndex)));
    return {field.real, state, field.scope == Scope::event ? event : u8{0}};
}

Value AutomatData::initialValue(const Field& field) const
{
    if (field.initialLimit != nullptr)
        return parameters_.read(axis_.ids().limits.positive.*field.initialLimit);
    return Value::fromNumber(field.real, field.initial);
}

Value AutomatData::valueAt(const Key& key) const
{
    if (const auto found = values_.find(key); found != values_.end())
        return found->second;
    const auto isAsked = [&key](const Field& field) { return field.real == std::get<ParId>(key); };
    return initialValue(*std::find_if(fields().begin(), fields().end(), isAsked));
}

AutomatState AutomatData::present(u8 index) const
{
    const auto value = [this, index](ParId id, u8 event = 0) { return valueAt({id, index, event}); };
    AutomatState state{.cam = value(ParId::autCamIndex).as<u16>(),
                       .masterFactor = value(ParId::autMasterFactor).as<i32>(),
                       .slaveFactor = value(ParId::autSlaveFactor).as<i32>(),
                       .compensation = value(ParId::autCompMode).as<u8>(),
                       .compensationMasterDistance = value(ParId::autCompMasterDistance).as<i32>(),
                       .compensationSlaveDistance = value(ParId::autCompSlaveDistance).as<i32>(),
                       .compensationAccel = value(ParId::autCompMaxAccel1).as<f32>(),
                       .entryDistance = value(ParId::autEntryDistance).as<i32>()};
    for (u8 event = 0; event < eventCount; ++event) {
        state.events[event] = {.type = value(ParId::autEventType, event).as<EventType>(),
                               .waitsForEnd = value(ParId::autEventAttribute, event).as<u8>() == atEndOfState,
                               .takesNewData = value(ParId::autEventAction, event).as<i32>() == 1,
                               .nextState = value(ParId::autNextState, event).as<u8>()};
    }
    return state;
}

} // namespace vrd7::host
