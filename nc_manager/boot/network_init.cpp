#include "nc_manager/boot/network_init.h"

#include "nc_manager/boot/boot_state.h"
#include "nc_manager/boot/cyclic_operation.h"
#include "nc_manager/boot/data_blocks.h"
#include "nc_manager/boot/drives.h"
#include "nc_manager/boot/phase.h"
#include "nc_manager/boot/system_modules.h"
#include "nc_manager/boot/waits.h"
#include "nc_manager/firmware/download.h"
#include "nc_manager/hardware/hardware_info.h"

namespace vrd7::man {
namespace {

bool await_parameter_enable(nc_mod& mod)
{
    return WaitNcSysParEnable(mod, mod.list->ticks());
}

bool read_boot_state(nc_mod& mod)
{
    mod.net.boot_state = boot_state::unknown;
    return ReadBootStateStepFunction(mod);
}

bool reset(nc_mod& mod)
{
    delete_vrd_hw_inf_nc_mod(mod);
    if (!TestVordanResetAfterNcSysDL_NcMod(mod) || !reset_into_boot_loader(mod))
        return false;
    mod.list->basis_init.drive_present = true;
    set_net_phase(mod, net_phase::reading_identity);
    return true;
}

bool provide_firmware(nc_mod& mod)
{
    if (mod.on_powerlink() && !sysmod_RPS_dl(*mod.list, sysmod_kind::boot_loader, &mod))
        return fail(mod, Error::bootLoaderDownloadFailedSeeLog);
    if (mod.on_powerlink() && !sysmod_RPS_dl(*mod.list, sysmod_kind::operating_system, &mod))
        return fail(mod, Error::osDownloadFailed, mod.node_nr);
    return check_firmware(mod);
}

bool start_system(nc_mod& mod)
{
    return ChangeBootState(mod, {boot_state::operating_system});
}

bool start_cyclic_operation(nc_mod& mod)
{
    await_cyclic_communication(mod);
    if (!await_parameter_enable(mod))
        return false;
    set_net_phase(mod, net_phase::default_values);
    if (!NetworkInit_InitCyclicPlkOperation(mod) || !NetworkInit_InitVordanDefaultValues(mod))
        return false;
    NetworkInit_InitNcManDefaultValues(mod);
    return true;
}

bool synchronise(nc_mod& mod)
{
    WaitDriveSynchron(mod);
    return true;
}

bool transfer_parameters(nc_mod& mod)
{
    set_net_phase(mod, net_phase::parameter_tables);
    if (!transfer_dbl_mod_dat(mod))
        return false;
    VrdParInit_transfer_par_NcMod(mod);
    return await_parameter_enable(mod);
}

bool read_hardware_info(nc_mod& mod)
{
    set_net_phase(mod, net_phase::hardware_info);
    VrdHwInfo_NcMod(mod);
    return true;
}

struct network_init_step {
    init_step step;
    bool (*run)(nc_mod& mod);
};

constexpr network_init_step steps[] = {
    {init_step::read_boot_state, read_boot_state},  {init_step::reset, reset},
    {init_step::identify, read_system_modules},     {init_step::firmware, provide_firmware},
    {init_step::start_system, start_system},        {init_step::cyclic_operation, start_cyclic_operation},
    {init_step::synchronise, synchronise},          {init_step::parameters, transfer_parameters},
    {init_step::hardware_info, read_hardware_info},
};

bool run_steps(nc_mod& mod, init_step start)
{
    for (const auto& [step, run] : steps) {
        if (step < start)
            continue;
        mod.net.reached_step = step;
        if (!run(mod))
            return false;
    }
    return true;
}

// The drive has kept its parameters, but cards or motors may have been changed while it was away.
bool rejoin(nc_mod& mod)
{
    await_cyclic_communication(mod);
    WaitDriveSynchron(mod);
    if (!await_parameter_enable(mod))
        return false;
    VrdHwInfo_NcMod(mod);
    return true;
}

// A drive that restarted on the way has come back in its boot loader and lost all that it was given. It is not to pass
// for initialised: the monitor finds it in the boot loader and begins anew.
bool still_runs_its_system(nc_mod& mod)
{
    if (!mod.on_powerlink())
        return true;
    err_rec unanswered{};
    return ReadBootState_OneTime(mod, unanswered) && mod.net.boot_state == boot_state::operating_system;
}

} // namespace

bool NetworkInit(nc_mod& mod, init_step start)
{
    mod.net_err = {};
    if (!(start == init_step::rejoin ? rejoin(mod) : run_steps(mod, start)) || !still_runs_its_system(mod))
        return false;
    set_net_phase(mod, net_phase::initialised);
    return true;
}

} // namespace vrd7::man
