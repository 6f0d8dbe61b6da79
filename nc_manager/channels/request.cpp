/*
 * Ties an object to its module and drive channel; failures land directly in `cmd_err`.
 */
#include "nc_manager/channels/request.h"

#include "nc_manager/objects/records.h"

namespace vrd7::man {

drive_port port_of(nc_obj& obj)
{
    return {obj.mod(), obj.chan().cmd_err, static_cast<u8>(obj.channel), static_cast<u8>(obj.obj_type)};
}

} // namespace vrd7::man
