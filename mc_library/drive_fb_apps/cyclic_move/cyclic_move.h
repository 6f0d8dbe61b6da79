// The engine behind the four cyclic set-value moves. It sets up a receive data point of the axis' drive in the
// controller's frame (or takes the one that an earlier cyclic move of the axis left), starts the drive's movement that
// follows it, writes the set value of each cycle into it, and halts the axis when Enable falls.
#pragma once

#include "mc_library/core/runtime/block.h"

#include <vrd7/cyclic_move.h>

namespace vrd7::mc {

// All that any of the four instances has, under the same names.
struct CyclicMoveRec {
    // The fields down to Enable are the inputs. They stand in VRD7_CYCLIC_MOVE_INPUTS only, and
    // just the state list is copied back, so a value that must last until the next call belongs in
    // a state field and not in one of these.
    AxisRef Axis;
    // Only the two position blocks have this and CyclicPosition. An f32 has 24 significant bits,
    // so above 16777216 it can no longer hold every whole number; the i32 beside it can.
    i32 CyclicPositionBase;
    f32 CyclicPosition;
    // Only the velocity blocks have this and Direction. In a position block nothing fills them
    // from the instance, so code shared by the four must check followsPositions before it relies
    // on them.
    f32 CyclicVelocity;
    u8 Direction;
    u8 InterpolationMode;
    // Velocity is given by the position blocks alone, while Acceleration and Deceleration come
    // from all four.
    f32 Velocity, Acceleration, Deceleration;
    ParId SetValueParID, AdditiveParID;
    // StartMode and StopMode exist in both extended blocks, OverrideMode only in the extended
    // position block.
    u8 StartMode, OverrideMode, StopMode;
    bool Enable;

    // From here on every field is in VRD7_CYCLIC_MOVE_STATE, outputs and internal values alike,
    // and so keeps its value from call to call in all four blocks.
    bool Active, Busy, CommandAborted, Error;
    // The namespace has to be written out: inside this struct plain Error names the bool above,
    // not the type.
    vrd7::Error ErrorID;
    // An output, and a separate field from receive_par_id below, which differs only in spelling.
    // Both are carried between calls.
    ParId ReceiveParID;

