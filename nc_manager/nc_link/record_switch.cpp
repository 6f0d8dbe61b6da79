/*
 * Changes which of two records an axis works on. request_switch marks the axis and counts the
 * request in its module; NcLink_switch, in the NC task, carries it out as soon as no command or
 * transfer uses the record. On the way to the copy the whole record is carried over, on the way
 * back only status and messages. Both functions hold `cs_glvar`, as they share the counter and the
 * request.
 */
#include "nc_manager/nc_link/record_switch.h"

#include "nc_manager/objects/critical_section.h"

#include <utility>

namespace vrd7::man {
namespace {

// Only the flags go back. The parameters beside them in each group may differ between the two
// records, and the program keeps its own.
void copy_init_flags(VRD7AXIS_typ& user, const VRD7AXIS_typ& copy)
{
    user.global.init = copy.global.init;
    user.dig_in.init = copy.dig_in.init;
    user.encoder.init = copy.encoder.init;
    user.limits.init = copy.limits.init;
    user.controller.init = copy.controller.init;
    user.stop.init = copy.stop.init;
    user.homing.init = copy.homing.init;
    user.basis_move.init = copy.basis_move.init;
    user.trigger_stop.init = copy.trigger_stop.init;
}

void copy_drive_status(VRD7AXIS_typ& user, const VRD7AXIS_typ& copy)
{
    user.header.drive_version = copy.header.drive_version;
    user.hardware = copy.hardware;
    user.simulation.on = copy.simulation.on;
    user.network = copy.network;
    // Groups that also hold parameters are copied member by member, because assigning the whole
    // group would overwrite what the program has set.
    user.dig_in.ref_switch = copy.dig_in.ref_switch;
    user.dig_in.pos_hw_limit = copy.dig_in.pos_hw_limit;
    user.dig_in.neg_hw_limit = copy.dig_in.neg_hw_limit;
    user.dig_in.trigger1 = copy.dig_in.trigger1;
    user.dig_in.trigger2 = copy.dig_in.trigger2;
    user.dig_in.enable = copy.dig_in.enable;
    user.controller.ready = copy.controller.ready;
    user.controller.on = copy.controller.on;
    user.move = copy.move;
    user.homing.homed = copy.homing.homed;
    user.homing.ref_pulse_distance = copy.homing.ref_pulse_distance;
    user.basis_move.in_pos = copy.basis_move.in_pos;
    user.monitor = copy.monitor;
}

template <typename Run>
void copy_outcome(Run& user, const Run& copy)
{
    user.done = copy.done;
    user.error = copy.error;
    // The quality is copied only for those runs whose type has that member; the choice is made at
    // compile time.
    if constexpr (requires { user.quality; })
        user.quality = copy.quality;
}

void copy_setup_status(AxisSetup& user, const AxisSetup& copy)
{
    user.active = copy.active;
    user.kind = copy.kind;
    user.ident = copy.ident;
    copy_outcome(user, copy);
    copy_outcome(user.induction, copy.induction);
    copy_outcome(user.synchron, copy.synchron);
    copy_outcome(user.phasing, copy.phasing);
    user.phasing.commutation_offset = copy.phasing.commutation_offset;
    user.phasing.pole_pairs = copy.phasing.pole_pairs;
    copy_outcome(user.controller, copy.controller);
    copy_outcome(user.ripple, copy.ripple);
}

// The program learns how the axis stands, and keeps its own parameters, the two options of the NC test among them.
void copy_ax_status(VRD7AXIS_typ& user, const VRD7AXIS_typ& copy)
{
    copy_init_flags(user, copy);
    copy_drive_status(user, copy);
    copy_setup_status(user.setup, copy.setup);
    user.message = copy.message;
    user.command_error = copy.command_error;

    // The block goes back with the give-back command still pending and `record` still naming the
    // slot. From these the next step of the command sees that the switch is done, and releases the
    // slot.
    NcTestBlock test = copy.nc_test;
    test.direct_mode = user.nc_test.direct_mode;
    test.keep_movement = user.nc_test.keep_movement;
    user.nc_test = test;
}

// A transfer runs in the channel object, but reports into the record of its axis as well.
bool works_on_record(const nc_obj& axis)
{
    return axis.cmd.taken || axis.hprio.taken || axis.cfg().xfer.kind != TransferKind::free;
}

// The tool may also command a drive that is not initialised, provided that the NC task steps the channel's commands.
bool is_operational(const nc_obj& axis)
{
    const network_state& net = axis.mod().net;
    return axis.chan().enabled && (net.init || (axis.link.on_copy && axis.channel < net.channel_count));
}

void switch_records(nc_obj& axis)
{
    nc_link_object& link = axis.link;
    // The two records trade places: the one in use becomes `other_record`, and the former
    // `other_record` is filled and then put into use. It must not be null here.
    VRD7AXIS_typ& next = *std::exchange(link.other_record, &axis.axis());
    link.on_copy = link.requested == record_switch::to_copy;
    if (link.on_copy)
        next = axis.axis();
    else
        copy_ax_status(next, axis.axis());
    axis.p_user = &next;
    axis.p_msg = &next.message;
    // Worked out after `on_copy` has its new value. With an uninitialised network an enabled axis
    // on channel 0 can be used while on the copy, and no longer once it is back on the program's
    // variable.
    axis.used = is_operational(axis);
}

} // namespace

void request_switch(nc_obj& axis, record_switch wanted)
{
    if (wanted == record_switch::none)
        return;
    const critical_section guard{axis.list().cs_glvar};
    axis.link.requested = wanted;
    // Counted once per request, which is why the caller must not ask again for an axis that is
    // still waiting.
    publish(axis.mod().pending_switches, axis.mod().pending_switches + 1);
}

void NcLink_switch(nc_mod& mod)
{
    const critical_section guard{mod.list->cs_glvar};
    if (mod.net.monitor.locked)
        return;
    for (nc_obj& axis : mod.axes()) {
        // An axis with work in progress keeps its request and its place in the counter, and is
        // tried again on a later call. One that is not in use has nothing to wait for.
        if (!awaits_switch(axis) || (axis.used && works_on_record(axis)))
            continue;
        switch_records(axis);
        // This hands both records back to the task that executes the tool's commands, so it has to
        // follow the complete switch.
        publish(axis.link.requested, record_switch::none);
        --mod.pending_switches;
    }
}

} // namespace vrd7::man
