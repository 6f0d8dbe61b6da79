// What a block asks before it acts: is this an axis, has it been initialised, is it in a state to be commanded?
#pragma once

#include "mc_library/core/axis/axis_view.h"

namespace vrd7::mc {

// Why the reference is no record that the NC manager has bound, or none.
Error checkBinding(AxisRef axis);

// Why the reference is no axis that the library serves, or none. An axis that is latched is not checked again.
Error axisValid(AxisRef axis, AxisRef latched);

// Whether one can follow the other: always, unless the first is on CAN and the second not on the same interface.
bool axesLinkable(AxisRef first, AxisRef second);

struct CheckResult {
    Error error = Error::none;
    bool waiting = false; // an axis is still being initialised: ask again in the next call

    bool passed() const { return error == Error::none && !waiting; }
};

CheckResult initDone(AxisView axis);

// Each names what must hold. They are tried in this order.
enum class Check : u32 {
    sameAxis = 0x1,
    initialised = 0x2,
    controllerOn = 0x4,     // this and the next hold for every virtual axis
    homed = 0x8,            // or free to move without it
    switchedOff = 0x800000, // the state is Disabled, or Standstill on a virtual axis
    realAxis = 0x4000000,
    controllerOff = 0x1000000,
    notMoving = 0x2000000,
    notHoming = 0x8000000,
    sameInputA = 0x20,
    sameInputB = 0x40,
    sameInputC = 0x80,
    sendingPosition = 0x100, // on the send channel `chan_idx`
};

// Likewise for a master and its slave.
enum class PairCheck : u32 {
    sameMaster = 0x10000, // and the same master ParID
    sameSlave = 0x20000,
    masterInitialised = 0x40000,
    slaveInitialised = 0x80000,
    slaveControllerOn = 0x100000,
    slaveHomed = 0x200000,
    masterSendingPosition = 0x100, // on the send channel `chan_idx`, unless the two share a drive channel
};

constexpr Check operator|(Check a, Check b)
{
    return Check{raw(a) | raw(b)};
}

constexpr PairCheck operator|(PairCheck a, PairCheck b)
{
    return PairCheck{raw(a) | raw(b)};
}

inline constexpr Check readyToMove = Check::sameAxis | Check::initialised | Check::controllerOn | Check::homed;

// Inputs as they are now and as they were latched. The checks read the latched axes, which must be valid.
struct CheckFunctRec {
    AxisRef axis = nullptr; // of a pair, the slave
    AxisRef axis_latched = nullptr;
    u16 in_a = 0, in_a_latched = 0;
    u16 in_b = 0, in_b_latched = 0;
    u16 in_c = 0, in_c_latched = 0;
    AxisRef master = nullptr;
    AxisRef master_latched = nullptr;
    ParId master_par_id = ParId::none;
    ParId master_par_id_latched = ParId::none;
    u8 chan_idx = 0;
};

CheckResult CheckFunctSingle(const CheckFunctRec& inputs, Check flags);
CheckResult CheckFunctMulti(const CheckFunctRec& inputs, PairCheck flags);

} // namespace vrd7::mc
