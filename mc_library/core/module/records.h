// The library's own records of each drive (McNode), drive channel (McMod) and axis (McObj). They live in the one block
// of McList from the init entry to the exit entry. An area of the library that keeps state here adds it as one member,
// a struct in a header of its own.
#pragma once

#include "mc_library/core/axis/axis_state.h"
#include "mc_library/core/axis/endless_position.h"
#include "mc_library/core/axis/modulo.h"
#include "mc_library/core/axis/plcopen_parameters.h"
#include "mc_library/core/axis/shadows.h"
#include "mc_library/core/cyclic/cyclic_data.h"
#include "mc_library/core/module/frame_profile.h"
#include "mc_library/core/module/network_entries.h"
#include "mc_library/core/module/par_id_tab.h"
#include "mc_library/core/probe/trigger_slots.h"
#include "mc_library/core/resources/pools.h"
#include "mc_library/drive_fb_apps/cyclic_move/axis_record.h"
#include "mc_library/sync_motion/cam_table/cam_table.h"
#include "shared/axis_cfg.h"
#include "shared/coupling_records.h"
#include "shared/fb_ids.h"
#include "shared/nc_records.h"
#include "shared/par_list.h"
#include "shared/transfer_records.h"

namespace vrd7::mc {

struct McList;
struct McMod;

struct McNode {
    McList* mc_list = nullptr;
    nc_mod_head* nc_mod = nullptr;
    const CycFrameProfile* profile = &canFrames;
    std::span<McMod> channels;
    u16 if_node_idx = 0;    // its place among the drives of its interface that the library handles
    f32 rate_factor = 0.0F; // the drive's cycle time in seconds
};

// The set-up of the cyclic data of a channel.
enum class ChannelState : u16 {
    awaitNetwork = 0,
    sendTelegram = 4,
    awaitTelegram = 5,
    checkFrames = 6,
    sendMultiplexer = 7,
    awaitMultiplexer = 8,
    running = 9,
    failed = 255,
};

// What the begin hook's pass over the axes has found of a channel's real axis, for its pass over the channels.
enum class RealAxisSeen : u8 {
    absent = 0,            // off the network, or its record has lost its link
    present = 1,           // on the network and bound to its record
    driveLacksChannel = 2, // the drive has reported that it lacks the channel
};

// Shared by the real and the virtual axis of the channel.
struct McMod {
    static constexpr u8 extEncoderCount = 4;

    std::span<McObj, 2> axes() const;

    McObj* real_obj = nullptr; // the virtual axis follows it
    bool mc_disabled = false;  // the library does not handle the channel
    bool cyc_ready = false;    // it is running; for the other tasks
    bool was_set_up = false;   // since the library was initialised
    ChannelState cyc_state = ChannelState::awaitNetwork;
    RealAxisSeen real_axis_seen = RealAxisSeen::absent;

    PlainLock lockMcModZkn;        // the drive function-block instances
    KeyedLock lockCyclData;        // the cyclic read and write slots
    KeyedLock lockPowerMeter;      // the one power meter
    KeyedLock lockPositionSend;    // `pos_send`; reach these two through AxisView, which knows about CAN
    KeyedLock lockPositionReceive; // `pos_receive`
    KeyedLock compensation_sema;   // one compensation check of the cam automat at a time
    KeyedLock velocity_control;    // the one velocity control of the drive's speed controller
    KeyedLock compensation_lock;   // the one compensation of the mechanical deviation of the position

    PosSendEntry pos_send[sendChannelCount];
    PosReceiveEntry pos_receive[receiveChannelCount];
    ZknPools zkn;
    TriggerSlots triggers;
    ExtEncoder ext_encoders[extEncoderCount];
    CamTable cam_table;
    // Of each external encoder, whether the exchange keeps its record up to date. The flags sit beside the cyclic data,
    // which the exchange reads in every cycle, and not in the encoders, whose lines it would fetch only to find them
    // off.
    bool ext_active[extEncoderCount] = {};
    CyclicData cyclic;
    TelegramRequests telegram;

    u16 par_sequ_len[10] = {}; // the entries of each parameter sequence that has been downloaded, from index 1
};

// A phase or an offset shift of a coupled axis.
struct ShiftState {
    KeyedLock lock; // one shift of a kind at a time
    u16 state = 0;
    bool unsynced = false; // it was started while the axis was not coupled
    bool reset = false;    // a new coupling has reset its target

