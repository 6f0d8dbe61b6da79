/*
 * Decides whether an operating system can go out by broadcast, and then paces and sends its
 * segments. start_broadcast picks the interfaces that take part and starts their clocks. For each
 * segment the caller first waits until all these interfaces are ready and then sends, which starts
 * the clocks again. The pacing lives in the download member of each interface, so one wait serves
 * several networks at once.
 */
#include "nc_manager/firmware/broadcast.h"

#include "nc_manager/channels/acyclic.h"
#include "nc_manager/startup/logbook.h"

namespace vrd7::man {
namespace {

constexpr u16 last_version_without_broadcast = 0x230F;

// A drive needs twice this time for a segment. On a slower network the channel itself sets the pace.
constexpr u32 shortest_gap_us = 400;

bool ncsys_dl_broadcast_ok(const nc_mod& mod)
{
    // The installed operating system decides, and the boot loader only where there is none.
    // Version 0x230F is still refused, 0x2310 is accepted.
    const drive_hardware& hardware = mod.hardware;
    const drv_sysmod_dat& firmware =
        hardware.operating_system.present == presence::installed ? hardware.operating_system : hardware.boot_loader;
    return hardware.type != hardware_type::first_generation && firmware.present == presence::installed &&
           firmware.version > last_version_without_broadcast;
}

// True when every marked drive can be reached by broadcast.
bool enlist_interfaces(nc_list& list)
{
    // This also clears the pacing times that an earlier image left behind.
    for (PlkIfInfo& interface : list.plk_ifs)
        interface.download = {};
    // The loop goes on after an unreachable drive, so that the trace shows the answer for each
    // marked drive. An interface may then be left with takes_part set, which has no effect as long
    // as the caller goes by the false result.
    bool all = true;
    for (nc_mod& mod : marked_drives{list}) {
        PlkIfInfo& interface = *mod.plk.interface;
        const bool reachable = ncsys_dl_broadcast_ok(mod) && interface.broadcast_owner != nullptr;
        trace_drive_value(mod, TraceEvent::downloadBroadcast, reachable);
        interface.download.takes_part |= reachable;
        all = all && reachable;
    }
    trace_global_value(list, TraceEvent::downloadBroadcast, all);
    return all;
}

void note_request(const nc_list& list, broadcast_pacing& pacing)
{
    pacing.requested_at = list.os_fn._siosGetTimeUsec();
    pacing.seen_free_at.reset();
}

bool ncsys_dl_broadcast_next_requ_ok_PlkIf(const nc_list& list, PlkIfInfo& interface)
{
    broadcast_pacing& pacing = interface.download;
    // The moment is noted once per request, at the first poll that finds the channel free;
    // note_request clears it for the next one.
    if (!pacing.seen_free_at) {
        if (pl::isSending(list.plk_fn.plState(interface.broadcast_owner->acyc.broadcast_request)))
            return false;
        pacing.seen_free_at = list.os_fn._siosGetTimeUsec();
    }
    if (interface.cycle_us >= 2 * shortest_gap_us)
        return true;
    // A cycle of 600 us gives a gap of 600: the next segment needs 1200 us since the request and
    // 600 us since the channel was seen free. A cycle of 200 us gives 800 and 400. From 800 us on,
    // a free channel is enough.
    const u32 gap = interface.cycle_us > shortest_gap_us ? interface.cycle_us : shortest_gap_us;
    const u32 now = list.os_fn._siosGetTimeUsec();
    // The unsigned differences stay right when the microsecond counter wraps.
    return now - pacing.requested_at >= 2 * gap && now - *pacing.seen_free_at >= gap;
}

} // namespace

bool start_broadcast(download_job& job, const sysmod_desc& module)
{
    nc_list& list = job.list;
    const bool wanted =
        list.cfg.header->download_option != 0 && job.target == nullptr && module.par_id == ParId::operatingSystemModule;
    if (!wanted || !enlist_interfaces(list))
        return false;
    if (list.os_fn._siosGetTimeUsec == nullptr) {
        log_warning(manager_info, "siosGetTimeUsec() not available: NCSYS_DL_BROADCAST = 0");
        trace_global_value(list, TraceEvent::downloadBroadcast, 0);
        return false;
    }
    for (PlkIfInfo& interface : list.plk_ifs) {
        if (!interface.download.takes_part)
            continue;
        // The owner may have been taken out of the basis initialisation in the middle of a request.
        drain_acyclic_channel(*interface.broadcast_owner);
        // Counts as a request, so that the first segment also keeps the gap from whatever was on
        // the channel before.
        note_request(list, interface.download);
    }
    return true;
}

void ncsys_dl_broadcast_wait_next_requ_ok_AllPlkIf(nc_list& list)
{
    for (bool all_ready = false; !all_ready;) {
        RtkSleepTaskUsec(0);
        all_ready = true;
        // No early exit: each poll may note when a channel became free, and skipping an interface
        // would start its gap later than necessary.
        for (PlkIfInfo& interface : list.plk_ifs)
            if (interface.download.takes_part && !ncsys_dl_broadcast_next_requ_ok_PlkIf(list, interface))
                all_ready = false;
    }
}

bool broadcast_segment(download_job& job, const par_request& segment, u8 broadcast_RequCnt)
{
    for (PlkIfInfo& interface : job.list.plk_ifs) {
        if (!interface.download.takes_part)
            continue;
        // The owner of the channel need not be in the download, and may have a network error of its own.
        nc_mod& owner = *interface.broadcast_owner;
        // The error goes into a record of its own and from there into the job as the cause, so the
        // owner's own network error is not overwritten.
        err_rec cause{};
        if (!acyc_broadcast({owner, cause}, segment, broadcast_RequCnt))
            return job.fail({&owner, {.number = Error::downloadSegmentFailed}, cause});
        note_request(job.list, interface.download);
    }
    return true;
}

} // namespace vrd7::man