    // Unlike Axis, which the instance gives anew, this one lasts across calls.
    AxisRef axis_latched;
    f32 vel_drv, acc_drv, dec_drv;
    i32 whole;
    f32 fraction;
    ParId set_par_id, additive_par_id, receive_par_id;
    u16 arith_slot;
    vrd7::Error int_ErrorID;
    vrd7::Error deferred_error;
    Ticket list_ticket, receive_ticket;
    u8 move_no;
    // Both are carried between calls, so a sequence can be spread over several calls and go on
    // where the last one stopped.
    u8 step, next_step;
    u8 dir_latched, interpolation;
    u8 entry_idx;
    u8 retries;
    // Every block stores these three, also those that lack the inputs StartMode, OverrideMode and
    // StopMode. For such a block their values can't come from an input.
    bool start_mode, override_mode, stop_mode;
    bool int_active, int_aborted;
    bool overrides_held;
};

// One call of the block with this id.
void CyclicMove(CyclicMoveRec& move, FbId id);

// Tells position from velocity blocks. An id that is not listed gives false and so counts as a
// velocity block; there is no check that it is one of the four. It is constexpr because
// CyclicMoveMembers needs the answer at compile time.
constexpr bool followsPositions(FbId id)
{
    return isAnyOf(id, FbId::qvMoveCyclicPosition, FbId::qvMoveCyclicPositionExt);
}

// Independent of followsPositions; the two answers together tell the four blocks apart. The
// extended position block gives true for both, the plain velocity block false for both.
constexpr bool isExtended(FbId id)
{
    return isAnyOf(id, FbId::qvMoveCyclicPositionExt, FbId::qvMoveCyclicVelocityExt);
}

// The members of a CyclicMoveRec that the instance gives, and which blocks have them. The state is copied back after
// the call.
#define VRD7_CYCLIC_MOVE_INPUTS(X, ...)                                                                                \
    X(__VA_ARGS__, Axis, true)                                                                                         \
    X(__VA_ARGS__, CyclicPositionBase, positions)                                                                      \
    X(__VA_ARGS__, CyclicPosition, positions)                                                                          \
    X(__VA_ARGS__, CyclicVelocity, !positions)                                                                         \
    X(__VA_ARGS__, Direction, !positions)                                                                              \
    X(__VA_ARGS__, InterpolationMode, extended)                                                                        \
    X(__VA_ARGS__, Velocity, positions)                                                                                \
    X(__VA_ARGS__, Acceleration, true)                                                                                 \
    X(__VA_ARGS__, Deceleration, true)                                                                                 \
    X(__VA_ARGS__, SetValueParID, true)                                                                                \
    X(__VA_ARGS__, AdditiveParID, extended)                                                                            \
    X(__VA_ARGS__, StartMode, extended)                                                                                \
    X(__VA_ARGS__, OverrideMode, extended&& positions)                                                                 \
    X(__VA_ARGS__, StopMode, extended)                                                                                 \
    X(__VA_ARGS__, Enable, true)
// Every condition here is true, since the engine's state is the same for all four blocks. A new
// field of CyclicMoveRec that must survive a call needs a line here as well, or it is not copied
// back. Each line but the last must end in a backslash.
#define VRD7_CYCLIC_MOVE_STATE(X, ...)                                                                                 \
    X(__VA_ARGS__, Active, true)                                                                                       \
    X(__VA_ARGS__, Busy, true)                                                                                         \
    X(__VA_ARGS__, CommandAborted, true)                                                                               \
    X(__VA_ARGS__, Error, true)                                                                                        \
    X(__VA_ARGS__, ErrorID, true)                                                                                      \
    X(__VA_ARGS__, ReceiveParID, true)                                                                                 \
    X(__VA_ARGS__, axis_latched, true)                                                                                 \
    X(__VA_ARGS__, vel_drv, true)                                                                                      \
    X(__VA_ARGS__, acc_drv, true)                                                                                      \
    X(__VA_ARGS__, dec_drv, true)                                                                                      \
    X(__VA_ARGS__, whole, true)                                                                                        \
    X(__VA_ARGS__, fraction, true)                                                                                     \
    X(__VA_ARGS__, set_par_id, true)                                                                                   \
    X(__VA_ARGS__, additive_par_id, true)                                                                              \
    X(__VA_ARGS__, receive_par_id, true)                                                                               \
    X(__VA_ARGS__, arith_slot, true)                                                                                   \
    X(__VA_ARGS__, int_ErrorID, true)                                                                                  \
    X(__VA_ARGS__, deferred_error, true)                                                                               \
    X(__VA_ARGS__, list_ticket, true)                                                                                  \
    X(__VA_ARGS__, receive_ticket, true)                                                                               \
    X(__VA_ARGS__, move_no, true)                                                                                      \
    X(__VA_ARGS__, step, true)                                                                                         \
    X(__VA_ARGS__, next_step, true)                                                                                    \
    X(__VA_ARGS__, dir_latched, true)                                                                                  \
    X(__VA_ARGS__, interpolation, true)                                                                                \
    X(__VA_ARGS__, entry_idx, true)                                                                                    \
    X(__VA_ARGS__, retries, true)                                                                                      \
    X(__VA_ARGS__, start_mode, true)                                                                                   \
    X(__VA_ARGS__, override_mode, true)                                                                                \
    X(__VA_ARGS__, stop_mode, true)                                                                                    \
    X(__VA_ARGS__, int_active, true)                                                                                   \
    X(__VA_ARGS__, int_aborted, true)                                                                                  \
    X(__VA_ARGS__, overrides_held, true)

// What the instance of the block with this id has of a CyclicMoveRec.
template <FbId id>
struct CyclicMoveMembers {
    // The conditions in VRD7_CYCLIC_MOVE_INPUTS use this name and extended as plain text, which
    // gets its meaning only where the list is expanded. Renaming either constant means changing
    // the list too.
    static constexpr bool positions = followsPositions(id);
    static constexpr bool extended = isExtended(id);

    // Takes both lists, so that the conditions are settled for this id. With positions and
    // extended both true, 13 of the 15 inputs apply, all but CyclicVelocity and Direction. The
    // plain position block has 8, the extended velocity block 11 and the plain velocity block 7.
    // The state fields apply in each case.
    VRD7_MEMBER_COPIES(CyclicMoveRec, VRD7_CYCLIC_MOVE_INPUTS, VRD7_CYCLIC_MOVE_STATE)
};

} // namespace vrd7::mc
