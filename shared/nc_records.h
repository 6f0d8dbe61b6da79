// What other modules see of the NC manager: its element in the operating system's chain, the heads of its three main
// records, the requests that `ncalloc` answers and the functions that it hands out.
#pragma once

#include "shared/cyc_data_chan.h"
#include "shared/hardware_info.h"
#include "shared/status.h"
#include "shared/user_record.h"

namespace vrd7 {

enum class ParId : u16;
struct err_rec;
struct msg_text_req;
struct McAxisCfg;
struct VRD7AXIS_typ;
struct nc_list_head;
struct nc_mod_head;

inline constexpr u16 MC_NC_LIST_REV = 2;
inline constexpr unsigned channelsPerDrive = 3;

// The software package that an object or a data module belongs to.
enum class HardwareId : u8 { vrd7 = 0x80, cnc = 0x90 };

// An interface kind plus 0x8000.
enum class ModuleKind : u16 { can = 0x8000, powerlink = 0x8001, zwi = 0x8081 };

constexpr ModuleKind moduleKindOf(InterfaceKind kind)
{
    return static_cast<ModuleKind>(raw(kind) + raw(ModuleKind::can));
}

constexpr InterfaceKind interfaceKindOf(ModuleKind kind)
{
    return static_cast<InterfaceKind>(raw(kind) - raw(ModuleKind::can));
}

// The manager's functions, all of which run in the caller's task. A `handle` is the address of a word that holds the
// address of an NC object, such as a user record.
using NcAllocFunction = Status(u16 net, u16 node, u16 type, u16 sub, void** out, nc_list_head* list);
using NcAccessFunction = Status(u16 mode, const char* name, void** out, nc_list_head* list);
using NcActionFunction = Status(nc_obj_head* object, u16 subject, u16 action);
using McActionFunction = Status(nc_obj_head* object, u16 subject, u16 action, u16 fbId);
using PackageActionFunction = Status(void* userRecord, u16 subject, u16 action, u16 flags);
using ParStructActionFunction = Status(nc_list_head* list, void* record, void* value, u16 subject, u16 action,
                                       u16 fbId);
using SafeMotionActionFunction = Status(void* axis, u16 request, void* output, u32 size);
using EnterErrorFunction = Status(nc_list_head* list, const void* handle, const err_rec* record);
using MessageTextFunction = void(nc_list_head* list, msg_text_req* request, u16 mode);
using FbTraceFunction = void(nc_list_head* list, const void* handle, u16 mode, u16 event, u16 a, u16 b, u16 c);
using ParTraceFunction = void(const void* handle, u16 mode, u8 third, u8 fourth, ParId parId, const u8* sixBytes);
using HardwareIdentityFunction = Status(const void* axis, void* out, u32 size, u32 version);

// What the manager calls in other modules.
using BeginHook = void(void* argument);
using TaskClassHook = void(i8 taskClass, void* argument);

// The four numbers of a call of `ncalloc`.
struct AllocRequest {
    u16 net;
    u16 node;
    u16 type;
    u16 sub;

