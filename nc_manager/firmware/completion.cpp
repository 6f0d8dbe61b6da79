// The end of a download: the drives burn what they got, restart, and must then report it as their own.
#include "nc_manager/boot/boot_state.h"
#include "nc_manager/channels/acyclic.h"
#include "nc_manager/firmware/job.h"
#include "nc_manager/hardware/identification.h"

namespace vrd7::man {
namespace {

constexpr u32 burn_timeout_ticks = 90 * ticks_per_second;
constexpr u32 burn_poll_ticks = 50;
constexpr u8 burn_error_bit = 0x80;

// The drives burn side by side, so they share one start time.
bool await_burn(download_job& job, nc_mod& mod, u32 started_at)
{
    // A status is judged for errors first, then for time. A drive that is polled late, because
    // others before it took long, still passes if its first answer says that it has finished.
    for (u8 status = 0; status != burn_finished; nc_wait_ticks(burn_poll_ticks)) {
        if (!acyc_read(boot_port(mod), ParId::burnStatus, status))
            return job.fail(mod, Error::burnStatusUnreadable);
        if ((status & burn_error_bit) != 0)
            return job.fail(mod, Error::burnFailed, status);
        // Measured from the common start, so the whole wait is bounded by about 90 seconds plus
        // the reads, not by 90 seconds for each drive.
        if (status != burn_finished && job.list.ticks() - started_at > burn_timeout_ticks)
            return job.fail(mod, Error::burnTimeout, status);
    }
    return true;
}

bool read_installed(nc_mod& mod, ParId module)
{
    if (read_vordan_ident_data(mod, module))
        return true;
    // The failed first attempt must leave no error behind, or the drive would count as faulty
    // although the second way of reading succeeds.
    mod.net_err = {};
    return read_drv_sysmod_dat(mod, module, mod.hardware.sysmod(module));
}

bool verify(download_job& job, nc_mod& mod, const burned_module& burned)
{
    if (!read_installed(mod, burned.par_id))
        return job.fail(mod, Error::sysModuleDataUnreadableAfterDownload);
    return identity_of(mod.hardware.sysmod(burned.par_id)) == burned.identity ||
           job.fail(mod, Error::sysModuleDiffersAfterDownload);
}

} // namespace

bool nc_bsdl_hw_completion(download_job& job)
{
    // The marks still belong to the last image sent. In a container each image marks its own
    // drives, so the full set is gathered again from what was burned.
    for (nc_mod& mod : job.drives())
        mod.net.needs_download = mod.download.burned.has_value();
    if (!any_marked(job.list))
        return true;

    const u32 started_at = job.list.ticks();
    for (nc_mod& mod : marked_drives{job.list})
        if (!await_burn(job, mod, started_at))
            return false;

    // This failure names no drive, so it is reported as a lasting one and the drives get
    // unusable_firmware. The burns themselves have finished by then.
    if (job.list.cfg.header->restart_after_download == 0)
        return job.fail(Error::manualRestartNeeded);
    if (!reset_marked_drives(job, reset_reason::after_burn))
        return false;
    // The marks were derived from burned above, so a marked drive has a value to dereference here.
    for (nc_mod& mod : marked_drives{job.list})
        if (!verify(job, mod, *mod.download.burned))
            return false;
    return true;
}

} // namespace vrd7::man
