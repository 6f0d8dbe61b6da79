// The manager's three main records: the one `nc_list`, an `nc_mod` for each drive and the NC objects. They lie in one
// allocation that lives as long as the manager. Each area of the manager keeps its own state in one member, declared
// in a light header of its folder.
#pragma once

#include "nc_manager/boot/state.h"
#include "nc_manager/channels/records.h"
#include "nc_manager/commands/command.h"
#include "nc_manager/config/init_par.h"
#include "nc_manager/config/nc_cfg.h"
#include "nc_manager/config/network_init_par.h"
#include "nc_manager/coupling/records.h"
#include "nc_manager/diagnostics/state.h"
#include "nc_manager/dictionary/text_catalog.h"
#include "nc_manager/errors/state.h"
#include "nc_manager/firmware/state.h"
#include "nc_manager/nc_link/area.h"
#include "nc_manager/nc_link/state.h"
#include "nc_manager/net_cyc/state.h"
#include "nc_manager/objects/fifo.h"
#include "nc_manager/objects/man_flags.h"
#include "nc_manager/safety/state.h"
#include "nc_manager/startup/os_functions.h"
#include "nc_manager/tasks/idle_message.h"
#include "nc_manager/tasks/state.h"
#include "nc_manager/trace/state.h"
#include "nc_manager/transfer/par_init.h"
#include "nc_manager/transfer/state.h"
#include "nc_manager/zwi/state.h"
#include "platform/anchor.h"
#include "shared/axis_cfg.h"
#include "shared/hand_over.h"
#include "shared/mod_obj_user.h"
#include "shared/nc_records.h"

#include <array>
#include <span>

namespace vrd7 {
struct ncNET_GLOBAL;
}

namespace vrd7::man {

struct nc_chan_blk;
struct nc_list;
struct nc_mod;

// A module's objects are its real axes, its virtual axes and its channel objects, each by channel.
inline constexpr unsigned axes_per_module = 2 * channelsPerDrive;
inline constexpr unsigned objects_per_module = 3 * channelsPerDrive;

enum class motion_library : u8 { none, mc, other_package };

// How a drive is reached when not over POWERLINK.
enum class zwi_kind : u8 { none, zwi, simulated };

// An object without a deployment record that a client took into use is checked once against the drive's channels.
enum class unmapped_use : u8 { none, unchecked, checked };

struct nc_obj : nc_obj_head {
    // The bits of `in_use`.
    static constexpr u8 handed_out = 0x01;
    static constexpr u8 not_operational = 0x02;

    bool used = false; // operational: actions are accepted
    u8 in_use = 0;
    unmapped_use unmapped = unmapped_use::none;
    bool nc_tested = false; // the NC test has given it a command, and watches its record since
    // The NC task watches the drive's status for the end of the parameter sequence in `cfg().xfer`. The flag lies
    // here, where the cycle reads anyway, and not with the sequence, whose line the cycle need not load for it.
    bool sequence_watch = false;
    u16 user_size = 0; // of the user record, whose own size word the user can overwrite
    nc_depl_rec* p_depl = nullptr;

    nc_command cmd;
    nc_command hprio;
    u16 init_done_bits = 0; // the parameter groups that are initialised

    nc_fifo<std::array<error_fifo_entry, error_fifo_capacity>> error_fifo;
    bool error_overflow = false; // a record was lost since the FIFO last ran empty

    nc_link_object link;

    nc_mod& mod() const;
    nc_list& list() const;
    nc_chan_blk& chan() const;
    nc_obj& partner() const; // of an axis: the other axis of its channel
    nc_obj& channel_object() const;
    bool has_client() const; // of an axis: whether the NC cycle is to keep its record up to date

    mod_obj_user& channel_record() const { return *p_user.as<mod_obj_user>(); } // of a channel object only
    bool user_record_intact() const { return user_header().nc_obj.get() == this; }
};

// One of the three channels of a drive.
struct nc_chan_blk {
    bool enabled = true; // until the drive reports that it lacks the channel
    u8 channel = 0;
    bool deployed = false;         // one of its axes is
    bool has_virtual_axis = false; // deployed, or addressed by an init-parameter module
    u8 simulation = 0;             // the mode of a simulated channel, else 0
    zwi_channel* zwi = nullptr;    // null unless an interface module serves the channel
    u32 drive_status = 0;          // the status word of the latest valid cyclic frame
    u32 traced_status = 0;
    err_rec cmd_err{}; // of the running command
    channel_commands commands;
    NetCycChan net_cyc;
    channel_object_state work;
};

struct nc_mod : nc_mod_head {
    nc_list* list = nullptr;
    zwi_kind on_zwi = zwi_kind::none;
    u8 simulation = 0; // of a simulated drive: the mode of its channels that name none
    control_word man_flags;
    motion_library mc_lib_mode = motion_library::none;
    err_rec init_err{}; // the drive is never brought up, and its objects are handed out with Status::initError
    err_rec net_err{};  // of the running network or basis initialisation

