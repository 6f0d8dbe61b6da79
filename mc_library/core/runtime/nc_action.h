// The one road by which the library's commands reach the NC manager, and the requests for a single drive parameter.
#pragma once

#include "mc_library/core/axis/axis_view.h"
#include "shared/actions.h"
#include "shared/status.h"
#include "shared/transfer_records.h"

namespace vrd7::mc {

// Submits an NC action on the object of a user record. The FB id tags it in the network trace. Blocks take any status
// but ok as "not now" and submit again in their next call.
Status McNcaction(const UserRecordHeader& record, u16 subject, u16 action, FbId id);

inline Status McNcaction(AxisView axis, u16 subject, u16 action, FbId id)
{
    return McNcaction(axis.user().header, subject, action, id);
}

// An action that works on a record of the caller's, which must stay until the manager has marked it as ended.
inline Status McNcaction(AxisView axis, u16 subject, u16 action, FbId id, void* record)
{
    axis.user().service.data_address = record;
    return McNcaction(axis, subject, action, id);
}

// Submits the stop that the caller has described in the stop configuration, under LockStopConfig(). False: not
// accepted; the lock has been given back.
bool submitStop(AxisView axis, FbId id);

// Takes LockStopConfig() and submits a stop with this deceleration, in drive units. False: not now.
bool submitStopWithDeceleration(AxisView axis, FbId id, f32 deceleration);

// The drive has refused the stop that was submitted last, or has not answered it. A stop must not be lost: whoever
// still waits for it submits it again.
bool wasStopRefused(AxisView axis);

// Asks for one parameter to be read (ncGET_PAR) or written (ncSET_PAR). The caller holds the axis' list lock (see
// takeParList) and keeps the value until the answer is in. False: not accepted, ask again in the next call.
bool requestParameter(AxisView axis, u16 action, ParId parId, void* value, FbId id);

enum class Answer : u8 { pending, done, failed };

// How the last request stands. After a failure the reason is in the axis' error records.
Answer parameterAnswer(AxisView axis);
// The same for the caller's own request of `requested`. When the drive is initialised anew, the NC manager drops the
// request, and the axis' initialisation may have written and been answered through the same fields before the caller
// looks again: a request that is no longer there has failed.
Answer parameterAnswer(AxisView axis, ParId requested);

// The data type and the length of a ParID, without an axis. The answer is in the request when the call returns.
Status GetParIDInfo(nc_list_head& manager, ParIdInfoRequest& request, FbId id);

} // namespace vrd7::mc