    bool operator==(const AllocRequest&) const = default;
};

namespace alloc {

inline constexpr u16 managerNet = 0x8000;
inline constexpr u16 any = 0xFFFF;

constexpr AllocRequest service(u16 code)
{
    return {managerNet, any, any, code};
}

inline constexpr AllocRequest ncList = service(0xFFFF);           // nc_list_head
inline constexpr AllocRequest configuration = service(0xFFFE);    // the copy of "vrd7cfg"
inline constexpr AllocRequest cncAction = service(0xFFFD);        // PackageActionFunction
inline constexpr AllocRequest parStructAction = service(0xFFFC);  // ParStructActionFunction
inline constexpr AllocRequest ncLinkArea = service(0xFFFB);       // shared with the engineering tool
inline constexpr AllocRequest messageText = service(0xFFF8);      // MessageTextFunction
inline constexpr AllocRequest fbTrace = service(0xFFF7);          // FbTraceFunction
inline constexpr AllocRequest cncAxes = service(0xFFF6);          // a u32 count, then the addresses of user records
inline constexpr AllocRequest enterError = service(0xFFF5);       // EnterErrorFunction
inline constexpr AllocRequest parTrace = service(0xFFF4);         // ParTraceFunction
inline constexpr AllocRequest hardwareIdentity = service(0xFFF3); // HardwareIdentityFunction
inline constexpr AllocRequest interfaces = service(0xFFF1);       // the manager's interface tables
inline constexpr AllocRequest qlwAction = service(0xFFEF);        // PackageActionFunction

inline constexpr AllocRequest simulationGroup{managerNet, any, 0xFFF1, 1};
inline constexpr AllocRequest firstZwiGroup{managerNet, any, 0xFFF0, 1};
inline constexpr AllocRequest secondZwiGroup{managerNet, any, 0xFFF0, 2};
inline constexpr AllocRequest diagnosticsAction{0x8FFF, any, any, 0xE000}; // XtvActionFunction

inline constexpr AllocRequest multiAxisTrace{managerNet, 1, ncMULTI_AX_TRACE_OBJECT, 1};
inline constexpr AllocRequest diagnosticsTrace{managerNet, 1, ncMULTI_AX_TRACE_OBJECT, 2};
inline constexpr AllocRequest netGlobal{managerNet, 1, ncNET_GLOBAL_OBJECT, 1};

// What a drive has besides its objects. For a user area `sub` is (channel + 1) << 12 | task class << 8 | length.
inline constexpr u16 userOutput = 0x100;
inline constexpr u16 userInput = 0x101;
inline constexpr u16 reservedUserOutput = 0x102; // the exchange object follows with the network initialisation
inline constexpr u16 reservedUserInput = 0x103;
inline constexpr u16 networkTime = 0x110;

// For an object of a drive, `type` is its NcObjectType and `sub` its channel + 1.
constexpr AllocRequest ofDrive(ModuleKind kind, u8 interfaceIndex, u8 node, u16 type, u16 sub)
{
    return {raw(kind), static_cast<u16>(interfaceIndex << 8 | node), type, sub};
}

// The mode of `ncaccess` that only looks an object up and does not take it into use.
inline constexpr u16 lookUpOnly = 0x40;

} // namespace alloc

// The manager's element in the chain at the anchor record. It may lie at any address, so its addresses are plain
// numbers: see Addr32::bits().
struct [[gnu::packed]] nc_list_ele {
    static constexpr u8 layoutVersion = 2;
    static constexpr u8 managerOwner = 128;

    u8 version;
    u8 owner;
    u32 nc_list;
    u32 ncalloc; // an NcAllocFunction; 0 while the manager has not started
    u32 next;
    u32 spare0;
    u8 reserved0[22];
    u32 nc_link_area;
    u32 ncaccess; // an NcAccessFunction
    u32 spare1;
    u8 reserved1[10];
};
VRD7_FIELD_AT(nc_list_ele, next, 10);
VRD7_FIELD_AT(nc_list_ele, nc_link_area, 40);
VRD7_SIZE_IS(nc_list_ele, 62);

// The platform's generic NC action goes through this record.
struct nc_action_rec {
    u16 entry_count;
    u16 reserved;
    Addr32<NcActionFunction> ncaction;
    Addr32<void> unused;
    Addr32<SafeMotionActionFunction> skv_action;
};
VRD7_SIZE_IS(nc_action_rec, 16);

struct nc_obj_head {
    // The bits of `obj_flags`. While any is set, the MC library answers busy.
    static constexpr u8 takenByNcTest = 0x01;
    static constexpr u8 reservedAgainstLibrary = 0x80;

    Addr32<void> p_user; // its first word points back here
    Addr32<nc_obj_head> self;
    Addr32<nc_action_rec> p_action_rec;
    HardwareId hw_id;
    u8 obj_flags;
    u8 cyc_active;  // the drive has the object's channel
    u8 mc_disabled; // the MC library leaves the object alone
    NcObjectType obj_type;
    u16 channel;
    u8 deployed;
    u8 fb_blocked; // the drive has reported that it lacks the object's channel
    u16 reserved;
    Addr32<nc_mod_head> p_mod;
    Addr32<nc_obj_head> p_next; // within its module
    Addr32<void> p_mc_obj;      // the MC library's own record of the axis
    Addr32<McAxisCfg> p_axis_cfg;
    Addr32<msg_text_req> p_msg;

    bool is_real_axis() const { return obj_type == ncAXIS; }
    bool is_virtual_axis() const { return obj_type == ncV_AXIS; }
    bool is_axis() const { return is_real_axis() || is_virtual_axis(); }

