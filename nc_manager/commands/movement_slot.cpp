#include "nc_manager/commands/movement_slot.h"

namespace vrd7::man {

void movement_slot::hold(AxisMove shown)
{
    saved_ = shown_;
    shown_ = shown;
    set(record_.mv_held);
    clear(record_.mv_done);
}

void movement_slot::accept_start(AxisMove shown)
{
    hold(shown);
    set(record_.mv_start);
}

bool movement_slot::started()
{
    const bool overtaken_by_drive = !has(record_.mv_start) && !stop_pending();
    if (may_start())
        set(record_.mv_done);
    clear(record_.mv_start);
    return overtaken_by_drive;
}

// Once a stop has overtaken the start, the slot and what the axis shows are the stop's.
void movement_slot::not_started()
{
    if (may_start()) {
        shown_ = saved_;
        set(record_.mv_done);
    }
    clear(record_.mv_start);
}

void movement_slot::accept_stop(AxisMove shown)
{
    hold(shown);
    set(record_.mv_stop);
}

// A start that is still queued stays overtaken, also when the drive has not taken the stop.
void movement_slot::stop_ended(bool taken_by_drive)
{
    if (!taken_by_drive)
        shown_ = saved_;
    set(record_.mv_done);
    clear(record_.mv_stop);
    clear(record_.mv_start);
    clear(record_.mv_setup);
}

void movement_slot::drive_stopped(AxisMove stop)
{
    shown_ = saved_ = stop;
    if (has(record_.mv_start)) {
        set(record_.mv_done);
        clear(record_.mv_start);
    }
}

void movement_slot::accept_setup()
{
    set(record_.mv_setup);
    clear(record_.mv_setup_stop);
}

bool movement_slot::may_start_setup() const
{
    return has(record_.mv_setup) && !has(record_.mv_setup_stop) && !stop_pending();
}

void movement_slot::accept_setup_stop()
{
    set(record_.mv_setup_stop);
}

void movement_slot::clear_setup()
{
    clear(record_.mv_setup);
    clear(record_.mv_setup_stop);
}

} // namespace vrd7::man
