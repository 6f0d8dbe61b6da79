#include "nc_manager/boot/drives.h"

#include "nc_manager/errors/error_records.h"
#include "nc_manager/tasks/idle_only.h"

namespace vrd7::man {

void warn(nc_mod& mod, Error number, u32 info)
{
    write_err_rec_all(mod, {ParId::none, number, info});
}

void trace_drive_value(const nc_mod& mod, trace_word id, u32 value, u8 channel)
{
    write_info_net_trace_pardat4B(mod, TraceScope::module, {.channel = channel}, id, value);
}

void trace_drive_bytes(const nc_mod& mod, trace_word id, Bytes value, u8 channel)
{
    write_info_net_trace_pardat6B(mod, TraceScope::module, {.channel = channel}, id, value);
}

void nc_wait_ticks(u32 ticks)
{
    RtkSleepTaskUsec(ticks * kx::tickMicroseconds);
}

void sleep_ms(u32 milliseconds)
{
    RtkSleepTaskUsec(milliseconds * 1000);
}

void WaitForState_NcMod(nc_mod& mod, drive_step* step, u32 pause_ms)
{
    expect_idle_task(*mod.list, __func__);
    start_timeout(mod);
    while (step(mod))
        sleep_ms(pause_ms);
}

void WaitForState_AllNcMod(nc_list& list, drive_step* step, u32 pause_ms)
{
    expect_idle_task(list, __func__);
    for (nc_mod& mod : good_drives{list}) {
        start_timeout(mod);
        mod.net.work.busy = true;
    }
    for (;;) {
        bool any_busy = false;
        for (nc_mod& mod : good_drives{list}) {
            bool& busy = mod.net.work.busy;
            busy = busy && step(mod);
            any_busy = any_busy || busy;
        }
        if (!any_busy)
            return;
        sleep_ms(pause_ms);
    }
}

} // namespace vrd7::man
