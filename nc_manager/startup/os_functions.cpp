#include "nc_manager/startup/os_functions.h"

#include "nc_manager/config/text_helpers.h"
#include "nc_manager/startup/logbook.h"
#include "platform/anchor.h"

#include <cstring>
#include <span>

namespace vrd7::man {
namespace {

constexpr const char* missing_function_text = "\"%s\" (see info)";

// The members of a set of functions that is of use only when it is complete.
struct set_member {
    const char* name;
    bool found;
};

#define VRD7_MEMBER(function)                                                                                          \
    set_member                                                                                                         \
    {                                                                                                                  \
#function, VRD7_BIND_KX(os, function, if_missing::silent)                                                      \
    }

// One bit for each member that was not found.
u32 missing_mask(std::span<const set_member> set)
{
    u32 mask = 0;
    for (std::size_t i = 0; i < set.size(); ++i)
        mask |= set[i].found ? 0 : 1u << i;
    return mask;
}

void report_missing(std::span<const set_member> set)
{
    for (const set_member& member : set) {
        if (!member.found)
            log_entry(Status::systemFunctionMissing, missing_mask(set), kx::LogLevel::error, missing_function_text,
                      member.name);
    }
}

bool bind_data_objects(os_fn& os)
{
    const set_member newer[] = {
        VRD7_MEMBER(_moGetFirst),   VRD7_MEMBER(_moGetNext),
        VRD7_MEMBER(_moFindByName), VRD7_MEMBER(_moHandleToDataObjId),
        VRD7_MEMBER(_moGetNameRef), VRD7_MEMBER(_moGetModulePtr),
        VRD7_MEMBER(_moGetType),    VRD7_MEMBER(_moGetMemType),
        VRD7_MEMBER(_moAttach),     VRD7_MEMBER(_moDetach),
        VRD7_MEMBER(_moOffset),     VRD7_MEMBER(_moReadS),
        VRD7_MEMBER(_moGetVersion), VRD7_MEMBER(_moGetRevision),
        VRD7_MEMBER(_QV_installEx),
    };
    if (missing_mask(newer) == 0)
        return true;

    const set_member older[] = {VRD7_MEMBER(_QV_install), VRD7_MEMBER(_SS_get_tab), VRD7_MEMBER(_MO_modul_search)};
    os.older_data_objects = missing_mask(older) == 0;
    if (!os.older_data_objects) {
        report_missing(newer);
        report_missing(older);
    }
    return os.older_data_objects;
}

void bind_dynamic_programs(os_fn& os)
{
    const bool create = VRD7_BIND_KX(os, _cypCreateDynamicProg, if_missing::silent);
    const bool create_named = VRD7_BIND_KX(os, _cypCreateDynamicProgEx, if_missing::silent);
    const bool remove = VRD7_BIND_KX(os, _cypDeleteDynamicProg, if_missing::silent);
    os.dynamic_programs = remove && (create || create_named);
}

void bind_optional_functions(os_fn& os)
{
    VRD7_BIND_KX(os, _siosGetTimeStamp, if_missing::warning);
    VRD7_BIND_KX(os, _siosClockGetTime, if_missing::silent);
    VRD7_BIND_GLOBAL(os, DT_TO_DTStructure, if_missing::silent);
    VRD7_BIND_GLOBAL(os, DTStructure_TO_DT, if_missing::silent);
    VRD7_BIND_KX(os, _UserLogEvent, if_missing::silent);
    VRD7_BIND_KX(os, _siosGetTimeUsec, if_missing::silent);
    VRD7_BIND_KX(os, _siosGetTickUsec, if_missing::silent);
    VRD7_BIND_KX(os, _TcNo2Name, if_missing::silent);
    VRD7_BIND_KX(os, _TcGetHandle, if_missing::silent);
    VRD7_BIND_KX(os, _TcInfoGetCycleOutputReleaseDisplacement, if_missing::silent);
    VRD7_BIND_KX(os, _KXRegDirectGetLong, if_missing::silent);
    VRD7_BIND_KX(os, _CopyQvmModuleByName, if_missing::silent);
}

void report(if_missing how, u32 info, const char* pattern, const char* name)
{
    if (how == if_missing::error)
        log_error(info, pattern, name);
    else if (how == if_missing::warning)
        log_warning(info, pattern, name);
}

} // namespace

void* get_p_global_function(const char* name, if_missing how)
{
    void* address = nullptr;
    const kx::Status status = SystemGotSearch(name, &address);
    if (status == kx::ok)
        return address;
    report(how, status, missing_function_text, name);
    return nullptr;
}

void* get_p_kx_function(const char* name, if_missing how)
{
    void* const address = sysSymFindByName(name);
    if (address == nullptr)
        report(how, 0, "%s", name);
    return address;
}

bool InitKxFunct(os_fn& os)
{
    if (!bind_data_objects(os) || !VRD7_BIND_KX(os, _TcGetCurrentProgramId, if_missing::error) ||
        !VRD7_BIND_KX(os, _cypGetTcNo, if_missing::error))
        return false;
    bind_dynamic_programs(os);
    bind_optional_functions(os);
    return true;
}

bool nc_read_drevo_fun(file_functions& files)
{
    constexpr if_missing silent = if_missing::silent;
    return VRD7_BIND_GLOBAL(files, FileCreate, silent) && VRD7_BIND_GLOBAL(files, FileOpen, silent) &&
           VRD7_BIND_GLOBAL(files, FileClose, silent) && VRD7_BIND_GLOBAL(files, FileRead, silent) &&
           VRD7_BIND_GLOBAL(files, FileWrite, silent) && VRD7_BIND_GLOBAL(files, FileCopy, silent) &&
           VRD7_BIND_GLOBAL(files, FileDelete, silent);
}

bool nc_read_ncda_fun(os_fn& os)
{
    return VRD7_BIND_GLOBAL(os, ncda_wr, if_missing::error);
}

bool KX_has_min_version(const char* version, const char* minimum)
{
    const int digits = std::memcmp(version + 1, minimum + 1, 3);
    char letters[] = {version[0], minimum[0]};
    nc_strupr(letters);
    return digits != 0 ? digits > 0 : letters[0] >= letters[1];
}

} // namespace vrd7::man
