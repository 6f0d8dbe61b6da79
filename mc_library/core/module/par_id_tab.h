// The drive parameters whose ParID depends on the kind of axis, so that one block serves real and virtual axes.
#pragma once

#include "shared/par_ids.h"

namespace vrd7::mc {

// A member is ParId::none when the kind of axis has no such parameter.
struct McParIdTab {
    // This flag must stay the first data member. Default member initialisers run in the order of
    // declaration, and each ParId below calls of(), which reads the flag. A ParId declared above
    // it would be worked out before the flag has its value. The choice is made once, when the
    // table is built, so changing the flag in a copy afterwards leaves the copy's ParIDs as they
    // were.
    bool for_virtual_axis = false;

    // Both arguments have the same type, so the compiler accepts them in the wrong order, and the
    // two kinds of axis would then silently get each other's parameter. The real axis comes first.
    // With the flag true, of(ParId::halt, ParId::haltVirtual) gives haltVirtual; with it false,
    // halt. It is constexpr because the constant tables at the end of the header are built through
    // it.
    constexpr ParId of(ParId onRealAxis, ParId onVirtualAxis) const
    {
        return for_virtual_axis ? onVirtualAxis : onRealAxis;
    }

    // On a virtual axis this is the same ParID as `actualPosition` and `setPosition` below, so
    // there a ParID alone does not tell which of the three members it was taken from.
    ParId inputSetPosition = of(ParId::inputSetPosition, ParId::positionVirtual);
    // This one exists for both kinds of axis, although the two software limits that follow are
    // ParId::none on a virtual axis. Having this parameter therefore says nothing about having the
    // limits, and each member needs its own check.
    ParId ignoreSwEnds = of(ParId::ignoreSwEnds, ParId::ignoreSwEndsVirtual);
    ParId swEndPos = of(ParId::swEndPos, ParId::none);
    ParId swEndNeg = of(ParId::swEndNeg, ParId::none);
    // From here to `maxDecelNeg` a virtual axis has no parameter at all. Code that serves both
    // kinds of axis must compare with ParId::none before it puts one of these into a request.
    ParId lagErrorStop = of(ParId::lagErrorStop, ParId::none);
    ParId maxSpeedPos = of(ParId::maxSpeedPos, ParId::none);
    ParId maxSpeedNeg = of(ParId::maxSpeedNeg, ParId::none);
    ParId maxAccelPos = of(ParId::maxAccelPos, ParId::none);
    ParId maxAccelNeg = of(ParId::maxAccelNeg, ParId::none);
    ParId maxDecelPos = of(ParId::maxDecelPos, ParId::none);
    ParId maxDecelNeg = of(ParId::maxDecelNeg, ParId::none);
    // Unlike the speed, acceleration and deceleration limits above it, this has a counterpart on
    // the virtual axis, so the limits cannot be skipped or sent as one group.
    ParId joltTime = of(ParId::joltTime, ParId::joltTimeVirtual);
    ParId maxAccelTorquePos = of(ParId::maxAccelTorquePos, ParId::none);
    ParId speedOverride = of(ParId::speedOverride, ParId::speedOverrideVirtual);

    // Each direction has its own speed, acceleration and deceleration parameter, on the virtual
    // axis too. A change meant for both directions has to go to both members of a pair.
    ParId moveSpeedPos = of(ParId::moveSpeedPos, ParId::moveSpeedPosVirtual);
    ParId moveSpeedNeg = of(ParId::moveSpeedNeg, ParId::moveSpeedNegVirtual);
    ParId moveAccelPos = of(ParId::moveAccelPos, ParId::moveAccelPosVirtual);
    ParId moveAccelNeg = of(ParId::moveAccelNeg, ParId::moveAccelNegVirtual);
    ParId moveDecelPos = of(ParId::moveDecelPos, ParId::moveDecelPosVirtual);
    ParId moveDecelNeg = of(ParId::moveDecelNeg, ParId::moveDecelNegVirtual);
    ParId startPositive = of(ParId::startPositive, ParId::startPositiveVirtual);
    ParId startNegative = of(ParId::startNegative, ParId::startNegativeVirtual);
    ParId startAbsolute = of(ParId::startAbsolute, ParId::startAbsoluteVirtual);
    ParId startRelative = of(ParId::startRelative, ParId::startRelativeVirtual);
    ParId startAtCurrentSpeed = of(ParId::startAtCurrentSpeed, ParId::startAtCurrentSpeedVirtual);
    ParId halt = of(ParId::halt, ParId::haltVirtual);
    ParId stopWithDecel = of(ParId::stopWithDecel, ParId::stopWithDecelVirtual);
    // The one member among the basis movements, from `moveSpeedPos` to `startCyclicSpeed`, that a
    // virtual axis lacks. `startAbsolute` and `startInPeriod` exist for both kinds, so a block
    // that wants this start needs another way on a virtual axis.
    ParId startAbsoluteUnwrapped = of(ParId::startAbsoluteUnwrapped, ParId::none);
    ParId period = of(ParId::period, ParId::periodVirtual);
    ParId periodOffset = of(ParId::periodOffset, ParId::periodOffsetVirtual);
    ParId periodDirection = of(ParId::periodDirection, ParId::periodDirectionVirtual);
    ParId startInPeriod = of(ParId::startInPeriod, ParId::startInPeriodVirtual);
    ParId targetPosition = of(ParId::targetPosition, ParId::targetPositionVirtual);
    ParId cyclicPositionSource = of(ParId::cyclicPositionSource, ParId::cyclicPositionSourceVirtual);
    ParId startCyclicPosition = of(ParId::startCyclicPosition, ParId::startCyclicPositionVirtual);
    ParId cyclicSpeedSource = of(ParId::cyclicSpeedSource, ParId::cyclicSpeedSourceVirtual);
    ParId startCyclicSpeed = of(ParId::startCyclicSpeed, ParId::startCyclicSpeedVirtual);

