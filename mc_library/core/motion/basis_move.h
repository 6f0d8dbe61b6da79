// The engine behind the nine move blocks. It sends the drive's basis-movement values and a start as one parameter list,
// takes the axis over, and watches the drive until the move has ended.
#pragma once

#include "mc_library/core/runtime/list_transaction.h"

#include <vrd7/trigger_stop.h>

namespace vrd7::mc {

// All that any of the nine instances has, under the same names.
struct MoveRec {
    AxisRef Axis;
    f32 Position, Distance, Velocity, Acceleration, Deceleration;
    MoveDirection Direction;
    StopTrigger TriggerInput;
    f32 TriggerDistance;
    u8 Mode;
    bool Execute;

    bool Done, InVelocity, Busy, CommandAborted, Error;
    vrd7::Error ErrorID;

    AxisRef axis_latched;
    MoveDirection dir_latched;
    StopTrigger trig_cfg;
    u8 mode_latched;
    f32 vel_drv, acc_drv, dec_drv; // in drive units, like the next two lines
    i32 target_drv, dist_drv, trig_dist_drv;
    i32 tgt_in_period, tgt_offset; // the drive's target is their sum
    u8 step;
    Ticket list_ticket;
    u8 move_no, prev_move_no; // the numbers of this command and of the instance's last
    bool exec_mem;
    bool restart; // Execute has risen anew, and the command is to start again as soon as it can
    bool int_done, int_in_velocity, int_aborted, int_error;
    vrd7::Error int_ErrorID;
};

// One call of the block with this id.
void BasisMove(MoveRec& move, FbId id);

enum class MoveKind : u8 { absolute, additive, velocity, halt, uncouple };

constexpr MoveKind moveKindOf(FbId id)
{
    switch (id) {
    case FbId::moveAbsolute:
    case FbId::qvMoveAbsoluteTriggStop: return MoveKind::absolute;
    case FbId::moveAdditive:
    case FbId::qvMoveAdditiveTriggStop: return MoveKind::additive;
    case FbId::moveVelocity:
    case FbId::qvMoveVelocityTriggStop: return MoveKind::velocity;
    case FbId::halt: return MoveKind::halt;
    default: return MoveKind::uncouple;
    }
}

// Checks the inputs that make the command, and latches them in drive units. Answers what is wrong with them.
Error latchMoveInputs(MoveRec& move, AxisView axis, FbId id);

// Adds what the drive needs for the move, the start last. The speed and the ramps are taken from the inputs here.
void addMoveEntries(ListBuilder& list, MoveRec& move, AxisView axis, FbId id);

} // namespace vrd7::mc
