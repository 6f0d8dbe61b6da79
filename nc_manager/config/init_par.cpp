#include "nc_manager/config/init_par.h"

#include "nc_manager/config/init_par_chunks.h"
#include "nc_manager/config/text_helpers.h"
#include "nc_manager/errors/error_records.h"
#include "nc_manager/objects/records.h"
#include "platform/memory.h"
#include "shared/mod_obj_user.h"

namespace vrd7::man {
namespace {

struct init_par_module {
    ncmod_props props;
    Bytes data;
};

err_rec refusal(Error number, std::size_t info)
{
    return {ParId::none, number, static_cast<u32>(info)};
}

// Only axes show their module. A name of twelve characters fills the field and has no terminator.
void show_module_name(nc_obj& obj, std::string_view name)
{
    if (!obj.is_axis())
        return;
    auto& field = obj.axis().init_par.name;
    std::memset(field, 0, sizeof field);
    copyBytes(mutableBytesOf(field), asBytes(name));
}

bool overlaps(Bytes a, Bytes b)
{
    return a.data() < b.data() + b.size() && b.data() < a.data() + a.size();
}

// From the command word of the engineering tool's online test up to the address of the record that it works on. The
// NC link task carries out whatever stands there: written by a module, it would hand the axis to the tool, move the
// program's record aside, or execute an NC action that nobody asked for. The two options before it are the program's.
Bytes tool_words(const NcTestBlock& test)
{
    const u8* const first = bytesOf(test.exclusive_command).data();
    return {first, bytesOf(test.record).data() + sizeof test.record};
}

// The header says which object a record is, and addresses in it are followed. The init-parameter record is where a
// load reports its end: written by a module, it would show whatever done and error bytes the module holds. None of
// these, nor the tool's words, can come out of a module.
bool holds_manager_field(const nc_obj& obj, Bytes part)
{
    const auto holds_any = [part](const auto&... fields) { return (overlaps(part, bytesOf(fields)) || ...); };
    if (obj.obj_type == ncMODULE) {
        const mod_obj_user& channel = obj.channel_record();
        return holds_any(channel.header, channel.upload_status, channel.upload_buffers, channel.message.buffer,
                         channel.message.record) ||
               overlaps(part, tool_words(channel.nc_test));
    }
    if (!obj.is_axis())
        return holds_any(*obj.p_user.as<UserRecordHeader>());
    const VRD7AXIS_typ& axis = obj.axis();
    return holds_any(axis.header, axis.init_par, axis.service.data_address, axis.data_block.buffer, axis.message.buffer,
                     axis.message.record, axis.link.nc_obj, axis.link.second_struct) ||
           overlaps(part, tool_words(axis.nc_test));
}

// The chunks before a bad one stay entered.
err_rec enter_chunks(Bytes data, const nc_obj& obj)
{
    return for_each_initpar_chunk(data, [&obj](u32 offset, Bytes values) {
        if (offset + values.size() > obj.user_size)
            return false;
        const MutableBytes part{obj.p_user.as<u8>() + offset, values.size()};
        if (holds_manager_field(obj, part))
            return false;
        copyBytes(part, values);
        return true;
    });
}

void enter_module(nc_list& list, nc_obj& obj, const init_par_module& module)
{
    const err_rec result = enter_initpar_dat(list, obj, module.data, textOf(module.props.name));
    if (result.number != Error::none) {
        write_err_rec(obj, result);
        return;
    }
    if (obj.is_axis())
        obj.axis().init_par.ident = module.props.ident;
    if (obj.is_virtual_axis())
        obj.chan().has_virtual_axis = true;
}

void enter_by_node(nc_list& list, const init_par_module& module, const initpar_info& info)
{
    nc_mod* mod = list.find_module(info.mod_kind, info.if_idx, info.node_nr);
    nc_obj* obj = mod != nullptr ? mod->find_object(info.obj_type, info.channel) : nullptr;
    if (obj == nullptr)
        return;
    if (obj->p_depl != nullptr)
        write_err_rec(*obj, Error::objectDefinedTwice);
    enter_module(list, *obj, module);
}

void enter_by_name(nc_list& list, const init_par_module& module)
{
    for (nc_depl_rec& record : list.cfg.deployment) {
        if (record.object != nullptr && record.init_par_module == textOf(module.props.name)) {
            record.init_par_module_found = true;
            enter_module(list, *record.object, module);
        }
    }
}

void keep_as_template(initpar_template& pattern, const init_par_module& module)
{
    if (!pattern.entered || !pattern.copy.empty() || pattern.allocation_status != kx::ok)
        return;
    const Bytes image{module.props.address, module.data.data() + module.data.size()};
    void* block = nullptr;
    pattern.allocation_status = SM_malloc(kx::systemPool, static_cast<u32>(image.size()), &block);
    if (pattern.allocation_status != kx::ok)
        return;
    pattern.copy = {static_cast<u8*>(block), image.size()};
    pattern.data_offset = static_cast<u32>(image.size() - module.data.size());
    copyBytes(pattern.copy, image);
}

void read_module(nc_list& list, const init_par_module& module)
{
    const initpar_info info = load<initpar_header>(module.data).info;
    if (module.data.size() < sizeof(initpar_header) || info.hw_id != HardwareId::vrd7)
        return;
    if (info.node_nr != 0)
        enter_by_node(list, module, info);
    enter_by_name(list, module);
    keep_as_template(list.templates.axis, module);
    keep_as_template(list.templates.virtual_axis, module);
}

bool lacks_its_module(const nc_depl_rec& record)
{
    if (record.object == nullptr || record.init_par_module.empty() || record.init_par_module_found)
        return false;
    return !record.object->is_axis() || textOf(record.object->axis().init_par.name).empty();
}

} // namespace

void read_initpar_mod(nc_list& list)
{
    module_walk walk;
    while (const ncmod_props props = search_next_nc_mod(list.os_fn, nc_module_type::init_parameters, any_package, walk))
        read_module(list, {props, read_section(props.address, nc_data_section).data});

    for (const nc_depl_rec& record : list.cfg.deployment) {
        if (lacks_its_module(record))
            write_err_rec(*record.object, Error::initParModuleMissing);
    }
}

err_rec enter_initpar_dat(nc_list& list, nc_obj& obj, Bytes data, std::string_view module_name)
{
    show_module_name(obj, module_name);
    if (data.size() < sizeof(initpar_header))
        return refusal(Error::initParRangeExceeded, offsetof(initpar_header, info));
    const auto header = load<initpar_header>(data);
    if (header.info.hw_id != HardwareId::vrd7)
        return refusal(Error::initParHardwareIdMismatch, raw(header.info.hw_id));
    if (header.info.obj_type != obj.obj_type)
        return refusal(Error::initParObjectTypeMismatch, header.info.obj_type);
    if (const u16 version = byteSwapped(header.info.version_big_endian);
        !versions_compatible(version, list.nc_sw_version))
        return refusal(Error::initParVersionMismatch, version);

    const err_rec result = enter_chunks(data, obj);
    if (initpar_template* pattern = list.templates.of(obj.obj_type); pattern != nullptr && result.number == Error::none)
        pattern->entered = true;
    return result;
}

} // namespace vrd7::man
