// The movement slot of an axis. From the acceptance of a start or stop until the drive has answered it, the drive's
// status still tells of the movement before, so the command decides what `move` of the axis record shows. The slot
// also lets a stop overtake a start that has not reached the drive. The caller holds `cs_glvar`.
#pragma once

#include "nc_manager/commands/command.h"
#include "shared/axis.h"

namespace vrd7::man {

struct nc_obj;

class movement_slot {
public:
    explicit movement_slot(nc_obj& axis);

    // While this is true, the status decoding leaves `move` and `in_pos` alone and a further start is busy.
    bool held() const { return has(record_.mv_held); }

    // The NC task calls this between stepping the commands and decoding a new status.
    void release_if_done();

    // A start: accepted, perhaps sent while may_start() holds, then ended in one of the two ways.
    void accept_start(AxisMove shown);
    bool may_start() const { return has(record_.mv_start) && !stop_pending(); }
    void started();
    void not_started();

    // A stop or halt.
    void accept_stop(AxisMove shown);
    bool stop_pending() const { return has(record_.mv_stop); }
    void stop_ended(bool taken_by_drive);

    // A setup run moves the axis too, but leaves the slot and `move` alone.
    void accept_setup();
    bool may_start_setup() const;
    void accept_setup_stop();
    void clear_setup(); // when the command that starts the run, or the one that stops it, has ended

private:
    bool has(u8 bits) const { return (bits & bit_) != 0; }
    void set(u8& bits) const { bits |= bit_; }
    void clear(u8& bits) const { bits &= static_cast<u8>(~bit_); }
    void hold(AxisMove shown);

    movement_record& record_;
    AxisMove& shown_;
    AxisMove& saved_;
    u8 bit_;
};

} // namespace vrd7::man
