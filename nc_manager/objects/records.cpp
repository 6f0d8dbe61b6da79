#include "nc_manager/objects/records.h"

#include "shared/text.h"

namespace vrd7::man {

nc_list* p_nc_list_GLOBAL = nullptr;

nc_obj* nc_mod::find_object(u16 type, unsigned channel) const
{
    for (nc_obj& object : objects()) {
        if (object.obj_type == type && object.channel == channel)
            return &object;
    }
    return nullptr;
}

nc_mod* nc_list::find_module(ModuleKind kind, unsigned if_idx, unsigned node_nr) const
{
    for (nc_mod& mod : modules()) {
        if (mod.configured_kind() == kind && mod.if_idx == if_idx && mod.node_nr == node_nr)
            return &mod;
    }
    return nullptr;
}

std::string_view interface_name(const nc_mod& mod)
{
    const nc_cfg_summary& cfg = mod.list->cfg;
    return textOf(mod.configured_kind() == ModuleKind::zwi ? cfg.zwi[mod.if_idx].name : cfg.plk[mod.if_idx].name);
}

found_object object_of_handle(const void* handle)
{
    if (handle == nullptr)
        return {Status::badHandle};
    nc_obj_head* const object = *static_cast<const Addr32<nc_obj_head>*>(handle);
    if (object == nullptr)
        return {Status::noObject};
    if (object->self.get() != object)
        return {Status::badHandle};
    return {Status::ok, static_cast<nc_obj*>(object)};
}

found_object object_of_user_record(const void* user_record)
{
    const found_object found = object_of_handle(user_record);
    if (found.object != nullptr && found.object->p_user.get() != user_record)
        return {Status::badHandle};
    return found;
}

} // namespace vrd7::man
