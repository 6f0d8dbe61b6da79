/*
 * Hands commands to the NC manager through the function pointer of the object's own module. Stops
 * travel through the stop configuration and its `refused` flag, parameter requests through the
 * axis' service record, where the answer is polled later. Both prepare their shared fields before
 * they submit, because the answer may come at any time afterwards.
 */
#include "mc_library/core/runtime/nc_action.h"

#include "mc_library/core/module/mc_list.h"
#include "shared/hand_over.h"

#include <utility>

namespace vrd7::mc {

Status McNcaction(const UserRecordHeader& record, u16 subject, u16 action, FbId id)
{
    nc_obj_head* const object = record.nc_obj;
    // An object counts only while its `self` points back at it; this must be settled before p_mod
    // is followed.
    if (object == nullptr || object->self != object)
        return Status::badHandle;
    if (observe(object->obj_flags) != 0)
        return Status::busy;
    if (object->p_mod->mc_ncaction == nullptr)
        return Status::noActionFunction;
    return object->p_mod->mc_ncaction(object, subject, action, raw(id));
}

bool wasStopRefused(AxisView axis)
{
    return observe(axis.config().stop.refused) != 0;
}

bool submitStop(AxisView axis, FbId id)
{
    // Cleared before the submission, so that a refusal of the new stop is not wiped out. If the
    // stop is not accepted, the old value goes back and wasStopRefused() still reports it.
    const u8 refused = std::exchange(axis.config().stop.refused, u8{0});
    const bool switchesOff = axis.stopSwitchesOff(); // the manager clears the mode once the stop is out
    if (McNcaction(axis, ncMOVE_STOP, ncSTOP, id) == Status::ok) {
        axis->stop_switches_off = switchesOff;
        return true;
    }
    axis.config().stop.refused = refused;
    UnlockStopConfig(axis);
    return false;
}

bool submitStopWithDeceleration(AxisView axis, FbId id, f32 deceleration)
{
    if (!LockStopConfig(axis))
        return false;
    StopConfig& stop = axis.config().stop;
    stop.mode = StopMode::withDecel;
    stop.decel = deceleration;
    return submitStop(axis, id);
}

bool requestParameter(AxisView axis, u16 action, ParId parId, void* value, FbId id)
{
    AxisService& service = axis.user().service;
    service.par_id = parId;
    service.answer = AxisService::waiting;
    return McNcaction(axis, ncPARAMETER, action, id, value) == Status::ok;
}

Answer parameterAnswer(AxisView axis)
{
    const AxisService& service = axis.user().service;
    const u16 answer = observe(service.answer);
    if (answer == AxisService::waiting)
        return Answer::pending;
    // Success is the requested ParID's own number in `answer`; any other value but `waiting` is a
    // failure.
    return answer != AxisService::failed && answer == toNumber(service.par_id) ? Answer::done : Answer::failed;
}

Answer parameterAnswer(AxisView axis, ParId requested)
{
    return observe(axis.user().service.par_id) == requested ? parameterAnswer(axis) : Answer::failed;
}

Status GetParIDInfo(nc_list_head& manager, ParIdInfoRequest& request, FbId id)
{
    if (library.p_McNcaction_pParStruct == nullptr)
        return Status::noActionFunction;
    return library.p_McNcaction_pParStruct(&manager, &request, nullptr, ncPAR_ID_INFO, ncGET_INFO, raw(id));
}

} // namespace vrd7::mc
