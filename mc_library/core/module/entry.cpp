// The entries that the operating system calls, and the binding to the NC manager, against which the library is not
// linked.
#include "mc_library/core/cyclic/channel.h"
#include "mc_library/core/module/lifecycle.h"
#include "platform/loader.h"
#include "platform/logbook.h"
#include "platform/memory.h"
#include "platform/nc_global.h"
#include "shared/hand_over.h"
#include "shared/text.h"

namespace vrd7::mc {
namespace {

constexpr u16 lastVersionWithoutLibrary = 0x1108;
constexpr u16 ownVersion = 0x5010; // the last digit does not matter

bool refuse(u32 info, const char* text)
{
    logFault(info, text);
    return false;
}

template <typename T>
Status obtain(AllocRequest request, T*& result)
{
    void* address = nullptr;
    const Status status = ncalloc(request.net, request.node, request.type, request.sub, &address);
    result = reinterpret_cast<T*>(address);
    return status;
}

enum class StartupError : bool { tolerated, refused };

// The manager hands its records out even when it has a start-up error, which the program can then read from them.
template <typename T>
bool bind(AllocRequest request, T*& result, const char* name, StartupError startupError = StartupError::tolerated)
{
    const Status status = obtain(request, result);
    const bool tolerated = status == Status::initError && startupError == StartupError::tolerated;
    if ((status == Status::ok || tolerated) && result != nullptr)
        return true;
    result = nullptr;
    char text[64];
    return refuse(raw(status), TextBuilder{text}.format("VRD7_MC: VRD7MAN %s not available", name).c_str());
}

bool versionMatches(u16 version)
{
    return (version & 0xFFF0) == ownVersion || refuse(version, "NC-Man, MC-Lib version mismatch");
}

template <typename Record>
bool layoutMatches(const Record& record, const char* wrongSize)
{
    return record.header.size == sizeof record ? versionMatches(record.header.sw_version)
                                               : refuse(record.header.size, wrongSize);
}

bool isUsable(const nc_list_head& manager)
{
    if (manager.revision != MC_NC_LIST_REV)
        return refuse(manager.revision, "wrong revision MC_NC_LIST_REV");
    if (manager.nc_sw_version <= lastVersionWithoutLibrary)
        return refuse(manager.nc_sw_version, "NC-Man not supporting MC-lib");
    return versionMatches(manager.nc_sw_version) && (manager.mod_cnt != 0 || refuse(0, "no NC-objects found"));
}

bool bindServices(McList& list)
{
    GetFPZkLib("plAction", &list.p_plAction, WhenMissing::silent);
    return bind(alloc::netGlobal, list.pNetGlobal, "pNetGlobal") &&
           layoutMatches(*list.pNetGlobal, "ncNET_GLOBAL, invalid size") &&
           bind(alloc::messageText, list.msg_record.message_text_export, "pMessageText") &&
           bind(alloc::multiAxisTrace, list.pMultiAxTrace, "pMultiAxTrace") &&
           layoutMatches(*list.pMultiAxTrace, "ncMULTI_AX_TRACE, invalid size") &&
           bind(alloc::fbTrace, library.p_NetTraceInfo_MC_FB, "p_NetTraceInfo_MC_FB") &&
           bind(alloc::parStructAction, library.p_McNcaction_pParStruct, "p_McNcaction_pParStruct",
                StartupError::refused) &&
           bind(alloc::enterError, library.p_EnterErrorRecord, "p_EnterErrorRecord");
}

// An interface without its object is no failure: nothing is ever requested for it.
void bindCanInterfaces(McList& list)
{
    for (u8 index = 0; McCanIf & can : list.can_ifs) {
        if (obtain(alloc::ofDrive(ModuleKind::can, index, 1, ncCAN_INTERFACE, 1), can.if_obj) != Status::ok) {
            can.if_obj = nullptr;
            logFault(index << 8, "Cyc. to drive (info=mod_adr,cob_idx)");
        }
        for (; can.if_obj != nullptr && can.send_cnt < canSendEntryCount; ++can.send_cnt) {
            const CanInterfaceObject::Entry& entry = can.if_obj->send_entries[can.send_cnt];
            if (entry.address == nullptr && entry.identifier == 0)
                break;
        }
        ++index;
    }
}

// The manager reads the hooks without a lock, so they are written when all else is ready, and cleared first.
void installHooks(nc_list_head& manager, McList& list)
{
    manager.begin_hook_arg = &list;
    manager.tc_hook_arg = &list;
    publish(manager.begin_hook, &cyclicBeginFunction);
    publish(manager.tc_hook, &TcFunctCyclicPlkData);
}

void removeHooks(nc_list_head& manager)
{
    publish(manager.begin_hook, nullptr);
    publish(manager.begin_hook_arg, nullptr);
    publish(manager.tc_hook, nullptr);
    publish(manager.tc_hook_arg, nullptr);
}

void Init()
{
    library = {};
    const InitResult result = initMCLibrary();
    library.initError = result != InitResult::bound;
    if (result == InitResult::failed)
        ERR_warning(raw(result), raw(HardwareId::vrd7));
}

} // namespace

InitResult initMCLibrary()
{
    nc_list_head* manager = nullptr;
    const Status status = obtain(alloc::ncList, manager);
    if (status == Status::noManager)
        return InitResult::noManager;
    if (status != Status::ok) {
        logFault(raw(status), "VRD7_MC: Error when accessing VRD7MAN NcConfig");
        return InitResult::failed;
    }
    library.p_nc_list = manager;
    if (!isUsable(*manager) || !allocateMcList(*manager) || !bindServices(*library.p_mc_list))
        return InitResult::failed;
    McList& list = *library.p_mc_list;
    bindCanInterfaces(list);
    if (!linkDrives(list, *manager))
        return InitResult::failed;
    installHooks(*manager, list);
    return InitResult::bound;
}

void exitMCLibrary()
{
    if (McList* const list = library.p_mc_list) {
        removeHooks(*library.p_nc_list);
        for (const McObj& obj : list->objs) {
            if (obj.nc_obj == nullptr)
                continue;
            obj.nc_obj->p_mc_obj = nullptr;
            obj.nc_obj->cfg().state_word = nullptr;
        }
        TMP_free(list->block_size, list);
    }
    library = {};
}

} // namespace vrd7::mc

// The NC manager publishes itself in phase 0.
vrd7::i32 __QVZ__ENTRY_INIT__(vrd7::i32 phase)
{
    if (phase == 1)
        vrd7::mc::Init();
    return 0;
}

vrd7::i32 __QVZ__ENTRY_EXIT__()
{
    vrd7::mc::exitMCLibrary();
    return 0;
}
