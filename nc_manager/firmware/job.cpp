/*
 * Holds the steps that several stages of a download share: recording a drive's failure, tracing a
 * description, freeing a channel and resetting the marked drives. The marks say which drives a
 * reset concerns, and must be set before it. Errors of the drives pass through net_err, which fail
 * moves into the job.
 */
#include "nc_manager/firmware/job.h"

#include "nc_manager/boot/boot_state.h"
#include "nc_manager/channels/acyclic.h"

namespace vrd7::man {

bool download_job::fail(nc_mod& mod, Error number, u32 info)
{
    // The error of a second drive stays with that drive, and is reported when the initialisation ends.
    if (!failed()) {
        failure = {&mod, {ParId::none, number, info}, mod.net_err};
        // Cleared because the job now owns this error and reports it as the cause; left here, it
        // would still count against the drive.
        mod.net_err = {};
    }
    return false;
}

sysmod_identity identity_of(const drv_sysmod_dat& installed)
{
    return {installed.length, installed.version, std::to_array(installed.date_time)};
}

void trace_description(nc_list& list, const sysmod_desc& module)
{
    trace_global_value(list, module.par_id, module.identity.length);
    trace_global_value(list, ParId::moduleVersion, module.identity.version);
    trace_global_bytes(list, ParId::moduleDate, module.date_field);
    trace_global_value(list, TraceEvent::sysModuleHardwareClass, module.class_code);
    trace_global_value(list, TraceEvent::sysModuleHardwareVariant, module.variant_code);
}

void drain_acyclic_channel(nc_mod& mod)
{
    err_rec ignored{};
    // Errors of the old request end in the ignored record, so they cannot be mistaken for errors
    // of the download.
    while (mod.acyc.request.pending.waiting && acyc_resp({mod, ignored}) == trip::waiting)
        nc_wait_ticks(1);
}

bool reset_marked_drives(download_job& job, reset_reason reason)
{
    const bool before = reason == reset_reason::before_download;
    // Before a download, a drive already in its boot loader is left alone. After a burn it must
    // restart all the same, as verify reads what it reports then.
    const boot_state_change change{.target = boot_state::boot_loader, .skip_if_reached = before, .for_download = true};
    if (job.target != nullptr)
        ChangeBootState(*job.target, change);
    else if (ChangeBootStateAllNcMod(job.list, change))
        read_boot_states_after_reset(job.list);

    // Success is judged by the drives' network errors, for one target and for all drives alike;
    // the first marked drive with an error ends the download.
    for (nc_mod& mod : marked_drives{job.list})
        if (mod.has_net_error())
            return job.fail(mod, before ? Error::resetBeforeDownloadFailed : Error::resetAfterDownloadFailed);
    return true;
}

} // namespace vrd7::man
