#include "nc_manager/transfer/state.h"

#include "nc_manager/objects/records.h"

namespace vrd7::man {

nc_list& transfer_job::list() const
{
    return axis().list();
}

xfer_req& transfer_job::xfer() const
{
    return axis().cfg().xfer;
}

drive_port transfer_job::port()
{
    return {axis().mod(), err, static_cast<u8>(axis().channel), static_cast<u8>(axis().obj_type)};
}

const datblock_axstruct* transfer_job::data_block() const
{
    return data_block_of(xfer());
}

const datbl_user* transfer_job::user_record() const
{
    return xfer().user_record.as<const datbl_user>();
}

datblock_axstruct* data_block_of(const xfer_req& xfer)
{
    const Addr32<void>* const link = xfer.struct_link.get();
    return link != nullptr ? &link->as<VRD7AXIS_typ>()->data_block : nullptr;
}

} // namespace vrd7::man