    network_init_par network_init;
    network_state net;
    drive_hardware hardware;
    drive_download download;
    net_trace_source trace;

    net_time_watch time_watch;
    cycle_timing timing;
    u8 unchecked_objects = 0; // under `cs_glvar`; see unmapped_use
    u16 pending_switches = 0; // of its axes' records, for the NC test; changed under `cs_glvar`, read without

    nc_chan_blk channels[channelsPerDrive];
    bool network_control_requested = false; // by the first NC action: the NC task is to switch the live sign on
    bool reserved_par_ids_allowed = false;  // for every request, not only for those that ask for them
    bool trace_downloads = false;           // each parameter of a data-block download goes into the network trace
    u16 parallel_cam_count = 0;             // running transfers; changed under `cs_glvar`, read without
    nc_action_rec action_rec{};

    plk_station plk;
    cyc_par_chan cyc[channelsPerDrive];
    acyc_chan acyc;
    second_class_inputs second_class;
    par_init_state par_init;

    std::span<nc_obj, objects_per_module> objects() const
    {
        return std::span<nc_obj, objects_per_module>{static_cast<nc_obj*>(p_first_obj.get()), objects_per_module};
    }
    std::span<nc_obj, axes_per_module> axes() const { return objects().first<axes_per_module>(); }
    std::span<nc_obj, channelsPerDrive> real_axes() const { return objects().first<channelsPerDrive>(); }
    std::span<nc_obj, channelsPerDrive> virtual_axes() const { return axes().last<channelsPerDrive>(); }
    std::span<nc_obj, channelsPerDrive> channel_objects() const { return objects().last<channelsPerDrive>(); }

    nc_obj& real_axis(unsigned channel) const { return real_axes()[channel]; }
    nc_obj& virtual_axis(unsigned channel) const { return virtual_axes()[channel]; }
    nc_obj& channel_object(unsigned channel) const { return channel_objects()[channel]; }

    // Null for a type or a channel that no drive has.
    nc_obj* find_object(u16 type, unsigned channel) const;

    bool has_init_error() const { return init_err.number != Error::none; }
    bool has_net_error() const { return net_err.number != Error::none; }
    bool on_powerlink() const { return on_zwi == zwi_kind::none; }
    // As the configuration has it: a simulated drive stays on its POWERLINK interface.
    ModuleKind configured_kind() const { return on_zwi == zwi_kind::zwi ? ModuleKind::zwi : ModuleKind::powerlink; }
};

struct nc_list : nc_list_head {
    man::os_fn os_fn;
    plk_functions plk_fn;
    file_functions file_fn;
    bool file_fn_ok = false; // all of them are bound
    const kx::Anchor* anchor = nullptr;
    ncmod_props own_module;
    bool simulation_target = false;
    motion_library mc_lib_mode = motion_library::none;
    control_word man_flags;
    err_rec init_err{}; // the start-up error: it goes into every object, and no drive is brought up

    nc_cfg_summary cfg;
    network_init_par network_init;
    basis_init_state basis_init;
    bool sysmod_dl_busy = false; // firmware goes to all drives, and the cyclic tasks hold back their work
    initpar_templates templates;
    text_catalog texts;
    net_trace_state net_trace;
    std::span<PlkIfInfo> plk_ifs;          // by the index of the POWERLINK interface
    std::span<nwc_brc_rec> plk_broadcasts; // likewise
    coupling_state coupling;
    zwi_state zwi;
    bool skv_found = false;  // some drive has a safe motion controller
    bool sios_avail = false; // the controller has a microsecond I/O system that may be used
    u8 sios_mode = 0;        // see sios_parameter_channels
    u32 sios_tick_us = 0;
    microsecond_task_state sios;
    parallel_cam_state parallel_cam;

