#include "nc_manager/boot/system_modules.h"

#include "nc_manager/boot/boot_state.h"
#include "nc_manager/boot/channel_count.h"
#include "nc_manager/boot/cyclic_operation.h"
#include "nc_manager/boot/drives.h"
#include "nc_manager/boot/phase.h"
#include "nc_manager/boot/waits.h"
#include "nc_manager/config/text_helpers.h"
#include "nc_manager/hardware/identification.h"

namespace vrd7::man {
namespace {

constexpr ParId system_modules[] = {ParId::bootLoaderModule, ParId::operatingSystemModule};

// A failure is none of the drive's: it only has to be asked the long way.
bool identify_in_one_block(nc_mod& mod)
{
    const bool identified = read_vordan_ident_data(mod);
    mod.net_err = {};
    return identified;
}

// A system module that cannot be read keeps its error for whoever needs its data.
void read_acyclically(nc_mod& mod)
{
    if (!abort_drv_block_access(mod))
        return;
    for (const ParId module : system_modules) {
        drv_sysmod_dat& record = mod.hardware.sysmod(module);
        read_drv_sysmod_dat(mod, module, record);
        record.err = mod.net_err;
        mod.net_err = {};
    }
    init_ncmod_max_channel(mod);
}

bool offers_cyclic_read(const nc_mod& mod)
{
    const frame_description& frame = mod.cyc[0].frame;
    return mod.on_powerlink() && !mod.man_flags.has(man_flag::no_cyclic_boot_read) &&
           pl::servesCyclicChannelInBootLoader(mod.net.station_value) && mod.channels[0].enabled &&
           frame.request.length != 0 && frame.response.length != 0 && frame.status.length != 0;
}

bool BootCycPar_GetNcSysModDat_Enable_NcMod(nc_mod& mod)
{
    if (!offers_cyclic_read(mod))
        return false;
    await_cyclic_communication(mod);
    if (get_plState_and_write_change_into_net_trace(mod) != pl::stationState::cyclic)
        return false;
    mod.net.channel_count = 1;
    return NetworkInit_InitCyclicPlkOperation(mod);
}

void BootCycPar_GetNcSysModDat_NcMod_Init(nc_mod& mod)
{
    boot_work& work = mod.net.work;
    work.placed = false;
    mod.net.traced.drive_status.reset();
    mod.net.traced.status_bits.reset();

    boot_par_list& list = work.list;
    list.clear();
    list.add(par_write(ParId::abortBlockWrite));
    for (const ParId module : system_modules) {
        drv_sysmod_dat& record = mod.hardware.sysmod(module);
        record = {};
        list.add(par_write(ParId::abortBlockRead));
        list.add_read(module, record.length);
        list.add_read(ParId::moduleVersion, record.version);
        list.add_read(ParId::moduleDate, record.date_time);
        list.add(par_write(ParId::moduleReadSection, u32{0}));
        list.add(par_write(ParId::blockReadOffset, sysmod_target::offset));
        list.add(par_read(ParId::blockBytesLeft));
        list.add_read(ParId::readSegment, record.target);
    }
    list.add(par_write(ParId::abortBlockRead));
}

void take_cyclic_results(nc_mod& mod)
{
    drive_hardware& hardware = mod.hardware;
    if (forgive_absent_module(mod, ParId::operatingSystemModule)) {
        hardware.operating_system.present = presence::none;
    } else if (mod.has_net_error()) {
        return;
    } else {
        hardware.operating_system.present = presence::installed;
        trace_sysmod_target(mod, hardware.operating_system.target);
    }
    hardware.boot_loader.present = presence::installed;
    hardware.type = hardware.boot_loader.target.hardware_type;
    hardware.nc_hw_version = hardware.boot_loader.target.nc_hw_version;
    init_ncmod_max_channel(mod);
}

void await_boot_loader(nc_mod& mod)
{
    const trip result = BootCycPar_WaitDriveSynchron(mod);
    if (result == trip::done) {
        mod.net.work.road = sysmod_road::cyclic_list;
    } else if (mod.net_err.number == Error::driveNotSynchronous) {
        mod.net_err = {};
        mod.net.work.road = sysmod_road::acyclic;
    }
}

bool BootCycPar_GetNcSysModDat_NcMod_Execute(nc_mod& mod)
{
    boot_work& work = mod.net.work;
    if (work.road == sysmod_road::cyclic_wait)
        await_boot_loader(mod);
    if (work.road == sysmod_road::cyclic_list && work.list.BootCycParTransfer(mod) != trip::waiting) {
        take_cyclic_results(mod);
        work.road = sysmod_road::none;
    }
    return !mod.has_net_error() && (work.road == sysmod_road::cyclic_wait || work.road == sysmod_road::cyclic_list);
}

void BootCycPar_GetNcSysModDat_Enable_AllNcMod(nc_list& list)
{
    for (nc_mod& mod : good_drives{list})
        mod.net.work.road =
            BootCycPar_GetNcSysModDat_Enable_NcMod(mod) ? sysmod_road::cyclic_wait : sysmod_road::acyclic;
}

void identify_all(nc_list& list)
{
    for (nc_mod& mod : good_drives{list}) {
        mod.net.reached_step = init_step::identify;
        list.basis_init.drive_present = true;
        set_net_phase(mod, net_phase::reading_identity);
        set_manager_phase(list, net_phase::reading_identity);
        if (!mod.on_powerlink())
            identify_without_reading(mod);
        if (!mod.on_powerlink() || identify_in_one_block(mod))
            mod.net.work.road = sysmod_road::none;
    }
}

void GetNcSysModDat_Acyclic_AllNcMod(nc_list& list)
{
    for (nc_mod& mod : good_drives{list}) {
        if (mod.net.work.road == sysmod_road::acyclic) {
            read_acyclically(mod);
            mod.net.work.road = sysmod_road::none;
        }
    }
}

void BootCycPar_GetNcSysModDat_AllNcMod(nc_list& list)
{
    for (nc_mod& mod : good_drives{list})
        if (mod.net.work.road == sysmod_road::cyclic_wait)
            BootCycPar_GetNcSysModDat_NcMod_Init(mod);
    WaitForState_AllNcMod(list, BootCycPar_GetNcSysModDat_NcMod_Execute, 0);
}

// A "vrd7sys" was looked at, and the drive would have got an operating system from it if there were one that fits.
bool vrd7sys_lacks_os(const nc_mod& mod)
{
    return mod.on_powerlink() && mod.list->basis_init.vrd7sys_handled && !mod.net.os_in_vrd7sys;
}

bool check_operating_system(nc_mod& mod)
{
    const drv_sysmod_dat& os = mod.hardware.operating_system;
    if (os.present != presence::installed)
        return fail(mod, vrd7sys_lacks_os(mod) ? Error::noOsForHardware : Error::noDriveOs);
    enter_ncsys_version_into_ncobj(mod);
    if (versions_compatible(os.version, mod.list->nc_sw_version))
        return true;
    return vrd7sys_lacks_os(mod) ? fail(mod, Error::noOsForHardware)
                                 : fail(mod, Error::driveOsIncompatible, os.version);
}

bool plk_PDO_Mapping_defined_ok(nc_mod& mod)
{
    const u8 type = mod.hardware.type;
    if (mod.on_powerlink() && type >= hardware_type::three_channels && !mod.plk.pdo_mapping_defined)
        return fail(mod, Error::pdoMappingRequired, type);
    return true;
}

} // namespace

bool read_system_modules(nc_mod& mod)
{
    if (!mod.on_powerlink()) {
        identify_without_reading(mod);
        return true;
    }
    if (identify_in_one_block(mod))
        return true;
    if (!abort_drv_block_access(mod))
        return false;
    for (const ParId module : system_modules)
        if (!read_drv_sysmod_dat(mod, module, mod.hardware.sysmod(module)))
            return false;
    init_ncmod_max_channel(mod);
    return true;
}

void read_system_modules_of_all(nc_list& list)
{
    BootCycPar_GetNcSysModDat_Enable_AllNcMod(list);
    identify_all(list);
    GetNcSysModDat_Acyclic_AllNcMod(list);
    BootCycPar_GetNcSysModDat_AllNcMod(list);
    GetNcSysModDat_Acyclic_AllNcMod(list); // the drives that did not become synchronous
    for (nc_mod& mod : good_drives{list})
        mod.net.reached_step = init_step::firmware;
}

bool check_firmware(nc_mod& mod)
{
    // Nothing is known against a drive that could not be read, so its monitor may try again.
    for (const ParId module : system_modules) {
        if (const err_rec& err = mod.hardware.sysmod(module).err; err.number != Error::none) {
            mod.net_err = err;
            return false;
        }
    }
    mod.net.unusable_firmware = !check_operating_system(mod);
    if (mod.net.unusable_firmware)
        return false;
    if (vrd7sys_lacks_os(mod))
        warn(mod, Error::noOsForHardwareWarning);
    return plk_PDO_Mapping_defined_ok(mod);
}

} // namespace vrd7::man
