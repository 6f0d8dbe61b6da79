/*
 * Hands each drive channel its part of the parameter section at start-up and later cuts single
 * parameters off that part. The section opens with a directory of eight-byte records; each gives
 * the offset of a list of headers with their values. read_p_cfg_vrd_par stores where a list starts
 * but not where it stops, so take_cfg_parameter has to find the end by the closing ParID.
 */
#include "nc_manager/transfer/cfg_parameters.h"

#include "nc_manager/objects/records.h"
#include "nc_manager/storage/failure.h"

namespace vrd7::man {
namespace {

constexpr u16 parameter_section = 1;

struct directory_record {
    u8 if_idx;
    u8 reserved;
    u8 node; // 0 ends the directory
    u8 channel;
    u32 offset; // of the channel's list in the section
};
VRD7_SIZE_IS(directory_record, 8);

struct parameter_header {
    ParId par_id; // none ends the list, and stands alone
    u16 version_from;
    u16 length;
};
VRD7_SIZE_IS(parameter_header, 6);

bool check_end_record(err_rec& err, Bytes section)
{
    ByteReader directory{section};
    auto record = directory.read<directory_record>();
    // The loop tests the node alone, so it relies on a read past the end giving node 0; ok() then
    // tells a real end record from a section that ran out.
    while (record.node != 0)
        record = directory.read<directory_record>();
    if (!directory.ok())
        return fail(err, Error::cfgParameterHeaderInvalid);
    return record.offset != 0 || fail(err, Error::cfgParametersInvalid);
}

bool assign_list(nc_list& list, Bytes section, const directory_record& record)
{
    // The error detail packs both numbers: interface 2, node 5 gives 0x205.
    const u32 drive = u32{record.if_idx} << 8 | record.node;
    // In a section of 100 bytes the highest offset accepted is 98, which leaves room for a ParID.
    if (record.offset > section.size() - sizeof(ParId))
        return fail(list.init_err, Error::cfgParameterHeaderInvalid, drive);
    const Bytes parameters = section.subspan(record.offset);
    // Tested before the drive is looked up, so an empty list may name a drive that is not there.
    if (load<ParId>(parameters) == ParId::none)
        return true;
    nc_mod* mod = list.find_module(ModuleKind::powerlink, record.if_idx, record.node);
    if (mod == nullptr)
        return fail(list.init_err, Error::cfgParametersDriveNotFound, drive);
    if (record.channel >= channelsPerDrive)
        return fail(list.init_err, Error::cfgParametersChannelInvalid, drive);
    mod->par_init.cfg_lists[record.channel] = parameters;
    return true;
}

bool assign_lists(nc_list& list, const module_section& section)
{
    if (section.status != kx::ok)
        return fail(list.init_err, Error::cfgParametersUnreadable, section.status);
    const bool is_empty = load<directory_record>(section.data).node == 0;
    if (!is_empty && !check_end_record(list.init_err, section.data))
        return false;
    for (ByteReader directory{section.data};;) {
        const auto record = directory.read<directory_record>();
        if (record.node == 0)
            return true;
        if (!assign_list(list, section.data, record))
            return false;
    }
}

// A record must leave room for the ParID that ends the list.
bool vrd_par_desc_valid(err_rec& err, const ByteReader& behind_record, std::size_t length)
{
    if (!behind_record.ok() || behind_record.remaining() < sizeof(ParId))
        return fail(err, Error::cfgParameterDescriptorInvalid);
    if (length > cfg_parameter::longest_value)
        return fail(err, Error::cfgParameterTooLong, cfg_parameter::longest_value);
    return true;
}

} // namespace

void read_p_cfg_vrd_par(nc_list& list)
{
    u32 length = 0;
    if (!list.cfg.module || MO_section_lng(list.cfg.module.address, parameter_section, &length) != kx::ok ||
        length < sizeof(directory_record))
        return;
    const module_section section = read_section(list.cfg.module.address, parameter_section);
    // Lists given out before the fault was met are taken back too.
    if (!assign_lists(list, section))
        for (nc_mod& mod : list.modules())
            mod.par_init = {};
}

bool take_cfg_parameter(Bytes& list, cfg_parameter& parameter, err_rec& err)
{
    if (load<ParId>(list) == ParId::none)
        return false;
    ByteReader reader{list};
    const auto header = reader.read<parameter_header>();
    parameter = {header.par_id, header.version_from, reader.take(header.length)};
    const bool valid = vrd_par_desc_valid(err, reader, header.length);
    // A value of 4 bytes takes 10 with its header. An invalid record empties the list, so nothing
    // behind it is taken for a parameter.
    list = valid ? reader.rest() : Bytes{};
    return valid;
}

} // namespace vrd7::man
