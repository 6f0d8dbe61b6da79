/*
 * Keeps the state byte of an axis record up to date. Where the axis has a state word, its upper
 * byte is shown and each change is traced; otherwise the state is worked out from the record's
 * controller, error and move data. For a channel, this is done for the real axis and for a virtual
 * axis that has a client.
 */
#include "nc_manager/tasks/plcopen_state.h"

#include "nc_manager/errors/net_trace.h"
#include "nc_manager/objects/records.h"
#include "shared/actions.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

bool in_nc_test(const VRD7AXIS_typ& axis)
{
    return axis.nc_test.exclusive_state == NcTestBlock::exclusive;
}

plcopen_state state_of_basis_move(u16 detail)
{
    // The detail is compared as a whole, flags included, so a combination that is not listed shows
    // as other_motion.
    switch (detail) {
    case ncHALT_MOVE:
    case ncMOVE_RELATIVE:
    case ncMOVE_RELATIVE | ncAFTER_TRIGGER:
    case ncMOVE_RELATIVE | ncAFTER_TRIGGER | ncBEYOND_TARGET:
    case ncMOVE_ABSOLUTE:
    case ncMOVE_ABSOLUTE | ncAFTER_TRIGGER:
    case ncMOVE_ABSOLUTE | ncAFTER_TRIGGER | ncBEYOND_TARGET: return plcopen_state::discrete_motion;
    case ncMOVE_NEGATIVE:
    case ncMOVE_NEGATIVE | ncAFTER_TRIGGER:
    case ncMOVE_POSITIVE:
    case ncMOVE_POSITIVE | ncAFTER_TRIGGER: return plcopen_state::continuous_motion;
    default: return plcopen_state::other_motion;
    }
}

plcopen_state state_from_record(const VRD7AXIS_typ& axis)
{
    // The order of the tests sets the priority: an axis whose controller is off shows disabled
    // even with an error pending, and an error hides the movement.
    if (!in_nc_test(axis) || axis.controller.on == 0)
        return plcopen_state::disabled;
    if (axis.monitor.error != 0)
        return plcopen_state::error_stop;
    switch (axis.move.move_mode) {
    case MoveMode::none: return plcopen_state::standstill;
    case MoveMode::homing: return plcopen_state::homing;
    case MoveMode::stop: return axis.move.detail == ncSTOP ? plcopen_state::stopping : plcopen_state::stopping_by_drive;
    case MoveMode::basis: return state_of_basis_move(axis.move.detail);
    default: return plcopen_state::other_motion;
    }
}

void show_if_watched(nc_obj& axis, motion_library library)
{
    // Without a library the byte is kept up only for an axis in the NC test; with a library other
    // than mc it is left alone.
    if (library == motion_library::mc || (library == motion_library::none && in_nc_test(axis.axis())))
        set_PLCopen_AxState(axis);
}

} // namespace

void set_PLCopen_AxState(nc_obj& axis)
{
    u8& shown = axis.axis().link.plcopen_state;
    const u16* const state_word = observe(axis.cfg().state_word);
    if (state_word == nullptr) {
        shown = raw(state_from_record(axis.axis()));
        return;
    }
    // A state word of 0x0703 gives 7. The comparison keeps the trace to one entry per change
    // instead of one per call.
    if (const auto state = static_cast<u8>(*state_word >> 8); state != shown) [[unlikely]] {
        shown = state;
        trace_value(axis, TraceEvent::plcopenState, state);
    }
}

void show_plcopen_states(nc_mod& mod, unsigned channel)
{
    show_if_watched(mod.real_axis(channel), mod.mc_lib_mode);
    if (nc_obj& virtual_axis = mod.virtual_axis(channel); virtual_axis.has_client())
        show_if_watched(virtual_axis, mod.mc_lib_mode);
}

} // namespace vrd7::man
