// The PLCopen state of an axis, and the states of its initialisation.
#pragma once

#include "shared/errors.h"

namespace vrd7::mc {

// The high byte is the PLCopen state, which the NC manager reads too; the low byte refines it.
enum class AxisState : u16 {
    notInitialised = 0,
    disabled = 0x100,
    standstill = 0x200,
    homing = 0x300,
    setupRun = 0x301,
    brakeTest = 0x302, // the drive tests the holding brake
    errorStop = 0x400,
    stopping = 0x500,
    discreteMotion = 0x600,
    halting = 0x601,
    discreteEventMove = 0x602,
    continuousMotion = 0x700,
    continuousEventMove = 0x701,
    velocityControl = 0x702,
    torqueControl = 0x703,
    synchronizedMotion = 0x800,
    geared = 0x801,
    cammed = 0x802,
    camAutomat = 0x803,
    camPositioning = 0x804, // the slave moves to where its cam coupling starts
    cyclicSetValues = 0x805,
    otherMotion = 0x900, // the drive moves, and no block has told it to
};

// The state without its refinement.
constexpr AxisState plcopenState(AxisState state)
{
    return static_cast<AxisState>(raw(state) & 0xFF00);
}

template <typename T, typename... Candidates>
constexpr bool isAnyOf(T value, Candidates... candidates)
{
    return ((value == candidates) || ...);
}

// An initialisation that has failed keeps its error number as its state.
enum class InitState : u16 {
    fresh = 0,
    awaitDrive = 1,
    acknowledgeRestart = 2,
    awaitAcknowledgement = 3,
    startGlobalInit = 4,
    awaitGlobalInit = 5,
    writeMessageMode = 6,
    awaitMessageMode = 7,
    writePeriod = 8,
    awaitPeriod = 9,
    writeIgnoreSwEnds = 15,
    awaitIgnoreSwEnds = 16,
    unreferenced = 18, // initialised; not homed, or homing
    referenced = 19,
    restartRefused = 255,
    structureInvalid = raw(Error::axisStructureInvalid),
    failed = raw(Error::libraryInitFailed),
    swLimitsFailed = raw(Error::swLimitsInitFailed),
};

constexpr Error errorOf(InitState state)
{
    return raw(state) >= raw(Error::invalidAxis) ? Error{raw(state)} : Error::none;
}

} // namespace vrd7::mc
