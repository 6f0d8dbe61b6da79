/*
 * Settles simulation modes in two passes. Init_SIM_NcObjDepl records what each axis asks for in
 * its channel and drive; once that is done for all axes, Init_SIM_NcCfg checks for conflicts,
 * fills the gaps, copies the modes to the axes and builds the interfaces from them.
 */
#include "nc_manager/zwi/simulation.h"

#include "nc_manager/zwi/tables.h"
#include "shared/axis.h"

namespace vrd7::man {
namespace {

constexpr u8 standard_mode = 1;

// An axis whose mode the deployment does not state takes that of its channel.
void Test_SIM_NcObj(const nc_obj& axis)
{
    // Axes can share a channel, whose mode may come from another of them. If one deploys mode 1
    // and a later one mode 2, the channel holds 2 and the first axis reports the conflict, unless
    // the module already has an error.
    const nc_depl_rec* const record = axis.p_depl;
    const u8 mode = axis.chan().simulation;
    if (mode != 0 && record != nullptr && record->simulation_given == simulation_source::deployment &&
        record->simulation_mode != mode && !axis.mod().has_init_error())
        axis.mod().init_err = {.number = Error::simulationModesDiffer, .info = axis.channel + 1u};
}

// Channel 0 is needed even without an axis, as the drive is booted through it.
void simulate_remaining_channels(nc_mod& mod)
{
    for (nc_chan_blk& chan : mod.channels)
        if (chan.simulation == 0 && chan.deployed)
            chan.simulation = mod.simulation;
    if (mod.channels[0].simulation == 0)
        mod.channels[0].simulation = standard_mode;
}

} // namespace

void Init_SIM_NcObjDepl(nc_obj& axis, const nc_depl_rec& record)
{
    if (record.simulation_mode == 0)
        return;
    nc_chan_blk& chan = axis.chan();
    if (chan.simulation == 0 || record.simulation_given == simulation_source::deployment)
        chan.simulation = record.simulation_mode;

    nc_mod& mod = axis.mod();
    if (!mod.on_powerlink())
        return;
    mod.on_zwi = zwi_kind::simulated;
    mod.mod_kind = ModuleKind::zwi;
    mod.simulation = record.simulation_mode;
}

bool Init_SIM_NcCfg(nc_list& list)
{
    for (nc_mod& mod : list.modules()) {
        // The check comes before the gaps are filled; otherwise an axis deployed with mode 0 would
        // clash with the mode its channel takes from the drive.
        for (const nc_obj& axis : mod.axes())
            Test_SIM_NcObj(axis);
        if (mod.on_zwi == zwi_kind::simulated)
            simulate_remaining_channels(mod);
        for (const nc_obj& axis : mod.axes())
            axis.axis().simulation.mode = axis.chan().simulation;
    }
    return build_simulated_interfaces(list);
}

} // namespace vrd7::man