    bool isRunning() const { return state > 1; }
};

// What the coupling in force follows.
struct CouplingState {
    FbId aut_data_owner = FbId::none; // whose cam automat list the drive accepted last
    bool aut_shadow_invalid = false;  // `aut_shadow` may hold values that the drive never got
    bool aut_valid_when_done = false; // the list under way makes it valid again
    AxisRef master = nullptr;
    ParId master_par_id = ParId::none;     // none: the position of `master`
    ParId aut_master_par_id = ParId::none; // what the automat was told to follow
    f32 master_max_speed = 0.0F;
};

// A claim of the axis, as AxisView makes it.
struct AxisClaim {
    FbId by = FbId::none;
    u8 move_no = 0;
    bool ahead = false; // made before the block's first list, which has yet to go out
};

// What is touched in every cycle comes first.
// The stop that follows a start that the drive has not answered: see haltAfterLostAnswer().
enum class UnansweredHalt : u8 { none, stopSent, stands };

struct McObj {
    nc_obj_head* nc_obj = nullptr;
    McMod* mc_mod = nullptr;

    InitState init_state = InitState::fresh;
    bool init_done = false;       // the initialisation has ended, well or not
    bool init_req_busy = false;   // the axis init or the channel set-up waits for the drive
    bool net_phase_seen = false;  // the drive was booting while its channel was not yet known
    bool restart_seen = false;    // the drive had restarted when the axis was last initialised
    bool renewal_due = true;      // what the library remembers of the drive has yet to be renewed
    bool init_error_held = false; // ErrorStop holds an init error, and MC_Reset ending it restarts the init
    bool deployed = false;        // that of the NC object, which the manager deploys before the library starts

    // Who moves the axis. A block claims it when it sends its command and is confirmed when the drive has taken that.
    PlainLock lockMcObj; // held within one call, while these fields change
    AxisState state_word = AxisState::notInitialised;
    AxisState pending_state = AxisState::notInitialised; // what the last claim leads to
    FbId move_owner = FbId::none;
    FbId move_owner2 = FbId::none;  // who claimed last
    u8 abort_cnt = 0;               // the number of the owner's movement
    u8 abort_cnt2 = 0;              // the number of the last claim
    u8 last_move_no = 0;            // the number given out last, also to a claim that has been withdrawn since
    u8 claims_since_seizure = 0;    // numbers given out since; only these claims can still be confirmed
    bool claim_ahead = false;       // the last claim was made before its block's first list, which has yet to go out
    AxisClaim earlier_claim;        // the claim before the last, which is the last again when that one is withdrawn
    u8 stop_no = 0;                 // the number of the last seizure by a block: a stop, a homing, a switching off
    bool state_fix_pending = false; // the owner has failed, so the cycle must see to the state word
    bool power_on = false;          // MC_Power holds the controller on, and losing it means ErrorStop
    bool stop_switches_off = false; // the stop sent last ends with the controller off

    bool home_done = false;     // a homing has ended, and the bookkeeping is to start anew
    bool pos_hold = false;      // the bookkeeping rests while the axis is homed
    bool pos_init_done = false; // it has been started after a homing
    u8 pos_restarts = 0;        // counts those starts, for the readers that keep their own period offset
    f32 last_speed = 0.0F;      // the last actual speed that was not 0
    ModuloRec modulo;
    EndlessPosition endless;
    PlcopenParameters plcopen;

    McList* mc_list = nullptr;
    McNode* mc_node = nullptr;
    const McParIdTab* par_ids = nullptr;

    f32 vel_factor = 0.0F; // the overrides as the program wants them
    f32 acc_factor = 0.0F;
    f32 speed_limit_pos = 0.0F; // in drive units
    f32 speed_limit_neg = 0.0F;
    u8 home_mode_init = 0; // as the axis record had them when it was initialised
    u8 home_option_init = 0;
    u32 drive_cycle_us = 0;
    u32 cyc_data_us = 0;
    char text_module[12] = {}; // the default error-text module

    KeyedLock lockMcObjParArray; // `par_list`, `par_value` and the axis record's service area, until the drive answers
    KeyedLock setup_sema;        // a setup run holds the axis, and no list is sent
    u32 par_value = 0;           // the value of a single read or write
    ParList par_list{};
    bool movement_listed = false;      // the last holder of the list lock has sent a movement
    FbId movement_sender = FbId::none; // the block that sent it
    // The stop of that movement, when its list went unanswered.
    UnansweredHalt unanswered_halt = UnansweredHalt::none;
    NwcActionRec nwc_action{.done = 1}; // sets up a send or a receive channel, under the list lock

    KeyedLock datbl_sema; // `datbl_rec`, until the manager answers; see DataTransfer
    datbl_user datbl_rec{};

    AxisDynamics basis_move_par{}; // the shadow of the basis-movement values
    DriveShadows shadows;
    AutDataShadow aut_shadow;

    CouplingState coupling;
    ShiftState phase_shift;
    ShiftState offset_shift;
    u8 load_limit_mask = 0; // the inputs of the torque limiter that blocks hold
    CyclicMoveRecord cyclic_move;
};

inline std::span<McObj, 2> McMod::axes() const
{
    return std::span<McObj, 2>{real_obj, 2};
}

} // namespace vrd7::mc
