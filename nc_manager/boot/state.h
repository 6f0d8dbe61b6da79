// How far a drive module has come on its way into the network, and what the initialisation keeps meanwhile.
#pragma once

#include "nc_manager/boot/par_list.h"
#include "nc_manager/hardware/state.h"
#include "platform/powerlink.h"
#include "shared/errors.h"

namespace vrd7::man {

enum class net_phase : u8 {
    none = 0, // not initialised: switched off, failed or lost
    started = 1,
    reading_boot_states = 9,
    reading_identity = 10,
    resetting = 20,
    boot_loader_download = 30,
    boot_loader_download_without_restart = 31,
    system_download = 40,
    system_download_without_restart = 41,
    starting_system = 50,
    default_values = 60,
    parameter_tables = 70,
    hardware_info = 80,
    initialised = 90,
};

// The steps of a drive's network initialisation, which can begin at any of them.
enum class init_step : u16 {
    read_boot_state = 0,
    reset = 100,
    identify = 200,
    firmware = 300,
    start_system = 400,
    cyclic_operation = 500,
    synchronise = 600,
    parameters = 700,
    hardware_info = 750,
    done = 800,
    rejoin = 900, // the drive was initialised before, and is back with its operating system still running
};

// What a drive runs. It may answer with other values too.
enum class boot_state : u16 {
    unknown = 0,
    boot_loader = 16,
    boot_loader_to_reset = 17, // the manager's own mark: in the boot loader, and to be reset all the same
    operating_system = 32,
};

// The numbers are those that the network trace shows.
enum class monitor_state : u16 {
    ending_commands = 0,
    polling = 100,
    reading_boot_state = 110,
    choosing_step = 200,
    posting_init = 300,
    initialising = 310,
    awaiting_absence = 400, // the drive answers, but is not to be initialised automatically
    parking = 1000,         // these three serve a basis initialisation
    parking_commands = 1100,
    parked = 1200,
};

// The monitor sets `posted`, the idle task `answered`.
enum class idle_request : u8 { none, posted, answered };

// A user's request to initialise this drive.
enum class init_request : u8 { none, made, running };

struct network_monitor {
    monitor_state state = monitor_state::ending_commands;
    std::optional<monitor_state> traced_state;
    idle_request idle = idle_request::none;
    u32 countdown = 0; // NC cycles until the next look at the drive
    init_step start_step = init_step::read_boot_state;
    bool locked = false; // an initialisation has begun, so the monitor starts none of its own
    init_request request = init_request::none;
    bool with_reset = false;
    bool was_initialised = false; // when the request was made
};

// A module's part in a basis initialisation.
enum class basis_role : u8 {
    undecided, // takes part, as all do in the one after start-up
    taking_part,
    parked, // stays initialised, and only rests meanwhile
    excluded,
};

enum class boot_read_step : u8 { none, await_station, send, await_answer, pause };

// How the data of a drive's system modules are still to be read.
enum class sysmod_road : u8 { none, acyclic, cyclic_wait, cyclic_list };

// What the idle task keeps while it serves many drives in turn.
struct boot_work {
    bool busy = false;
    u32 started_at = 0; // the tick from which the current time-out counts
    boot_read_step read_step = boot_read_step::none;
    u32 paused_at = 0;
    bool read_failed = false; // the last read of the boot state
    bool commanded = false;   // by the last change of all boot states
    bool placed = false;      // a request outside the list waits for its response
    sysmod_road road = sysmod_road::none;
    u32 seen_net_time = 0;
    boot_par_list list;
};

// The last values that went into the network trace, which shows only changes.
struct traced_values {
    std::optional<pl::State> station_state;
    std::optional<u32> drive_status;
    std::optional<u32> status_bits;
};

struct network_state {
    net_phase phase = net_phase::none;
    net_phase last_final_phase = net_phase::none; // none, started or initialised
    bool init = false;                            // the network initialisation is done
    bool ok = false;
    u8 channel_count = 0; // that the drive has, once it is known
    init_step reached_step = init_step::read_boot_state;
    man::boot_state boot_state = boot_state::unknown;
    u32 station_value = 0; // see pl::Action::getStationValue

    // The drive watches the network, or has been asked to. The default values turn that off, and the module's next NC
    // action turns it on.
    bool live_sign_on = false;

    bool needs_download = false;    // marked by the download of a system module
    bool unusable_firmware = false; // so there is no automatic initialisation
    bool os_in_vrd7sys = false;     // the download found an operating system for this hardware

    basis_role role = basis_role::undecided;
    bool withdrawn = false; // from the running basis initialisation, by an NC action
    // The running basis initialisation has given the drive up for a reason that is in its objects already. This is a
    // mark of its own and not a network error number: a drive may refuse with any number, 0xFFFF too.
    bool failure_reported = false;

    network_monitor monitor;
    boot_work work;
    traced_values traced;
};

// In nc_list.
struct basis_init_state {
    bool has_run = false; // only the first basis initialisation traces the surroundings and brings the interfaces up
    bool drive_present = false;
    bool vrd7sys_handled = false; // the download has found that module
    bool tc1_output_synchronous = false;
};

} // namespace vrd7::man
