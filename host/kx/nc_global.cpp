#include "platform/nc_global.h"

#include "host/kx/image_format.h"
#include "host/kx/system.h"

namespace vrd7::host::os {
namespace {

// The library's own reading of a manager's records: it knows of them only what it needs to find the functions.
struct [[gnu::packed]] ListElement {
    u8 version;
    u8 owner;
    u32 ncList;
    u32 allocFunction;
    u32 next;
    u8 reserved[30];
    u32 accessFunction;
};
VRD7_FIELD_AT(ListElement, next, 10);
VRD7_FIELD_AT(ListElement, accessFunction, 44);

constexpr u8 managerOwner = 128;

struct ActionRecord {
    u16 entryCount;
    Addr32<std::remove_pointer_t<kx::NcActionFunction>> action;
};

struct ObjectHead {
    Addr32<void> userRecord;
    Addr32<ObjectHead> self;
    Addr32<ActionRecord> actions;
};

template <typename Pointer>
Pointer pointerAt(u32 address)
{
    return Addr32<std::remove_pointer_t<Pointer>>::fromBits(address).get();
}

Status findManager(ListElement& element)
{
    for (const u8* at = theSystem().anchor->firstNcElement; at != nullptr; at = pointerAt<const u8*>(element.next)) {
        element = load<ListElement>({at, sizeof element});
        if (element.owner == managerOwner)
            return element.allocFunction != 0 ? Status::ok : Status::managerNotStarted;
    }
    return Status::noManager;
}

std::optional<Bytes> dataOf(u32 ident)
{
    const kx::ModuleHandle module = theSystem().modules.withIdent(ident);
    if (module == nullptr || module->type != kx::ncDataModule)
        return std::nullopt;
    return sectionOf(module->image, kx::ncDataSection);
}

} // namespace

extern "C" {

Status ncalloc(u16 net, u16 node, u16 type, u16 sub, void** out)
{
    *out = nullptr;
    ListElement manager{};
    if (const Status status = findManager(manager); status != Status::ok)
        return status;
    return pointerAt<kx::NcAllocFunction>(manager.allocFunction)(net, node, type, sub, out,
                                                                 pointerAt<nc_list_head*>(manager.ncList));
}

Status ncaccess(u16 mode, const char* name, void** out)
{
    *out = nullptr;
    ListElement manager{};
    if (const Status status = findManager(manager); status != Status::ok)
        return status;
    if (manager.accessFunction == 0)
        return Status::managerNotStarted;
    return pointerAt<kx::NcAccessFunction>(manager.accessFunction)(mode, name, out,
                                                                   pointerAt<nc_list_head*>(manager.ncList));
}

Status ncaction(void* userRecord, u16 subject, u16 action)
{
    if (userRecord == nullptr)
        return Status::badHandle;
    ObjectHead* object = *static_cast<Addr32<ObjectHead>*>(userRecord);
    if (object == nullptr)
        return Status::noObject;
    if (object->self.get() != object)
        return Status::badHandle;
    const ActionRecord* actions = object->actions;
    if (actions == nullptr || actions->entryCount == 0 || actions->action.get() == nullptr)
        return Status::noActionFunction;
    return actions->action.get()(object->self.as<nc_obj_head>(), subject, action);
}

kx::Status ncda_id(u16 ncType, const char* name, u32* ident)
{
    const kx::ModuleHandle module = theSystem().modules.find(name);
    const bool found = module != nullptr && module->type == kx::ncDataModule && infoOf(module->image).ncType == ncType;
    *ident = found ? theSystem().modules.identOf(module) : 0;
    return found ? kx::ok : kx::notFound;
}

kx::Status ncda_inf(u32 ident, const u8** data, u32* length, u8* memoryType)
{
    const std::optional<Bytes> section = dataOf(ident);
    if (!section)
        return kx::invalidIdent;
    if (data != nullptr)
        *data = section->data();
    if (length != nullptr)
        *length = static_cast<u32>(section->size());
    if (memoryType != nullptr)
        *memoryType = _moGetMemType(theSystem().modules.withIdent(ident));
    return kx::ok;
}

kx::Status ncda_wr(u32 ident, const void* data, u32 length, u32 offset)
{
    const std::optional<Bytes> section = dataOf(ident);
    if (!section)
        return kx::invalidIdent;
    if (const kx::Status failure = injectedFailure(__func__, _moGetNameRef(theSystem().modules.withIdent(ident))))
        return failure;
    ByteWriter writer{MutableBytes{const_cast<u8*>(section->data()), section->size()}};
    writer.seek(offset);
    writer.append({static_cast<const u8*>(data), length});
    return writer.ok() ? kx::ok : kx::invalidArgument;
}

} // extern "C"
} // namespace vrd7::host::os
