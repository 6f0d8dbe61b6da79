#include "nc_manager/hardware/identification.h"

#include "nc_manager/boot/channel_count.h"
#include "nc_manager/boot/drives.h"
#include "nc_manager/channels/acyclic.h"

namespace vrd7::man {
namespace {

// These boot loaders cannot tell their hardware; they exist only for the first generation.
constexpr u16 first_mute_boot_loader = 1152;
constexpr u16 last_mute_boot_loader = 1156;

struct module_identification {
    u32 length;
    u16 version;
    u8 date_time[5];
    u8 reserved;
};

// The start of the data block ParId::identificationData.
struct identification_data {
    u8 hardware_type;
    u8 nc_hw_version;
    u16 reserved;
    module_identification operating_system;
    module_identification boot_loader;
};
VRD7_SIZE_IS(identification_data, 28);

void take_identification(nc_mod& mod, ParId module, const module_identification& read)
{
    drv_sysmod_dat& record = mod.hardware.sysmod(module);
    record = {};
    record.length = read.length;
    record.version = read.version;
    copyBytes(record.date_time, read.date_time);
    record.present = read.length != 0 ? presence::installed : presence::none;
    trace_drive_value(mod, module, record.length);
    trace_drive_value(mod, ParId::moduleVersion, record.version);
    trace_drive_bytes(mod, ParId::moduleDate, record.date_time);
}

bool forgive(nc_mod& mod, ParId par_id, Error number)
{
    if (mod.net_err.par_id != par_id || mod.net_err.number != number)
        return false;
    mod.net_err = {};
    return true;
}

// Reads from the system module that is open. A boot loader that does not know sections is of the first generation.
bool read_target(nc_mod& mod, sysmod_target& target)
{
    const drive_port port = boot_port(mod);
    if (!acyc_write(port, ParId::moduleReadSection, u32{0})) {
        target.hardware_type = hardware_type::first_generation;
        return forgive(mod, ParId::moduleReadSection, Error::unknownParId);
    }
    u32 bytes_left = 0;
    return acyc_write(port, ParId::blockReadOffset, sysmod_target::offset) &&
           acyc_read(port, ParId::blockBytesLeft, bytes_left) &&
           acyc_requ_wait_resp(port, segment_reader{bytes_left, acyc_data_size}.request(), mutableBytesOf(target));
}

bool read_drv_sysmod_dat_bsl_nc_hw_ver(nc_mod& mod, drv_sysmod_dat& record)
{
    mod.hardware.type = hardware_type::unknown;
    if (record.version >= first_mute_boot_loader && record.version <= last_mute_boot_loader)
        record.target.hardware_type = hardware_type::first_generation;
    else if (!read_target(mod, record.target))
        return false;
    mod.hardware.type = record.target.hardware_type;
    mod.hardware.nc_hw_version = record.target.nc_hw_version;
    return true;
}

bool read_drv_sysmod_dat_sys_nc_hw_ver(nc_mod& mod, drv_sysmod_dat& record)
{
    if (mod.hardware.boot_loader.version <= last_mute_boot_loader)
        return true;
    if (!read_target(mod, record.target))
        return false;
    trace_sysmod_target(mod, record.target);
    return true;
}

bool read_details(nc_mod& mod, ParId module, drv_sysmod_dat& record)
{
    if (!acyc_read(boot_port(mod), ParId::moduleDate, record.date_time))
        return false;
    return module == ParId::bootLoaderModule ? read_drv_sysmod_dat_bsl_nc_hw_ver(mod, record)
                                             : read_drv_sysmod_dat_sys_nc_hw_ver(mod, record);
}

} // namespace

bool read_vordan_ident_data(nc_mod& mod, ParId only)
{
    const drive_port port = boot_port(mod);
    const std::optional<u32> length = acyc_open_block(port, ParId::identificationData);
    identification_data data{};
    if (!length || !acyc_read_segments(port, *length, mutableBytesOf(data)))
        return false;

    mod.hardware.type = data.hardware_type;
    mod.hardware.nc_hw_version = data.nc_hw_version;
    if (only == ParId::none) {
        trace_drive_value(mod, TraceEvent::hardwareType, data.hardware_type);
        trace_drive_value(mod, TraceEvent::ncHardwareVersion, data.nc_hw_version);
    }
    if (only != ParId::bootLoaderModule)
        take_identification(mod, ParId::operatingSystemModule, data.operating_system);
    if (only != ParId::operatingSystemModule)
        take_identification(mod, ParId::bootLoaderModule, data.boot_loader);
    if (only == ParId::none)
        init_ncmod_max_channel(mod);
    return true;
}

bool read_drv_sysmod_dat(nc_mod& mod, ParId module, drv_sysmod_dat& record)
{
    const drive_port port = boot_port(mod);
    record = {};
    if (!acyc_read(port, module, record.length)) {
        if (!forgive_absent_module(mod, module))
            return false;
        record.present = presence::none;
        return true;
    }
    if (!acyc_read(port, ParId::moduleVersion, record.version) ||
        (mod.on_powerlink() && !read_details(mod, module, record)) || !acyc_write(port, ParId::abortBlockRead))
        return false;
    record.present = presence::installed;
    return true;
}

void identify_without_reading(nc_mod& mod)
{
    trace_drive_value(mod, TraceEvent::sysModuleHardwareClass, mod.hardware.type);
}

bool forgive_absent_module(nc_mod& mod, ParId module)
{
    return forgive(mod, module, Error::dataBlockNotAvailable);
}

void trace_sysmod_target(const nc_mod& mod, const sysmod_target& target)
{
    trace_drive_value(mod, TraceEvent::sysModuleHardwareClass, target.hardware_type);
    trace_drive_value(mod, TraceEvent::sysModuleHardwareVariant, target.nc_hw_version);
}

} // namespace vrd7::man
