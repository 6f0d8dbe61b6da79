// On CAN the write slots lie in send entries of the interface, which an NC manager with CAN drives has to link.
#include "mc_library/core/cyclic/channel.h"
#include "mc_library/core/runtime/nc_action.h"

namespace vrd7::mc {
namespace {

constexpr u16 ncCAN_SEND_ENTRY = 320;
constexpr u16 ncLINK_ENTRY = 368;

} // namespace

void requestCanSendEntries(McList& list)
{
    for (McCanIf& can : list.can_ifs) {
        for (can.send_scan_idx = 0; can.send_scan_idx < can.send_cnt; ++can.send_scan_idx) {
            CanInterfaceObject& object = *can.if_obj;
            if (object.send_entries[can.send_scan_idx].identifier != 0)
                continue;
            object.entry_index = can.send_scan_idx;
            object.request = &can.send_entries[can.send_scan_idx];
            if (McNcaction(object.header, ncCAN_SEND_ENTRY, ncLINK_ENTRY, FbId::none) == Status::ok)
                ++can.send_req_cnt;
        }
    }
}

} // namespace vrd7::mc
