/*
 * Steps an axis through the take-over and give-back of the NC test, a little further on each call
 * and without waiting. What has been reached is kept between calls in the axis's link data, the
 * test block and the slot list of the work record. In copy mode a step ends by asking for a record
 * switch, and a call after that switch completes the command. In direct mode there is no switch,
 * and only the delay separates beginning from completion.
 */
#include "nc_manager/nc_link/exclusive_mode.h"

#include "nc_manager/actions/entries.h"
#include "nc_manager/nc_link/table.h"
#include "nc_manager/objects/allocation.h"
#include "nc_manager/objects/critical_section.h"
#include "nc_manager/startup/logbook.h"
#include "shared/actions.h"
#include "shared/text.h"

namespace vrd7::man {
namespace {

constexpr u32 direct_mode_ticks = 400;

void write_log_nc_test_exclusive_state(const nc_obj& axis, const char* state)
{
    char field[96];
    TextBuilder name{field};
    name.append(textOf(axis.user_header().name));
    // An axis without a name of its own is logged by its place: node 3, channel 0 of a real axis
    // adds ".ST3_Axis1" to the interface name.
    if (name.size() == 0)
        name.append(interface_name(axis.mod()))
            .format(".ST%u_%s%u", axis.mod().node_nr, axis.is_real_axis() ? "Axis" : "VAxis", axis.channel + 1u);
    log_information(0, "%s: NC Test Exclusive Mode %s", name.c_str(), state);
}

// The state alone does not tell: the tool may replace a command that is still switching.
bool has_begun(const nc_obj& axis, i16 command)
{
    return axis.axis().nc_test.exclusive_state == NcTestBlock::switching && axis.link.begun_command == command;
}

void begin(nc_obj& axis, i16 command)
{
    axis.link.begun_command = command;
    axis.link.begun_at = axis.list().ticks();
    publish(axis.axis().nc_test.exclusive_state, NcTestBlock::switching);
}

void complete(nc_obj& axis, u16 state)
{
    NcTestBlock& test = axis.axis().nc_test;
    // The state is written first, since the cleared command is the sign that the state is final.
    test.exclusive_state = state;
    publish(test.exclusive_command, 0);
}

void complete_after_delay(nc_obj& axis, u16 state)
{
    // After exactly 400 ticks the command still waits; from 401 on it completes.
    if (axis.list().ticks() - axis.link.begun_at > direct_mode_ticks)
        complete(axis, state);
}

exclusive_step refuse(nc_obj& axis, Status reason)
{
    NcTestBlock& test = axis.axis().nc_test;
    test.exclusive_state = raw(reason);
    publish(test.exclusive_command, NcTestBlock::refused);
    return {.action_may_follow = false};
}

bool take_copy_slot(nc_link_work& work, nc_obj& axis)
{
    for (unsigned slot = 0; slot < copy_slot_count; ++slot) {
        if (work.slot_in_use[slot] != 0)
            continue;
        work.slot_in_use[slot] = 1;
        axis.link.other_record = &work.slots[slot];
        // Changing one bit rewrites the whole flag byte, so the lock keeps a simultaneous change
        // to another flag from being lost. The slot list needs no lock, as one command runs at a
        // time.
        const critical_section guard{axis.list().cs_glvar};
        axis.obj_flags |= nc_obj::takenByNcTest;
        return true;
    }
    return false;
}

void release_copy_slot(nc_link_work& work, nc_obj& axis)
{
    // The slot number comes from the pointer: &slots[3] gives 3. This holds only while
    // `other_record` names the copy, that is, before the switch to it or after the switch back,
    // never while the axis works on the copy.
    work.slot_in_use[axis.link.other_record - work.slots] = 0;
    axis.link.other_record = nullptr;
    const critical_section guard{axis.list().cs_glvar};
    axis.obj_flags &= static_cast<u8>(~nc_obj::takenByNcTest);
}

void take_over_directly(nc_obj& axis)
{
    if (!has_begun(axis, NcTestBlock::takeOver)) {
        axis.axis().nc_test.record = axis.p_user;
        begin(axis, NcTestBlock::takeOver);
    }
    complete_after_delay(axis, NcTestBlock::exclusive);
}

// The command stays pending across the switch, and the pass after it completes it in the copy.
exclusive_step take_over_on_copy(nc_link_work& work, nc_obj& axis)
{
    if (axis.link.on_copy) {
        complete(axis, NcTestBlock::exclusive);
        write_log_nc_test_exclusive_state(axis, "ON");
        return {};
    }
    // An axis that already holds a slot keeps it when the command is stepped again, so it cannot
    // use up a second one.
    if (!is_taken_over(axis) && !take_copy_slot(work, axis))
        return refuse(axis, Status::noFreeCopySlot);

    // The tool may follow the address as soon as it sees it, and must not find what the slot's last user left there.
    VRD7AXIS_typ& copy = *axis.link.other_record;
    // The pending command is copied along with the rest, which is how a later pass finds it in the
    // copy and completes it there.
    copy = axis.axis();
    copy.nc_test.record = &copy;
    copy.nc_test.exclusive_state = NcTestBlock::switching;
    axis.axis().nc_test.record = &copy;
    begin(axis, NcTestBlock::takeOver);
    return {.wanted = record_switch::to_copy};
}

exclusive_step take_over(nc_link_work& work, nc_obj& axis)
{
    if (axis.p_depl == nullptr)
        set_nc_object_in_use_without_nc_mapping(axis);
    if (axis.axis().nc_test.direct_mode == 0)
        return take_over_on_copy(work, axis);
    take_over_directly(axis);
    return {};
}

bool has_to_stop(const VRD7AXIS_typ& record)
{
    return record.nc_test.keep_movement == 0 && record.move.move_mode != MoveMode::none;
}

Status nc_test_off_move_abort(nc_obj& axis)
{
    return has_to_stop(axis.axis()) ? MotionComp_ncaction_hw(&axis, ncMOVE_STOP, ncSTOP) : ncOK;
}

exclusive_step give_back(nc_link_work& work, nc_obj& axis)
{
    const NcTestBlock& test = axis.axis().nc_test;
    // Tells the passes before the switch back from the one after it. After that switch `on_copy`
    // is false while `record` still names the slot, not the program's variable, so the slot can be
    // released. A `record` equal to the user record comes from a direct take-over.
    const bool tool_has_record = test.direct_mode != 0 || axis.link.on_copy || test.record.get() == axis.p_user.get();
    if (!tool_has_record) {
        if (is_taken_over(axis))
            release_copy_slot(work, axis);
        complete(axis, NcTestBlock::givenBack);
        write_log_nc_test_exclusive_state(axis, "OFF");
        return {};
    }

    if (!has_begun(axis, NcTestBlock::giveBack)) {
        // Until the stop is accepted the command does not count as begun, so the next pass calls
        // the stop again. An axis at rest, or one that may keep moving, passes without a call.
        if (nc_test_off_move_abort(axis) != ncOK)
            return {.action_may_follow = false};
        begin(axis, NcTestBlock::giveBack);
    }
    // The stop has only been started. The switch back waits until the movement has ended, unless
    // `keep_movement` allows it to go on.
    if (has_to_stop(axis.axis()))
        return {};
    if (test.direct_mode != 0) {
        complete_after_delay(axis, NcTestBlock::givenBack);
        return {};
    }
    return axis.link.on_copy ? exclusive_step{.wanted = record_switch::back} : refuse(axis, Status::copySlotNotFound);
}

} // namespace

exclusive_step step_exclusive_command(nc_link_work& work, nc_obj& axis)
{
    switch (observe(axis.axis().nc_test.exclusive_command)) {
    case NcTestBlock::takeOver: return take_over(work, axis);
    case NcTestBlock::giveBack: return give_back(work, axis);
    default: return {};
    }
}

} // namespace vrd7::man
