// One download of a system module, to one drive or to all, and the steps that it is made of. For the idle task; a step
// that answers false has left the reason in the job, and ends the download.
#pragma once

#include "nc_manager/boot/drives.h"
#include "nc_manager/firmware/image.h"

namespace vrd7::man {

struct download_failure {
    nc_mod* mod = nullptr; // the drive concerned, if it is one drive's matter
    err_rec record{};
    err_rec cause{}; // the drive's own error behind it
};

struct download_job {
    nc_list& list;
    nc_mod* target = nullptr; // null: all drives
    download_failure failure{};

    std::span<nc_mod> drives() const { return target != nullptr ? std::span{target, 1} : list.modules(); }

    // All are false, to be returned. The first failure is the one that counts.
    bool fail(const download_failure& reason)
    {
        if (!failed())
            failure = reason;
        return false;
    }
    bool fail(Error number, u32 info = 0) { return fail({.record = {ParId::none, number, info}}); }
    // Takes the drive's network error over as the cause.
    bool fail(nc_mod& mod, Error number, u32 info = 0);

    bool failed() const { return failure.record.number != Error::none; }
};

inline bool is_marked(const nc_mod& mod)
{
    return mod.net.needs_download && !mod.net.withdrawn;
}

// The drives that get the present image; in the completion, those that have got any.
using marked_drives = drives_where<is_marked>;

inline bool any_marked(const nc_list& list)
{
    return marked_drives{list} != nullptr;
}

sysmod_identity identity_of(const drv_sysmod_dat& installed);

void trace_description(nc_list& list, const sysmod_desc& module);

// Ends a request that is still outstanding: whoever made it may not get to collect the answer, and would keep the
// channel locked.
void drain_acyclic_channel(nc_mod& mod);

enum class reset_reason : u8 { before_download, after_burn };

// Brings the marked drives into their boot loader; after a burn also those that are there already.
bool reset_marked_drives(download_job& job, reset_reason reason);

// Sends an image to the drives that need it, and tells them to burn it.
bool nc_bsdl_hw_execute(download_job& job, const sysmod_desc& module);

// After the last image: waits for the burns, restarts the drives and checks what they report then.
bool nc_bsdl_hw_completion(download_job& job);

} // namespace vrd7::man