    // The NC test can swap the user record for a copy, so do not keep these beyond a call.
    UserRecordHeader& user_header() const { return *p_user.as<UserRecordHeader>(); }
    VRD7AXIS_typ& axis() const { return *p_user.as<VRD7AXIS_typ>(); } // of an axis only
    McAxisCfg& cfg() const { return *p_axis_cfg; }                    // likewise
};
VRD7_FIELD_AT(nc_obj_head, hw_id, 12);
VRD7_FIELD_AT(nc_obj_head, deployed, 20);
VRD7_FIELD_AT(nc_obj_head, p_mc_obj, 32);
VRD7_SIZE_IS(nc_obj_head, 44);

struct nc_mod_head {
    ModuleKind mod_kind;
    u8 node_nr;
    u8 if_idx;
    u8 reserved0[3];
    u8 chan_cnt; // the highest deployed channel + 1
    u32 reserved1;
    Addr32<nc_obj_head> p_first_obj;
    Addr32<nc_mod_head> p_next;
    Addr32<McActionFunction> mc_ncaction;
    CycDataChan cyc_data[channelsPerDrive];
    // By drive channel and send channel: the drive has stopped sending. The manager sets, the MC library clears.
    u8 send_deactivated[channelsPerDrive][8];
    // By drive channel: bit 26 of the status word as the drive last sent it, which the drive defines. The manager sets.
    u8 status_bit26[channelsPerDrive];
    u8 reserved2[66];
    u8 cyc_enabled; // the cyclic data of the module are valid
    u16 reserved3;
    u32 cycle_us; // of the drive's network, once its cyclic operation is set up
    u32 prescale; // the drive is served in every so many of these cycles
    u8 hardware_info_valid;
    u8 cycle_time_mode; // of the drive, as its interface is configured
    u8 reserved4[2];
    HardwareInfo hardware_info;
};
VRD7_FIELD_AT(nc_mod_head, chan_cnt, 7);
VRD7_FIELD_AT(nc_mod_head, mc_ncaction, 20);
VRD7_FIELD_AT(nc_mod_head, cyc_data, 24);
VRD7_FIELD_AT(nc_mod_head, cyc_enabled, 273);

struct TaskClassEntry {
    u32 tc_cycle_us; // 0 while the manager has no task in the class
    u32 slot;        // the manager's own; in entry 0 the number of the NC task class
};

struct nc_list_head {
    u16 revision; // MC_NC_LIST_REV
    u16 nc_sw_version;
    u16 mod_cnt;
    u16 obj_cnt; // nine for each module, plus one
    u32 reserved;
    Addr32<nc_mod_head> p_mod;
    Addr32<nc_obj_head> p_obj;
    // The MC library writes each argument before its hook; the manager reads them without a lock.
    Addr32<BeginHook> begin_hook; // called once in every NC cycle
    Addr32<void> begin_hook_arg;
    Addr32<TaskClassHook> tc_hook; // called in the other task classes that handle cyclic data
    Addr32<void> tc_hook_arg;
    u32 tick_cnt;                   // the operating system's tick counter at the start of this NC cycle
    u32 tick_us;                    // its period
    TaskClassEntry task_classes[9]; // by task class; entry 0 stands for the NC task class
};
VRD7_FIELD_AT(nc_list_head, p_mod, 12);
VRD7_FIELD_AT(nc_list_head, begin_hook, 20);
VRD7_FIELD_AT(nc_list_head, task_classes, 44);

// What a HardwareIdentityFunction tells of the drive of an axis.
struct HardwareIdentity {
    static constexpr u32 version = 1;

    u8 valid;
    u8 network_init;
    u8 hardware_type;
    u8 product_type;
    u16 drive_version;
    u8 reserved;
    HardwareId hw_id;
};
VRD7_SIZE_IS(HardwareIdentity, 8);

// Asks the manager to call a function in every cycle of a task class.
struct TaskClassFunctionRequest {
    static constexpr u16 installed = 0;
    static constexpr u16 failed = 1;
    static constexpr u16 pending = 0xFFFF;

    u16 status;
    u8 task_class;
    u8 reserved;
    Addr32<TaskClassHook> function;
    Addr32<void> argument;
};
VRD7_SIZE_IS(TaskClassFunctionRequest, 12);

} // namespace vrd7
