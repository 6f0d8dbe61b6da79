// Reading a drive's boot state, and moving the drive between its boot loader and its operating system. All but the
// first two functions block the idle task; false means that the module's network error holds the reason.
#pragma once

#include "nc_manager/boot/state.h"

namespace vrd7::man {

struct nc_list;

// How long a drive may take to come up in a boot state.
inline constexpr u32 boot_timeout_ticks = 4500;

// The burn status of a drive that holds a new system module and has not been restarted since.
inline constexpr u8 burn_finished = 16;

// A drive that is not on POWERLINK is always in cyclic operation.
pl::State get_plState_and_write_change_into_net_trace(nc_mod& mod);
bool allows_acyclic(nc_mod& mod);

// A single read without resends, which reports into `err`.
bool ReadBootState_OneTime(nc_mod& mod, err_rec& err);

// Reads until the drive answers, for 45 seconds at most.
bool ReadBootState_WithLoop(nc_mod& mod);
// Likewise, for a drive that first has to be told its node number.
bool SelectSwNodeNr(nc_mod& mod);
// The first read of a network initialisation, which takes whichever of the ways the drive needs.
bool ReadBootStateStepFunction(nc_mod& mod);

// By the last ChangeBootStateAllNcMod.
enum class which_drives : u8 { all, commanded, not_commanded };

// Reads from the good drives side by side.
void ReadBootStateAllNcMod(nc_list& list, which_drives which = which_drives::all);

// Give an error to a drive that was read in another state.
bool check_boot_state(nc_mod& mod, boot_state expected);
void TestBootStateAllNcMod(nc_list& list, boot_state expected);

// The boot loader expects this value, and not the boot state that it leads to.
inline par_request start_system_request()
{
    return par_write(ParId::changeBootState, u16{24}).with_resends(0);
}

struct boot_state_change {
    boot_state target; // the boot loader or the operating system
    bool skip_if_reached = true;
    bool for_download = false; // only the drives that need one; their network phase stays
};

// Commands the change and reads the boot state until it is done.
bool ChangeBootState(nc_mod& mod, boot_state_change change);
// Only commands it. True when there was a drive to command, whose boot state must then be read again.
bool ChangeBootStateAllNcMod(nc_list& list, boot_state_change change);

// The change that an initialisation begins with. The manager's flags can waive it, or ask for it in the boot loader
// too.
bool reset_into_boot_loader(nc_mod& mod);
void reset_all_into_boot_loader(nc_list& list);

// After a reset of several drives: reads those first, then the others, which may have been cut off meanwhile.
void read_boot_states_after_reset(nc_list& list);

// Where the manager may not restart drives after a download: fails for one that still waits to be switched off and on.
bool TestVordanResetAfterNcSysDL_NcMod(nc_mod& mod);
void TestVordanResetAfterNcSysDL_AllNcMod(nc_list& list);

// Ends any data-block transfer that the drive still has open.
bool abort_drv_block_access(nc_mod& mod);

} // namespace vrd7::man
