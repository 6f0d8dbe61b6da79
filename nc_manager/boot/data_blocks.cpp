#include "nc_manager/boot/data_blocks.h"

#include "nc_manager/boot/drives.h"

namespace vrd7::man {
namespace {

// In section 0, behind the module's NC type and subtype: the big-endian ParID, then the node number.
constexpr std::size_t destination_offset = 30;

bool transfer_if_addressed(nc_mod& mod, const u8* image)
{
    ByteReader header{read_section(image, 0).data};
    header.seek(destination_offset);
    const ParId par_id{header.readBig<u16>()};
    const auto node = header.read<u8>();
    if (!header.ok() || node != mod.node_nr)
        return true;
    const Bytes data = read_section(image, nc_data_section).data;
    return data.empty() || acyc_write_block(boot_port(mod), par_id, data);
}

} // namespace

bool transfer_dbl_mod_dat(nc_mod& mod)
{
    const nc_list& list = *mod.list;
    module_walk walk;
    while (const ncmod_props found =
               search_next_nc_mod(list.os_fn, nc_module_type::drive_data_block, HardwareId::vrd7, walk))
        if (!transfer_if_addressed(mod, found.address))
            return false;
    return true;
}

} // namespace vrd7::man
