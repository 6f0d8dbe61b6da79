/*
 * Finds pending commands in the NC test blocks and carries out one at a time. nclink_cmd_tst picks
 * an object, notes it as `running` and posts a message, for which nclink_cmd_exe works on that
 * noted object. `posted` bars the search in between, so `running` cannot change under the idle
 * task. For an axis the exclusive-mode step comes first, then the action, then the request for a
 * record switch.
 */
#include "nc_manager/nc_link/commands.h"

#include "nc_manager/actions/entries.h"
#include "nc_manager/nc_link/exclusive_mode.h"
#include "nc_manager/nc_link/record_switch.h"
#include "nc_manager/nc_link/table.h"
#include "nc_manager/objects/records.h"
#include "shared/hand_over.h"
#include "shared/multi_ax_trace.h"

namespace vrd7::man {
namespace {

// Of an object in the table.
NcTestBlock& test_block_of(const nc_obj& object)
{
    if (object.is_axis())
        return object.axis().nc_test;
    return object.obj_type == ncMODULE ? object.channel_record().nc_test
                                       : object.p_user.as<ncMULTI_AX_TRACE>()->nc_test;
}

nc_obj* next_with_command(nc_link_work& work, unsigned object_count)
{
    for (unsigned n = 0; n < object_count; ++n) {
        nc_obj* const object = work.next;
        // `next` moves on before the test, so the object that is found goes to the end of the
        // queue. With three objects and `next` on the third, a command in the first is found on
        // the second pass and leaves `next` on the second object.
        work.next = object == work.last.get() ? work.first.get() : object + 1;
        const NcTestBlock& test = test_block_of(*object);
        if (observe(test.exclusive_command) != 0 || observe(test.request) != 0)
            return object;
    }
    return nullptr;
}

void post_command(nc_list& list, nc_link_work& work)
{
    nc_link_header& header = *list.nc_link.table.as<nc_link_header>();
    // Set before the posting, because the idle task may execute the command and clear the flag at
    // once. If the posting fails it is cleared here, and a later cycle tries again.
    publish(work.posted, true);
    header.post_status = post_idle_message(list, {idle_code::nc_link_command});
    if (header.post_status != kx::ok) {
        header.post_error = Status::ncLinkPostFailed;
        publish(work.posted, false);
    }
}

void exec_action(nc_obj& object)
{
    NcTestBlock& test = test_block_of(object);
    if (observe(test.request) == 0)
        return;
    if (object.is_axis() && test.direct_mode == 0 && !is_taken_over(object)) {
        test.result = raw(Status::notTakenOver);
        return;
    }
    const Status result = MotionComp_ncaction_hw(&object, test.subject, test.action);
    test.result = raw(result);
    // The result is written before the request changes, so whoever sees the request at 0 can read
    // it.
    publish(test.request, result == Status::busy ? NcTestBlock::repeat : i16{0});
}

// The switch is asked for last, because the NC task may carry it out at once.
void exec_ax_cmd(nc_link_work& work, nc_obj& axis)
{
    const exclusive_step step = step_exclusive_command(work, axis);
    if (step.action_may_follow)
        exec_action(axis);
    request_switch(axis, step.wanted);
}

void exec_ax_cmd_during_BasisInit(nc_link_work& work, nc_obj& axis)
{
    const NcTestBlock& test = axis.axis().nc_test;
    // A give-back in copy mode stays pending until the idle task is free, and so does every action
    // request.
    if (test.exclusive_command == NcTestBlock::takeOver || test.direct_mode != 0)
        request_switch(axis, step_exclusive_command(work, axis).wanted);
}

void nclink_cmd_exe_during_BasisInit(nc_link_work& work)
{
    nc_obj& object = *work.running;
    if (object.is_axis() && !awaits_switch(object))
        exec_ax_cmd_during_BasisInit(work, object);
}

} // namespace

void nclink_cmd_tst(nc_list& list)
{
    nc_link_work& work = *list.nclink_work;
    if (observe(work.posted))
        return;
    nc_obj* const object = next_with_command(work, list.obj_cnt);
    if (object == nullptr)
        return;
    work.running = object;
    if (object->is_axis())
        publish(object->nc_tested, true);
    if (observe(list.cyc_state) == manager_state::running)
        post_command(list, work);
    else
        nclink_cmd_exe_during_BasisInit(work);
}

void nclink_cmd_exe(nc_list& list)
{
    nc_link_work& work = *list.nclink_work;
    nc_obj& object = *work.running;
    // An axis that still awaits its switch is left alone. Its command stays in the block for a
    // later turn.
    if (!object.is_axis())
        exec_action(object);
    else if (!awaits_switch(object))
        exec_ax_cmd(work, object);
    publish(work.posted, false);
}

} // namespace vrd7::man
