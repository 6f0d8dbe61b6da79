// The deferred stop: a block that finds an error while its slave is coupled halts the slave, waits until it stands, and
// only then reports the error.
#pragma once

#include "mc_library/core/resources/drive_fb.h"
#include "mc_library/core/runtime/block.h"

namespace vrd7::mc {

// The caller keeps it as its own step, one of StopSteps.
enum class StopStep : u8 { sendHalt = 200, awaitHalt, awaitStandstill };

using StopSteps = SubSteps<StopStep, StopStep::sendHalt, StopStep::awaitStandstill>;

inline constexpr u8 firstStopStep = raw(StopStep::sendHalt);

struct StopCouplingRec {
    AxisView slave;
    StopStep step;
    Ticket& list_ticket;
    u8 move_no;
    std::span<const FbEntry> own = {}; // what the halt list carries besides, such as a reset of the block's instances
};

enum class StopResult : u16 {
    stopped = 0, // or a fault, a stop or another movement has ended the coupling
    busy = 0xFFFE,
    failed = 0xFFFF, // the drive refused the halt, and the slave may still be coupled
};

struct StopAnswer {
    StopResult result;
    StopStep next;        // while busy
    bool refused = false; // stopped: the drive refused the halt, as a stop or another block has taken the slave
};

StopAnswer StopCoupling(const StopCouplingRec& record, FbId id);

// A halt with the axis' deceleration limit, for a block whose list has more to undo.
void addHalt(ListBuilder& list, AxisView slave);

// The owner's slave has come to rest. Under lockMcObj.
void endCoupling(AxisView slave);

} // namespace vrd7::mc
