// What the steps of both initialisations are written with: the drives that take part, their errors, and waiting.
// A step that answers false has left the reason in the module's network error. All of it is for the idle task.
#pragma once

#include "nc_manager/errors/net_trace.h"
#include "nc_manager/objects/records.h"

namespace vrd7::man {

// Whether the running basis initialisation is meant for the module.
inline bool basis_init_on(const nc_mod& mod)
{
    return !mod.network_init.basis_init_off && mod.net.role != basis_role::parked && !mod.net.withdrawn;
}

inline bool is_good(const nc_mod& mod)
{
    return basis_init_on(mod) && !mod.has_init_error() && !mod.has_net_error();
}

// Some of the modules, for a range-based loop. Each is looked at only when its turn has come.
template <bool (*wanted)(const nc_mod&)>
class drives_where {
public:
    explicit drives_where(const nc_list& list) : rest_{list.modules()} { skip_others(); }

    drives_where begin() const { return *this; }
    std::nullptr_t end() const { return nullptr; }
    bool operator!=(std::nullptr_t) const { return !rest_.empty(); }
    nc_mod& operator*() const { return rest_.front(); }

    void operator++()
    {
        rest_ = rest_.subspan(1);
        skip_others();
    }

private:
    void skip_others()
    {
        while (!rest_.empty() && !wanted(rest_.front()))
            rest_ = rest_.subspan(1);
    }

    std::span<nc_mod> rest_;
};

// The modules that are still in the basis initialisation.
using good_drives = drives_where<is_good>;

// Channel 0 of the drive, with failures going into the module's network error.
inline drive_port boot_port(nc_mod& mod, u8 channel = 0)
{
    return {mod, mod.net_err, channel};
}

// Always false, to be returned.
inline bool fail(nc_mod& mod, Error number, u32 info = 0)
{
    mod.net_err = {ParId::none, number, info};
    return false;
}

// Gives the drive up for a reason that its objects have already been told; it is not recorded a second time.
inline void fail_as_reported(nc_mod& mod)
{
    fail(mod, Error::basisInitAborted);
    mod.net.failure_reported = true;
}

// Writes a warning into the module's objects; the initialisation goes on.
void warn(nc_mod& mod, Error number, u32 info = 0);

// A ParID or an event with its value, under the module's code of the network trace.
void trace_drive_value(const nc_mod& mod, trace_word id, u32 value, u8 channel = 0);
void trace_drive_bytes(const nc_mod& mod, trace_word id, Bytes value, u8 channel = 0);

inline constexpr u32 ticks_per_second = 100;

// Both give the processor up for 0.
void nc_wait_ticks(u32 ticks);
void sleep_ms(u32 milliseconds);

inline void start_timeout(nc_mod& mod)
{
    mod.net.work.started_at = mod.list->ticks();
}

inline bool timed_out(const nc_mod& mod, u32 ticks)
{
    return mod.list->ticks() - mod.net.work.started_at > ticks;
}

// One step of some work with a drive; true while it must be called again.
using drive_step = bool(nc_mod& mod);

// Start the time-out, then repeat the step until it is done, with a pause between two rounds. The second serves all
// good drives side by side.
void WaitForState_NcMod(nc_mod& mod, drive_step* step, u32 pause_ms);
void WaitForState_AllNcMod(nc_list& list, drive_step* step, u32 pause_ms);

} // namespace vrd7::man
