// The engine behind the three event moves. It arms the drive's event start: a CMP instance counts the changes of the
// watched drive value, and at each count the drive starts an absolute, additive or velocity move with the target,
// distance or speed that a VAR instance, or a drive parameter, holds. The event moves of an axis share the CMP and the
// VAR instance, which they find under any of their ids. The engine then watches the moves that the drive starts.
#pragma once

#include "mc_library/core/runtime/block.h"

#include <vrd7/event_move.h>

namespace vrd7::mc {

// All that any of the three instances has, under the same names.
struct EventMoveRec {
    AxisRef Slave;
    ParId EventParID;
    u8 CompareMode;
    f32 Position, Distance, Velocity, Acceleration, Deceleration;
    MoveDirection Direction;
    u16 Mode;
    ParId PositionParID, DistanceParID, VelocityParID;
    bool Execute;

    bool Done, InVelocity, Busy, CommandAborted, Error, EventArmed;
    vrd7::Error ErrorID;

    AxisRef axis_latched;
    u32 event_par_id;
    i32 target_drv, dist_drv;
    f32 vel_drv, acc_drv, dec_drv; // drive units
    u16 mode_latched;
    ParId value_par_id; // the drive parameter that gives the target, the distance or the speed; none: the VAR
    vrd7::Error int_ErrorID;
    MoveDirection dir_latched; // of a velocity move: positive or negative, as chosen at the start
    i32 tgt_offset, tgt_in_period;
    u16 cmp_slot, var_slot;
    u16 status_offset, speed_offset;
    u8 status_group, speed_group;
    u8 renewal_mark; // the cyclic data that show the drive armed are newer than this
    u8 step;
    Ticket data_ticket, list_ticket;
    u8 move_no, prev_move_no;
    bool exec_mem, int_done, int_in_velocity, int_armed, int_busy, int_aborted, int_error;
    bool list_accepted; // the arming list is done, and the status may still show the drive before it
    bool movement_seen; // a move that an event has started is yet to be reported
    bool settling;      // until the cyclic data are newer than the arming list
};

enum class EventMoveKind : u8 { absolute, additive, velocity };

constexpr EventMoveKind eventMoveKindOf(FbId id)
{
    switch (id) {
    case FbId::qvEventMoveAbsolute: return EventMoveKind::absolute;
    case FbId::qvEventMoveAdditive: return EventMoveKind::additive;
    default: return EventMoveKind::velocity;
    }
}

// One call of the block with this id.
void EventMove(EventMoveRec& move, FbId id);

#define VRD7_EVENT_MOVE_INPUTS(X, ...)                                                                                 \
    X(__VA_ARGS__, Slave, true)                                                                                        \
    X(__VA_ARGS__, EventParID, true)                                                                                   \
    X(__VA_ARGS__, CompareMode, true)                                                                                  \
    X(__VA_ARGS__, Position, kind == EventMoveKind::absolute)                                                          \
    X(__VA_ARGS__, Distance, kind == EventMoveKind::additive)                                                          \
    X(__VA_ARGS__, Velocity, true)                                                                                     \
    X(__VA_ARGS__, Acceleration, true)                                                                                 \
    X(__VA_ARGS__, Deceleration, true)                                                                                 \
    X(__VA_ARGS__, Direction, hasDirection)                                                                            \
    X(__VA_ARGS__, Mode, true)                                                                                         \
    X(__VA_ARGS__, PositionParID, kind == EventMoveKind::absolute)                                                     \
    X(__VA_ARGS__, DistanceParID, kind == EventMoveKind::additive)                                                     \
    X(__VA_ARGS__, VelocityParID, kind == EventMoveKind::velocity)                                                     \
    X(__VA_ARGS__, Execute, true)
#define VRD7_EVENT_MOVE_STATE(X, ...)                                                                                  \
    X(__VA_ARGS__, Done, toTarget)                                                                                     \
    X(__VA_ARGS__, InVelocity, !toTarget)                                                                              \
    X(__VA_ARGS__, Busy, true)                                                                                         \
    X(__VA_ARGS__, CommandAborted, true)                                                                               \
    X(__VA_ARGS__, Error, true)                                                                                        \
    X(__VA_ARGS__, EventArmed, true)                                                                                   \
    X(__VA_ARGS__, ErrorID, true)                                                                                      \
    X(__VA_ARGS__, axis_latched, true)                                                                                 \
    X(__VA_ARGS__, event_par_id, true)                                                                                 \
    X(__VA_ARGS__, target_drv, kind == EventMoveKind::absolute)                                                        \
    X(__VA_ARGS__, dist_drv, kind == EventMoveKind::additive)                                                          \
    X(__VA_ARGS__, vel_drv, true)                                                                                      \
    X(__VA_ARGS__, acc_drv, true)                                                                                      \
    X(__VA_ARGS__, dec_drv, true)                                                                                      \
    X(__VA_ARGS__, mode_latched, true)                                                                                 \
    X(__VA_ARGS__, value_par_id, true)                                                                                 \
    X(__VA_ARGS__, int_ErrorID, true)                                                                                  \
    X(__VA_ARGS__, dir_latched, hasDirection)                                                                          \
    X(__VA_ARGS__, tgt_offset, toTarget)                                                                               \
    X(__VA_ARGS__, tgt_in_period, kind == EventMoveKind::additive)                                                     \
    X(__VA_ARGS__, cmp_slot, true)                                                                                     \
    X(__VA_ARGS__, var_slot, true)                                                                                     \
    X(__VA_ARGS__, status_offset, true)                                                                                \
    X(__VA_ARGS__, status_group, true)                                                                                 \
    X(__VA_ARGS__, speed_offset, !toTarget)                                                                            \
    X(__VA_ARGS__, speed_group, !toTarget)                                                                             \
    X(__VA_ARGS__, renewal_mark, true)                                                                                 \
    X(__VA_ARGS__, step, true)                                                                                         \
    X(__VA_ARGS__, data_ticket, true)                                                                                  \
    X(__VA_ARGS__, list_ticket, true)                                                                                  \
    X(__VA_ARGS__, move_no, true)                                                                                      \
    X(__VA_ARGS__, prev_move_no, toTarget)                                                                             \
    X(__VA_ARGS__, exec_mem, true)                                                                                     \
    X(__VA_ARGS__, int_done, toTarget)                                                                                 \
    X(__VA_ARGS__, int_in_velocity, !toTarget)                                                                         \
    X(__VA_ARGS__, int_armed, true)                                                                                    \
    X(__VA_ARGS__, int_busy, true)                                                                                     \
    X(__VA_ARGS__, int_aborted, true)                                                                                  \
    X(__VA_ARGS__, int_error, true)                                                                                    \
    X(__VA_ARGS__, list_accepted, true)                                                                                \
    X(__VA_ARGS__, movement_seen, true)                                                                                \
    X(__VA_ARGS__, settling, true)

// What the instance of the block with this id has of an EventMoveRec.
template <FbId id>
struct EventMoveMembers {
    static constexpr EventMoveKind kind = eventMoveKindOf(id);
    static constexpr bool toTarget = kind != EventMoveKind::velocity;
    static constexpr bool hasDirection = kind != EventMoveKind::additive;

    VRD7_MEMBER_COPIES(EventMoveRec, VRD7_EVENT_MOVE_INPUTS, VRD7_EVENT_MOVE_STATE)
};

} // namespace vrd7::mc