    // The six event-start members exist for both kinds of axis, so they need no check for
    // ParId::none.
    ParId eventStartMode = of(ParId::eventStartMode, ParId::eventStartModeVirtual);
    ParId eventStartSource = of(ParId::eventStartSource, ParId::eventStartSourceVirtual);
    ParId eventStartTargetSource = of(ParId::eventStartTargetSource, ParId::eventStartTargetSourceVirtual);
    ParId eventStartSpeedSource = of(ParId::eventStartSpeedSource, ParId::eventStartSpeedSourceVirtual);
    ParId eventStartCommand = of(ParId::eventStartCommand, ParId::eventStartCommandVirtual);
    ParId eventStartStatus = of(ParId::eventStartStatus, ParId::eventStartStatusVirtual);

    // From here to `autMessageMode` the members belong to the cam automat. A virtual axis has a
    // counterpart for each of them except `autSetPosition`, so a list built from the others can be
    // the same for both kinds of axis.
    ParId autMasterSource = of(ParId::autMasterSource, ParId::autMasterSourceVirtual);
    ParId autAdditiveMaster = of(ParId::autAdditiveMaster, ParId::autAdditiveMasterVirtual);
    ParId autAdditiveSlave = of(ParId::autAdditiveSlave, ParId::autAdditiveSlaveVirtual);
    ParId autStateMasterSource = of(ParId::autStateMasterSource, ParId::autStateMasterSourceVirtual);
    ParId autStartPosition = of(ParId::autStartPosition, ParId::autStartPositionVirtual);
    ParId autStartMode = of(ParId::autStartMode, ParId::autStartModeVirtual);
    ParId autStartInterval = of(ParId::autStartInterval, ParId::autStartIntervalVirtual);
    ParId autRelativeStartIndex = of(ParId::autRelativeStartIndex, ParId::autRelativeStartIndexVirtual);
    ParId autRelativeStartPosition = of(ParId::autRelativeStartPosition, ParId::autRelativeStartPositionVirtual);
    ParId autStartState = of(ParId::autStartState, ParId::autStartStateVirtual);
    ParId autStartDistance = of(ParId::autStartDistance, ParId::autStartDistanceVirtual);
    ParId autMaxMasterSpeed = of(ParId::autMaxMasterSpeed, ParId::autMaxMasterSpeedVirtual);
    ParId autSlaveFactorSource = of(ParId::autSlaveFactorSource, ParId::autSlaveFactorSourceVirtual);
    ParId autSlaveLatchSource = of(ParId::autSlaveLatchSource, ParId::autSlaveLatchSourceVirtual);
    // The four event sources are separate parameters with separate members, not an array, so code
    // that picks one by number has to map the number to the member itself.
    ParId autEventSource1 = of(ParId::autEventSource1, ParId::autEventSource1Virtual);
    ParId autEventSource2 = of(ParId::autEventSource2, ParId::autEventSource2Virtual);
    ParId autEventSource3 = of(ParId::autEventSource3, ParId::autEventSource3Virtual);
    ParId autEventSource4 = of(ParId::autEventSource4, ParId::autEventSource4Virtual);
    ParId autSetSignal = of(ParId::autSetSignal, ParId::autSetSignalVirtual);
    ParId autResetSignal = of(ParId::autResetSignal, ParId::autResetSignalVirtual);
    ParId autStateIndex = of(ParId::autStateIndex, ParId::autStateIndexVirtual);
    ParId autEventIndex = of(ParId::autEventIndex, ParId::autEventIndexVirtual);
    ParId autEventType = of(ParId::autEventType, ParId::autEventTypeVirtual);
    ParId autEventAttribute = of(ParId::autEventAttribute, ParId::autEventAttributeVirtual);
    ParId autEventAction = of(ParId::autEventAction, ParId::autEventActionVirtual);
    ParId autNextState = of(ParId::autNextState, ParId::autNextStateVirtual);
    ParId autCamIndex = of(ParId::autCamIndex, ParId::autCamIndexVirtual);
    ParId autMasterFactor = of(ParId::autMasterFactor, ParId::autMasterFactorVirtual);
    ParId autSlaveFactor = of(ParId::autSlaveFactor, ParId::autSlaveFactorVirtual);
    ParId autCompMasterDistance = of(ParId::autCompMasterDistance, ParId::autCompMasterDistanceVirtual);
    ParId autCompSlaveDistance = of(ParId::autCompSlaveDistance, ParId::autCompSlaveDistanceVirtual);
    ParId autCompMode = of(ParId::autCompMode, ParId::autCompModeVirtual);
    ParId autEntryDistance = of(ParId::autEntryDistance, ParId::autEntryDistanceVirtual);
    ParId autParLock = of(ParId::autParLock, ParId::autParLockVirtual);
    ParId autCommand = of(ParId::autCommand, ParId::autCommandVirtual);
    ParId autStatus = of(ParId::autStatus, ParId::autStatusVirtual);
    ParId autActualState = of(ParId::autActualState, ParId::autActualStateVirtual);
    ParId autActualCamType = of(ParId::autActualCamType, ParId::autActualCamTypeVirtual);
    ParId autActualCamIndex = of(ParId::autActualCamIndex, ParId::autActualCamIndexVirtual);
    ParId autMasterCamOffset = of(ParId::autMasterCamOffset, ParId::autMasterCamOffsetVirtual);
    ParId autCompJoltTime = of(ParId::autCompJoltTime, ParId::autCompJoltTimeVirtual);
    ParId autCompMaxAccel1 = of(ParId::autCompMaxAccel1, ParId::autCompMaxAccel1Virtual);
    ParId autCompMaxAccel2 = of(ParId::autCompMaxAccel2, ParId::autCompMaxAccel2Virtual);
    ParId autCompMinSpeed = of(ParId::autCompMinSpeed, ParId::autCompMinSpeedVirtual);
    ParId autCompMaxSpeed = of(ParId::autCompMaxSpeed, ParId::autCompMaxSpeedVirtual);
    ParId autCompMinMasterDistance = of(ParId::autCompMinMasterDistance, ParId::autCompMinMasterDistanceVirtual);
    ParId autCompMinSlaveDistance = of(ParId::autCompMinSlaveDistance, ParId::autCompMinSlaveDistanceVirtual);
    ParId autCompMaxSlaveDistance = of(ParId::autCompMaxSlaveDistance, ParId::autCompMaxSlaveDistanceVirtual);
    ParId autRepeatCountInit = of(ParId::autRepeatCountInit, ParId::autRepeatCountInitVirtual);
    ParId autRepeatCount = of(ParId::autRepeatCount, ParId::autRepeatCountVirtual);
    ParId autSlavePosition = of(ParId::autSlavePosition, ParId::autSlavePositionVirtual);
    // The exception in this group: ParId::none on a virtual axis, even though `autSlavePosition`
    // just above has a counterpart there.
    ParId autSetPosition = of(ParId::autSetPosition, ParId::none);
    ParId autReset = of(ParId::autReset, ParId::autResetVirtual);
    ParId autFunctionMode = of(ParId::autFunctionMode, ParId::autFunctionModeVirtual);
    ParId autMessageMode = of(ParId::autMessageMode, ParId::autMessageModeVirtual);

    // A real axis keeps the actual and the set position apart, while on a virtual axis both
    // members name positionVirtual. Reading the two there gives the same parameter twice, so their
    // difference carries no information about a lag.
    ParId actualPosition = of(ParId::actualPosition, ParId::positionVirtual);
    ParId setPosition = of(ParId::setPosition, ParId::positionVirtual);
    // A virtual axis has no torque to read, so a block that reads or couples to it must handle
    // ParId::none here.
    ParId actualTorque = of(ParId::actualTorque, ParId::none);
};

// Only the flag is given; the other members take their default initialisers, which see that flag.
// This works as long as the struct stays an aggregate, without constructors or private data. Being
// inline, each table is one object in the whole program, so the `par_ids` pointer of an axis
// record can refer to it without owning it.
inline constexpr McParIdTab realAxisParIds{.for_virtual_axis = false};
// With the flag true, `halt` becomes haltVirtual, `swEndPos` becomes ParId::none and `setPosition`
// becomes positionVirtual. A new member needs no change here, as its own initialiser fills both
// tables.
inline constexpr McParIdTab virtualAxisParIds{.for_virtual_axis = true};

} // namespace vrd7::mc
