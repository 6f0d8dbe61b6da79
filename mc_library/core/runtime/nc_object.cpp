/*
 * Puts the manager record, the multi-axis trace record and an axis behind one view, so that an
 * action can be submitted on each in the same way. objectOf() resolves a block's input to such a
 * view, and of() finds the view again from a latched address. A library record that is missing
 * gives an empty view.
 */
#include "mc_library/core/runtime/nc_object.h"

#include "mc_library/core/runtime/checks.h"
#include "mc_library/core/runtime/nc_action.h"

namespace vrd7::mc {

NcObjectView NcObjectView::manager()
{
    ncNET_GLOBAL* const record = library.p_mc_list != nullptr ? library.p_mc_list->pNetGlobal : nullptr;
    if (record == nullptr)
        return {};
    return {ObjectKind::manager, &record->header, &record->message};
}

NcObjectView NcObjectView::multiAxisTrace()
{
    ncMULTI_AX_TRACE* const record = library.p_mc_list != nullptr ? library.p_mc_list->pMultiAxTrace : nullptr;
    if (record == nullptr)
        return {};
    return {ObjectKind::multiAxisTrace, &record->header, &record->message};
}

NcObjectView NcObjectView::of(Addr32<void> latched)
{
    if (latched == nullptr)
        return {};
    // These two are ruled out by address first, since whatever remains is taken for an axis
    // record.
    for (const NcObjectView known : {manager(), multiAxisTrace()})
        if (known && known.record() == latched)
            return known;
    const AxisView axis = AxisView::of(latched.as<VRD7AXIS_typ>());
    if (!axis)
        return {};
    return {ObjectKind::axis, &axis.user().header, &axis.user().message, axis};
}

ncNET_GLOBAL& NcObjectView::netGlobal() const
{
    // The view keeps the header's address alone, so this relies on the header standing at the
    // start of ncNET_GLOBAL.
    return *record().as<ncNET_GLOBAL>();
}

KeyedLock* NcObjectView::traceLock() const
{
    TrcObjLocks& locks = library.p_mc_list->trc_obj_locks;
    switch (kind_) {
    case ObjectKind::manager: return &locks.net_trace;
    case ObjectKind::multiAxisTrace: return &locks.par_trace;
    default: return nullptr;
    }
}

ObjectResult objectOf(AxisRef reference, Addr32<void> latched)
{
    if (reference.bits() == managerReference) {
        const NcObjectView object = NcObjectView::manager();
        return {object, object ? Error::none : Error::libraryInitFailed};
    }
    // A latched manager or trace record must not reach axisValid() as an axis, so it counts as
    // nothing latched.
    const AxisRef latchedAxis = NcObjectView::of(latched).axis() ? latched.as<VRD7AXIS_typ>() : nullptr;
    if (const Error error = axisValid(reference, latchedAxis); error != Error::none)
        return {{}, error};
    return {NcObjectView::of(reference), Error::none};
}

Status McNcaction(NcObjectView object, u16 subject, u16 action, FbId id)
{
    return McNcaction(object.header(), subject, action, id);
}

} // namespace vrd7::mc
