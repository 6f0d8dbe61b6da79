#include "nc_manager/objects/allocation.h"

#include "nc_manager/actions/entries.h"
#include "nc_manager/diagnostics/service.h"
#include "nc_manager/errors/entries.h"
#include "nc_manager/objects/critical_section.h"
#include "nc_manager/objects/records.h"
#include "nc_manager/powerlink/exchange.h"

namespace vrd7::man {
namespace {

// Spelling the type out checks the function against what clients expect.
template <typename Function>
void* address_of(std::type_identity_t<Function>* function)
{
    return reinterpret_cast<void*>(function);
}

// Null when the request is for none of the manager's own records and functions.
void* find_service(nc_list& list, AllocRequest request)
{
    const struct {
        AllocRequest request;
        void* address;
    } services[] = {
        {alloc::ncList, static_cast<nc_list_head*>(&list)},
        {alloc::configuration, list.cfg.copy.data()},
        {alloc::cncAction, address_of<PackageActionFunction>(CNC_ncaction_hw)},
        {alloc::parStructAction, address_of<ParStructActionFunction>(McNcaction_pParStruct)},
        {alloc::ncLinkArea, &list.nc_link},
        {alloc::messageText, address_of<MessageTextFunction>(message_text_export)},
        {alloc::fbTrace, address_of<FbTraceFunction>(NetTraceInfo_MC_FB)},
        {alloc::cncAxes, list.cfg.flagged},
        {alloc::enterError, address_of<EnterErrorFunction>(EnterErrorRecord)},
        {alloc::parTrace, address_of<ParTraceFunction>(NetTraceInfo_pardat6B)},
        {alloc::hardwareIdentity, address_of<HardwareIdentityFunction>(VordanHwInfoVersionIndependent)},
        {alloc::simulationGroup, &list.zwi.simulation.record},
        {alloc::firstZwiGroup, &list.zwi.first.record},
        {alloc::secondZwiGroup, &list.zwi.second.record},
        {alloc::interfaces, &list.coupling},
        {alloc::qlwAction, address_of<PackageActionFunction>(QLW_ncaction_hw)},
        {alloc::diagnosticsAction,
         has_diagnostics_axis(list) ? address_of<XtvActionFunction>(XtvMotionAction_Frame) : nullptr},
        {alloc::diagnosticsTrace, list.mutrc.diagnostics_object != nullptr ? list.xtv.trace_record : nullptr},
    };
    for (const auto& service : services) {
        if (service.request == request)
            return service.address;
    }
    return nullptr;
}

Status alloc_object_without_drive(nc_obj& object, void*& out)
{
    out = object.p_user;
    if (object.list().has_init_error())
        return Status::initError;
    object.in_use |= nc_obj::handed_out;
    if ((object.in_use & nc_obj::not_operational) == 0)
        object.used = true;
    return Status::ok;
}

Status alloc_object_of_drive(const nc_mod& mod, AllocRequest request, void*& out)
{
    nc_obj* const object = mod.find_object(request.type, request.sub - 1u);
    if (object == nullptr || (object->is_virtual_axis() && !object->chan().has_virtual_axis))
        return Status::noSuchObject;
    out = object->p_user;
    return ncalloc_standard_nc_obj(*object);
}

Status alloc_of_drive(nc_list& list, AllocRequest request, void*& out)
{
    nc_mod* const mod = list.find_module(static_cast<ModuleKind>(request.net), request.node >> 8, request.node & 0xFF);
    if (mod == nullptr)
        return Status::noSuchObject;
    switch (request.type) {
    case alloc::networkTime: out = &mod->plk.net_time; return Status::ok;
    case alloc::userOutput:
    case alloc::userInput:
    case alloc::reservedUserOutput:
    case alloc::reservedUserInput:
        return alloc_cyclic_user_area(*mod, static_cast<user_area_request>(request.type), request.sub, out);
    default: return alloc_object_of_drive(*mod, request, out);
    }
}

} // namespace

Status ncalloc_hw(u16 net, u16 node, u16 type, u16 sub, void** out, nc_list_head* head)
{
    nc_list& list = *static_cast<nc_list*>(head);
    const AllocRequest request{net, node, type, sub};
    *out = find_service(list, request);
    if (*out != nullptr)
        return Status::ok;
    if (request == alloc::multiAxisTrace)
        return alloc_object_without_drive(list.trace_object(), *out);
    if (request == alloc::netGlobal)
        return alloc_object_without_drive(list.manager_object(), *out);
    return alloc_of_drive(list, request, *out);
}

Status ncaccess_hw(u16 mode, const char* name, void** out, nc_list_head* head)
{
    *out = nullptr;
    const nc_list& list = *static_cast<nc_list*>(head);
    const nc_depl_rec* const record = name != nullptr ? find_deployed(list.cfg.deployment, name) : nullptr;
    if (record == nullptr)
        return Status::noSuchObject;
    if (record->object == nullptr)
        return Status::badHandle;
    *out = record->object->p_user;
    return (mode & 0xFF) == alloc::lookUpOnly ? Status::ok : ncalloc_standard_nc_obj(*record->object);
}

Status ncalloc_standard_nc_obj(nc_obj& object)
{
    if (object.p_depl == nullptr)
        set_nc_object_in_use_without_nc_mapping(object);
    if (object.mod().has_init_error())
        return Status::initError;
    if (!object.chan().enabled)
        return Status::channelDisabled;
    object.in_use |= nc_obj::handed_out;
    object.mod().channel_object(object.channel).in_use |= nc_obj::handed_out;
    return Status::ok;
}

void set_nc_object_in_use_without_nc_mapping(nc_obj& object)
{
    const critical_section guard{object.list().cs_glvar};
    if (object.unmapped != unmapped_use::none)
        return;
    object.unmapped = unmapped_use::unchecked;
    ++object.mod().unchecked_objects;
}

Status VordanHwInfoVersionIndependent(const void* axis, void* out, u32 size, u32 version)
{
    const found_object found = object_of_user_record(axis);
    if (found.object == nullptr)
        return found.status;
    const nc_obj& object = *found.object;
    if (object.hw_id != HardwareId::vrd7 && object.hw_id != HardwareId::cnc)
        return Status::wrongHardwareId;
    if (!object.is_axis())
        return Status::objectTypeNotAllowed;
    if (version != HardwareIdentity::version)
        return Status::wrongIndexOrVersion;
    if (size != sizeof(HardwareIdentity))
        return Status::wrongSize;
    if (out == nullptr)
        return Status::missingRecord;

    const VRD7AXIS_typ& record = object.axis();
    store({static_cast<u8*>(out), size}, HardwareIdentity{.valid = record.hardware.valid,
                                                          .network_init = record.network.init,
                                                          .hardware_type = record.hardware.type,
                                                          .product_type = record.hardware.product_type,
                                                          .drive_version = record.header.drive_version,
                                                          .hw_id = object.hw_id});
    return Status::ok;
}

} // namespace vrd7::man
