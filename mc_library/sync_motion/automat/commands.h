// The commands that the automat blocks give a cam automat that has its data: start, restart and end it, halt the axis,
// set and reset its four signals, and lock or open its parameters for an online change. Each block adds them in an
// order of its own and sends them in one list:
//
//     AutomatCommands list{axis, fb.list_ticket};
//     if (!list)
//         return endCall;
//     list.resetSignals(mask);
//     if (!list.start(fb.deceleration))
//         return endCall;                            the pools of the channel are busy: build the list again
//     if (!list.send(id, commandList(true)))
//         return endCall;
#pragma once

#include "mc_library/core/runtime/list_transaction.h"

namespace vrd7::mc {

// The values of "Cam automat: Command".
enum class AutCommand : u16 {
    none = 0,
    start = 260,
    end = 261,
    restart = 273, // goes on in the state where a halt has left it
};

// The automat's own status, as the drive reads it out.
enum class AutStatus : u8 {
    idle = 0,
    standby = 1, // halted, and a restart goes on from there
    active = 3,
};

// What a status above this says: the automat runs.
inline constexpr u8 lastStatusAtRest = 2;

constexpr bool isActive(u8 status)
{
    return status > lastStatusAtRest;
}

// The blocks that write automat data for the automat blocks to run. After any other, the data are a coupling's.
bool isAutomatBlock(FbId owner);

// Standstill, the movements of a single axis from which the automat can take over, and its own run.
bool mayStartAutomatFrom(AxisState state);

// The options of a command list. One that starts, restarts or ends the automat is a movement.
constexpr ListOptions commandList(bool movement)
{
    return {.movement = movement, .reserved = true};
}

class AutomatCommands : public ListTransaction {
public:
    using ListTransaction::ListTransaction;

    void lock(u8 value) { add(axis_.parIds().autParLock, value); }
    void setSignals(u8 mask) { add(axis_.parIds().autSetSignal, mask); }
    void resetSignals(u8 mask) { add(axis_.parIds().autResetSignal, mask); }

    // `deceleration` in drive units, as CopyDecelLimit() has made it.
    void halt(f32 deceleration) { add(axis_.parIds().halt, deceleration); }

    // Takes the targets of the shifts back, and ends torque control first with `deceleration`, which goes through
    // CopyDecelLimit(). False: the channel's pools are busy, and nothing was added.
    bool start(f32& deceleration);
    void restart() { command(AutCommand::restart); }
    void end() { command(AutCommand::end); }

private:
    void command(AutCommand command) { add(axis_.parIds().autCommand, raw(command)); }
};

} // namespace vrd7::mc
