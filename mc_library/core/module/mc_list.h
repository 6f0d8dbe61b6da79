// The library as a whole: its global list, and what it has obtained from the NC manager.
#pragma once

#include "mc_library/core/module/records.h"
#include "shared/multi_ax_trace.h"
#include "shared/net_global.h"
#include "shared/transfer_records.h"

namespace vrd7::mc {

struct TAip;

// Each guards the command area of a trace from a command to its end, which is many calls later; the block that holds it
// keeps its ticket as `trace_ticket`.
struct TrcObjLocks {
    KeyedLock net_trace;
    KeyedLock par_trace;
};

// The one request for the text of an error record that belongs to no axis.
struct McObjMsgRecord {
    msg_text_req request{};
    MessageTextFunction* message_text_export = nullptr;
    KeyedLock lockMcObjMsgRecord;
};

// The head of the library's one block of memory. The arrays follow it.
struct McList {
    u32 block_size = 0;
    std::span<McNode> nodes; // in the order of the manager's modules
    std::span<McMod> mods;
    std::span<McObj> objs; // of each channel the real axis, then the virtual one
    std::span<McCanIf> can_ifs;
    std::span<PlkZwiIfEle> plk_zwi_ifs;
    std::span<McCanNodeItem> can_nodes;

    ncNET_GLOBAL* pNetGlobal = nullptr;
    ncMULTI_AX_TRACE* pMultiAxTrace = nullptr;
    void* p_plAction = nullptr; // null on a platform without POWERLINK

    TrcObjLocks trc_obj_locks;
    McObjMsgRecord msg_record;
    ParStructReq par_struct_req{}; // the one request to write a data module
    KeyedLock par_struct_sema;
    TAip* cam_work_area = nullptr; // with the equation system
    KeyedLock lockMcEquSys;        // guards that area
};

struct Library {
    nc_list_head* p_nc_list = nullptr;
    McList* p_mc_list = nullptr;
    bool initError = false; // the library is off for good
    FbTraceFunction* p_NetTraceInfo_MC_FB = nullptr;
    EnterErrorFunction* p_EnterErrorRecord = nullptr;
    ParStructActionFunction* p_McNcaction_pParStruct = nullptr;
};

// The module's only global. The init entry sets it anew.
extern Library library;

// The axis reference that some blocks take for the manager object. It is no address.
inline constexpr u32 managerReference = 0xFFFFFFFF;

enum class GlobalPointer : u16 { mcList = 0, messageText = 1, multiAxTrace = 11, netGlobal = 12, parStructReq = 301 };

bool IsGlobalPointerAvailable(GlobalPointer kind);

enum class WhenMissing : u8 { silent = 0, fatal = 1, warn = 2 };

// Binds a function that a library of the platform exports, and answers the platform's status.
u16 GetFPZkLib(const char* name, void** function, WhenMissing whenMissing);

// The NC object of a drive with this type and channel, or null.
nc_obj_head* getP_ObjEle(const nc_mod_head& drive, NcObjectType type, u16 channel);

// Writes a fault of the library or of its configuration to the logbook.
void logFault(u32 info, const char* text);

} // namespace vrd7::mc