    MutableBytes buffer;      // for the idle task, of the length that vrd7cfg gives
    par_init_list trace_list; // what the idle task writes to a drive before a trace
    mutrc_state mutrc;

    nc_fifo<std::span<nc_idle_msg>> hprio_fifo; // commands that the idle task takes between two steps of other work
    bool hprio_message_posted = false;          // the idle task has been told of them; both under `cs_glvar`
    kx::Ident idle_fifo_id = 0;
    kx::Ident cs_cmd = 0;       // command slots and channel locks, through sem_alloc
    kx::Ident cs_net_trace = 0; // the trace ring; may be entered inside the others
    kx::Ident cs_glvar = 0;     // command queues, error records, the status in the axis records
    kx::Ident cs_nwc = 0;       // network coupling

    u8 nc_tc = 1; // the NC task class
    cycle_timing timing;
    manager_state cyc_state = manager_state::idle;
    manager_state cyc_target = manager_state::idle;
    u32 nc_tick = 0;         // counts NC cycles
    bool in_mc_hook = false; // the MC library's begin hook is running
    u32 system_time = 0;     // microseconds: the network's time, or the controller's when there is none
    bool no_network_time = false;

    nc_task_rec idle_task;
    nc_task_rec cyclic_task;
    nc_task_rec nc_link_task;
    task_class_slot task_class_slots[kx::taskClassCount];

    xtv_nc_list xtv;

    nc_link_area nc_link;
    nc_link_work* nclink_work = nullptr; // once the NC link table exists
    bool nclink_init_req = false;
    safety_log_state skv_log;

    // The module of the trace object and the manager object. It stands for no drive and is not among `modules()`.
    nc_mod manager_mod{};

    std::span<nc_mod> modules() const { return {static_cast<nc_mod*>(p_mod.get()), mod_cnt}; }
    // The objects of all modules, then the trace object and the manager object, which `obj_cnt` leaves out.
    std::span<nc_obj> objects() const { return {static_cast<nc_obj*>(p_obj.get()), obj_cnt + 1u}; }
    nc_obj& trace_object() const { return objects()[obj_cnt - 1u]; }
    nc_obj& manager_object() const { return objects()[obj_cnt]; }
    ncNET_GLOBAL& net_global() const { return *manager_object().p_user.as<ncNET_GLOBAL>(); }

    // By its configured address; null when there is no such drive.
    nc_mod* find_module(ModuleKind kind, unsigned if_idx, unsigned node_nr) const;

    task_class_slot& slot_of(unsigned task_class) { return task_class_slots[task_class - 1]; }
    bool has_init_error() const { return init_err.number != Error::none; }
    // The operating system's tick counter, now.
    u32 ticks() const { return anchor->ticks; }
};

// For the entries that are not given the list. Null until start-up has created the message FIFO.
extern nc_list* p_nc_list_GLOBAL;

inline nc_mod& nc_obj::mod() const
{
    return *static_cast<nc_mod*>(p_mod.get());
}

inline nc_list& nc_obj::list() const
{
    return *mod().list;
}

inline nc_chan_blk& nc_obj::chan() const
{
    return mod().channels[channel];
}

// A real axis always has a client. A virtual axis without a deployment record is reached only by an init-parameter
// module that names it, after which a program may take it with `ncalloc`, or by the NC test through the table of all
// user records, which marks it in use at a take-over and as tested at any other command. Nobody else knows the address
// of its record or gives it actions, and the MC library leaves an axis without a deployment record alone.
inline bool nc_obj::has_client() const
{
    return is_real_axis() || chan().has_virtual_axis || (in_use & handed_out) != 0 || unmapped != unmapped_use::none ||
           observe(nc_tested);
}

inline nc_obj& nc_obj::partner() const
{
    return is_real_axis() ? mod().virtual_axis(channel) : mod().real_axis(channel);
}

inline nc_obj& nc_obj::channel_object() const
{
    return mod().channel_object(channel);
}

// As the configuration names the interface of a drive.
std::string_view interface_name(const nc_mod& mod);

// The object behind an address from another module, or why there is none.
struct found_object {
    Status status = Status::ok;
    nc_obj* object = nullptr;
};

// `handle` is the address of any word that holds the address of an object.
found_object object_of_handle(const void* handle);
// As above, and the object's user record must be `user_record`.
found_object object_of_user_record(const void* user_record);

} // namespace vrd7::man
