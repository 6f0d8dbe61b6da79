// The ParIDs and status bits of the real and of the virtual axis of a channel, so that one piece of code serves both.
#pragma once

#include "host/drive/status_word.h"
#include "shared/par_ids.h"

namespace vrd7::host {

// The parameters that hold the dynamics of one direction.
struct DynamicsIds {
    ParId speed;
    ParId accel;
    ParId decel;
};

struct DirectedIds {
    DynamicsIds positive;
    DynamicsIds negative;

    constexpr const DynamicsIds& toward(f64 direction) const { return direction < 0 ? negative : positive; }
};

struct AxisIds {
    DirectedIds dynamics;
    DirectedIds limits;
    StatusBit inPosition;
    StatusBit moving;
    StatusBit stoppingAfterFault;
    StatusBit errorQueued;
    StatusBit warningQueued;
};

inline constexpr AxisIds realAxisIds{
    .dynamics = {{ParId::moveSpeedPos, ParId::moveAccelPos, ParId::moveDecelPos},
                 {ParId::moveSpeedNeg, ParId::moveAccelNeg, ParId::moveDecelNeg}},
    .limits = {{ParId::maxSpeedPos, ParId::maxAccelPos, ParId::maxDecelPos},
               {ParId::maxSpeedNeg, ParId::maxAccelNeg, ParId::maxDecelNeg}},
    .inPosition = StatusBit::inPosition,
    .moving = StatusBit::moving,
    .stoppingAfterFault = StatusBit::stoppingAfterFault,
    .errorQueued = StatusBit::errorQueued,
    .warningQueued = StatusBit::warningQueued,
};

// The virtual axis has no limits but its dynamics.
inline constexpr DirectedIds virtualDynamicsIds{
    {ParId::moveSpeedPosVirtual, ParId::moveAccelPosVirtual, ParId::moveDecelPosVirtual},
    {ParId::moveSpeedNegVirtual, ParId::moveAccelNegVirtual, ParId::moveDecelNegVirtual}};

inline constexpr AxisIds virtualAxisIds{
    .dynamics = virtualDynamicsIds,
    .limits = virtualDynamicsIds,
    .inPosition = StatusBit::inPositionVirtual,
    .moving = StatusBit::movingVirtual,
    .stoppingAfterFault = StatusBit::stoppingAfterFaultVirtual,
    .errorQueued = StatusBit::errorQueuedVirtual,
    .warningQueued = StatusBit::warningQueuedVirtual,
};

} // namespace vrd7::host
