/*
 * Runs a download of one system module from finding it by name to reporting its errors.
 * sysmod_RPS_dl finds the module and the bytes that hold it, nc_bsdl_hw checks all of it before
 * the first drive is touched, then sends image after image and completes the burns once at the
 * end. A step that fails leaves its reason in the job and returns false, and the reason is turned
 * into error records at one place, report_failure. Problems of the module itself are kept apart
 * from those of a single drive, because only the former mark the firmware as unusable.
 */
#include "nc_manager/firmware/download.h"

#include "nc_manager/config/text_helpers.h"
#include "nc_manager/errors/error_records.h"
#include "nc_manager/firmware/job.h"
#include "nc_manager/startup/logbook.h"
#include "shared/hand_over.h"

namespace vrd7::man {
namespace {

constexpr u16 image_section = 1; // of the data object that holds an image

// The name under which the module is looked up, and the two errors that depend on which module it
// is.
struct sysmod_source {
    const char* name;
    Error no_system_module;
    Error download_failed;
};

constexpr sysmod_source boot_loader_source{"vrd7bsl", Error::bootLoaderObjectEmpty, Error::bootLoaderDownloadFailed};
constexpr sysmod_source operating_system_source{"vrd7sys", Error::osObjectEmpty, Error::osDownloadFailed};

// A parked drive stays initialised whatever becomes of the others.
bool shares_failure(const nc_mod& mod)
{
    return mod.net.role != basis_role::parked;
}

// With a target the record goes to that drive alone. Otherwise each drive's copy is written
// untraced and a single global entry stands for all of them, so the trace is not filled with the
// same error once per drive.
void WriteBsDlErrRecAllNcMod(const download_job& job, const err_rec& record)
{
    if (job.target != nullptr)
        return write_err_rec_all(*job.target, record);
    for (nc_mod& mod : job.drives())
        if (shares_failure(mod))
            write_err_rec_all(mod, record, error_tracing::none);
    write_global_ncman_err_net_trace(job.list, record);
}

// For a failure that another try would only repeat.
void report_lasting_failure(const download_job& job, const err_rec& record)
{
    for (nc_mod& mod : job.drives())
        if (shares_failure(mod))
            mod.net.unusable_firmware = true;
    WriteBsDlErrRecAllNcMod(job, record);
}

// The general error comes first, with the number of the drive concerned or 0. A failure without a
// drive lies in the module or the job and is treated as lasting. One with a drive adds the exact
// error, and its cause if there is one, at that drive only.
void report_failure(const download_job& job, const sysmod_source& source)
{
    const auto& [mod, record, cause] = job.failure;
    WriteBsDlErrRecAllNcMod(job, {ParId::none, source.download_failed, mod != nullptr ? mod->node_nr : 0U});
    if (mod == nullptr)
        return report_lasting_failure(job, record);
    write_err_rec_all(*mod, record);
    if (cause.number != Error::none)
        write_err_rec_all(*mod, cause);
}

// The bytes that must hold the image. The platform vouches for the length of a module of its own.
Bytes image_room(const ncmod_props& module)
{
    if (module.type == kx::dataObjectModule)
        return read_section(module.address, image_section).data;
    // Here the room is exactly as long as the image's own header says.
    return {module.address, declared_length({module.address, sizeof(kx::ImageHeader)}).value_or(0)};
}

bool refuse_description(download_job& job)
{
    log_error(manager_info, "InitNcSysModDat: read_sysmod_mb() error");
    return job.fail(Error::sysModuleDescriptionUnreadable);
}

// Loading a data object has shown only that it is as it was made, not that the images put into it were sound.
bool check_checksum(download_job& job, const sysmod_desc& module)
{
    const kx::Status status = MO_chk_checksum(const_cast<u8*>(module.image.data()), kx::verifyChecksum);
    if (status == kx::ok)
        return true;
    log_error(manager_info, "InitNcSysModDat: MO_chk_checksum() error=%u", unsigned{status});
    return job.fail(Error::sysModuleDescriptionUnreadable);
}

bool check_version(download_job& job, const sysmod_desc& module)
{
    // The version is printed as three hexadecimal parts of 4, 8 and 4 bits, so 0x2310 appears as
    // 2.31.0.
    const unsigned its = module.identity.version;
    const unsigned own = job.list.nc_sw_version;
    if (module.par_id != ParId::operatingSystemModule ||
        versions_compatible(module.identity.version, job.list.nc_sw_version))
        return true;
    log_error(manager_info, "%s version %X.%X.%X is not compatible with %s version %X.%X.%X",
              operating_system_source.name, its >> 12, its >> 4 & 0xFF, its & 0xF, "vrd7man", own >> 12,
              own >> 4 & 0xFF, own & 0xF);
    return job.fail(Error::osVersionIncompatible);
}

// Takes the walk by value, so the caller's walk still stands at the first image when the sending
// begins.
bool check_images(download_job& job, sysmod_walk images, bool in_container)
{
    while (!images.done()) {
        const std::optional<sysmod_desc> module = images.next();
        if (!module)
            return refuse_description(job);
        // An image outside a container is the module itself, whose checksum init_first_sysmod_dat
        // has checked already.
        if (in_container && !check_checksum(job, *module))
            return false;
        if (module->par_id != ParId::bootLoaderModule && module->par_id != ParId::operatingSystemModule)
            return job.fail(Error::sysModuleInvalidParId, toNumber(module->par_id));
    }
    return true;
}

// Checks the module and all that it contains, so that no drive gets a part of a damaged one.
std::optional<sysmod_walk> init_first_sysmod_dat(download_job& job, const sysmod_desc& module)
{
    if (!check_checksum(job, module) || !check_version(job, module))
        return std::nullopt;
    const std::optional<sysmod_walk> images = sysmod_walk::through(module);
    if (!images) {
        log_error(manager_info, "InitNcSysModDat: MO_read(NCSYS_SECTION_DA) error=%u", unsigned{kx::invalidImage});
        // The result of fail is not needed here, since the empty walk makes the return below give
        // nothing.
        job.fail(Error::sysModuleDescriptionUnreadable);
    }
    return images && check_images(job, *images, module.is_container) ? images : std::nullopt;
}

bool nc_bsdl_hw(download_job& job, Bytes room)
{
    // Completion takes burned as the list of drives to wait for. A value left from an earlier
    // download would make it wait for, restart and check a drive that got nothing this time.
    for (nc_mod& mod : job.list.modules())
        mod.download.burned.reset();
    const std::optional<sysmod_desc> module = read_sysmod_mb(room);
    if (!module)
        return refuse_description(job);
    trace_description(job.list, *module);

    std::optional<sysmod_walk> images = init_first_sysmod_dat(job, *module);
    if (!images)
        return false;
    // The walk was tried to its end beforehand, so an empty result here means that the images are
    // used up. Drives that need none of them are passed over inside nc_bsdl_hw_execute.
    while (const std::optional<sysmod_desc> image = images->next()) {
        if (module->is_container)
            trace_description(job.list, *image);
        if (!nc_bsdl_hw_execute(job, *image))
            return false;
    }
    return nc_bsdl_hw_completion(job);
}

void accept(const download_job& job, sysmod_kind kind, const ncmod_props& module)
{
    // Set again for a drive when an image turns up that fits its hardware, even if the drive has
    // that image already.
    for (nc_mod& mod : job.drives())
        mod.net.os_in_vrd7sys = false;
    trace_global_value(job.list, TraceEvent::sysModuleType, module.type);
    if (module.type != kx::dataObjectModule)
        log_warning(manager_info, "%s is no data object", module.name);
    // Happens before the length is looked at, so an operating system module of length 0 counts as
    // handled too.
    if (kind == sysmod_kind::operating_system)
        job.list.basis_init.vrd7sys_handled = true;
}

} // namespace

bool sysmod_RPS_dl(nc_list& list, sysmod_kind kind, nc_mod* target)
{
    const sysmod_source& source = kind == sysmod_kind::boot_loader ? boot_loader_source : operating_system_source;
    const ncmod_props module = get_ncmod_properties_by_name(list.os_fn, source.name);
    if (!module)
        return true;

    // Made before the first check, because reporting a failure needs to know which drives are
    // concerned.
    download_job job{list, target};
    const Bytes room = image_room(module);
    if (!is_system_module(room)) {
        report_lasting_failure(job, {.number = source.no_system_module});
        log_error(manager_info, "%s contains no NcSysMod", source.name);
        return false;
    }
    accept(job, kind, module);
    if (declared_length(room) == 0U)
        return true;

    // Raised only for a download to all drives; one with a target leaves it down. It falls after
    // the errors have been written, on success and failure alike.
    publish(list.sysmod_dl_busy, target == nullptr);
    if (!nc_bsdl_hw(job, room))
        report_failure(job, source);
    publish(list.sysmod_dl_busy, false);
    return !job.failed();
}

} // namespace vrd7::man
