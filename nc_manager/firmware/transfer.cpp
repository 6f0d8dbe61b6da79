// One image on its way: which drives need it, making them ready, its segments and the command to burn it.
#include "nc_manager/boot/boot_state.h"
#include "nc_manager/boot/phase.h"
#include "nc_manager/channels/acyclic.h"
#include "nc_manager/channels/segments.h"
#include "nc_manager/firmware/broadcast.h"
#include "nc_manager/startup/logbook.h"

namespace vrd7::man {
namespace {

// A drive with software node selection is in no basis initialisation, but must not stay behind the others unnoticed.
bool is_candidate(const download_job& job, const nc_mod& mod)
{
    const bool concerned = job.target != nullptr || is_good(mod) || (mod.network_init.sw_node_select && mod.net.init);
    return concerned && mod.on_powerlink() && mod.net.boot_state != boot_state::unknown;
}

// Only a boot loader with an odd version is ever replaced by an older one.
bool keeps_newer_boot_loader(const nc_mod& mod, const sysmod_desc& module)
{
    const u16 installed = mod.hardware.boot_loader.version;
    if (module.par_id != ParId::bootLoaderModule || installed % 2 != 0 || installed <= module.identity.version)
        return false;
    for (const char* line :
         {"VORDAN NodeNr (see Bin.Data)", "Vrd7bsl version is too low", "Transfer will not be executed"})
        log_warning(mod.node_nr, "%s", line);
    return true;
}

bool mark(download_job& job, nc_mod& mod)
{
    mod.net.needs_download = true;
    mod.net_err = {};
    if (!abort_drv_block_access(mod))
        return job.fail(mod, Error::downloadAbortAccessFailed);
    return acyc_read(boot_port(mod), ParId::bootState, mod.net.boot_state) ||
           job.fail(mod, Error::downloadBootStateUnreadable);
}

bool mark_if_needed(download_job& job, nc_mod& mod, const sysmod_desc& module)
{
    const drv_sysmod_dat& installed = mod.hardware.sysmod(module.par_id);
    if (installed.present == presence::not_read)
        return job.fail({&mod, {.number = Error::sysModuleDataUnreadableAtInit}, installed.err});
    drain_acyclic_channel(mod);

    if (!module.fits(mod.hardware.type, mod.hardware.nc_hw_version))
        return true;
    if (module.par_id == ParId::operatingSystemModule)
        mod.net.os_in_vrd7sys = true;
    if (identity_of(installed) == module.identity)
        return true;
    // Such a drive forgets its node number in a reset, and only its own initialisation tells it again.
    if (job.target == nullptr && mod.network_init.sw_node_select)
        return job.fail(mod, Error::downloadWithNodeSelect);
    return keeps_newer_boot_loader(mod, module) || mark(job, mod);
}

bool mark_drives(download_job& job, const sysmod_desc& module)
{
    for (nc_mod& mod : job.list.modules())
        mod.net.needs_download = false;
    for (nc_mod& mod : job.drives())
        if (is_candidate(job, mod) && !mark_if_needed(job, mod, module))
            return false;
    return true;
}

bool announce_length(download_job& job, const sysmod_desc& module)
{
    for (nc_mod& mod : marked_drives{job.list}) {
        if (mod.net.boot_state != boot_state::boot_loader)
            return job.fail(mod, Error::downloadWrongBootState, raw(mod.net.boot_state));
        if (!acyc_write(boot_port(mod), module.par_id, module.identity.length))
            return job.fail(mod, Error::downloadOpenFailed);
    }
    return true;
}

void show_phase(const download_job& job, const sysmod_desc& module)
{
    const bool boot_loader = module.par_id == ParId::bootLoaderModule;
    const net_phase receiving = boot_loader ? net_phase::boot_loader_download : net_phase::system_download;
    const net_phase waiting =
        boot_loader ? net_phase::boot_loader_download_without_restart : net_phase::system_download_without_restart;
    if (job.target != nullptr)
        return set_net_phase(*job.target, receiving);
    set_manager_phase(job.list, receiving);
    for (nc_mod& mod : good_drives{job.list})
        set_net_phase(mod, is_marked(mod) ? receiving : waiting);
}

void show_progress(const download_job& job, u64 sent, u64 length)
{
    for (nc_mod& mod : job.drives())
        mod.download.progress = static_cast<u16>(sent * 100 / length);
}

// All requests go out before the first answer is awaited, so that the drives work side by side.
bool send_to_each(download_job& job, const par_request& segment)
{
    for (nc_mod& mod : marked_drives{job.list})
        if (!acyc_requ(boot_port(mod), segment))
            job.fail(mod, Error::downloadSegmentFailed);

    const bool all_sent = !job.failed();
    for (nc_mod& mod : job.drives()) {
        if (!mod.net.needs_download)
            continue;
        if (!all_sent || !is_marked(mod)) {
            acyc_abandon(mod);
        } else if (!acyc_wait_resp(boot_port(mod))) {
            mod.net.needs_download = false;
            job.fail(mod, Error::downloadSegmentRefused);
        }
    }
    return !job.failed();
}

bool send_segments(download_job& job, const sysmod_desc& module)
{
    const bool by_broadcast = start_broadcast(job, module);
    u8 broadcast_RequCnt = 0;
    for (segment_writer writer{module.image, acyc_data_size}; !writer.done();) {
        const par_request segment = writer.request();
        writer.advance();
        show_progress(job, module.image.size() - writer.remaining(), module.image.size());
        // Each drive answers the last segment, and so tells whether it has all. That one waits its turn too, or it
        // could overtake the broadcast before it.
        if (by_broadcast)
            ncsys_dl_broadcast_wait_next_requ_ok_AllPlkIf(job.list);
        const bool sent = by_broadcast && !writer.done() ? broadcast_segment(job, segment, broadcast_RequCnt++)
                                                         : send_to_each(job, segment);
        if (!sent)
            return false;
    }
    return true;
}

void abort_transfer(const download_job& job)
{
    for (nc_mod& mod : marked_drives{job.list}) {
        err_rec ignored{};
        acyc_write({mod, ignored}, ParId::abortBlockWrite);
    }
}

bool start_burning(download_job& job, const sysmod_desc& module)
{
    for (nc_mod& mod : marked_drives{job.list}) {
        if (!acyc_write(boot_port(mod), ParId::burnModule))
            return job.fail(mod, Error::burnCommandFailed);
        mod.download.burned = {module.par_id, module.identity};
    }
    return true;
}

} // namespace

bool nc_bsdl_hw_execute(download_job& job, const sysmod_desc& module)
{
    if (!mark_drives(job, module))
        return false;
    if (!any_marked(job.list))
        return true;
    if (!reset_marked_drives(job, reset_reason::before_download) || !announce_length(job, module))
        return false;
    show_phase(job, module);
    if (send_segments(job, module))
        return start_burning(job, module);
    abort_transfer(job);
    return false;
}

} // namespace vrd7::man
