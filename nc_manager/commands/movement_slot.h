// The movement slot of an axis. From the acceptance of a start or stop until the drive has answered it, the drive's
// status still tells of the movement before, so the command decides what `move` of the axis record shows. The slot
// also lets a stop overtake a start that has not reached the drive. The caller holds `cs_glvar`.
#pragma once

#include "nc_manager/objects/records.h"

namespace vrd7::man {

class movement_slot {
public:
    explicit movement_slot(nc_obj& axis)
        : record_{axis.chan().commands.movement},
          shown_{axis.axis().move},
          saved_{axis.cfg().saved_move},
          bit_{axis.is_real_axis() ? real_axis_bit : virtual_axis_bit}
    {
    }

    // While this is true, the status decoding leaves `move` and `in_pos` alone and a further start is busy.
    bool held() const { return has(record_.mv_held); }

    // The NC task calls this between stepping the commands and decoding a new status.
    void release_if_done()
    {
        if (held() && has(record_.mv_done) && !has(record_.mv_stop) && !has(record_.mv_start)) {
            clear(record_.mv_held);
            clear(record_.mv_done);
        }
    }

    // A start: accepted, perhaps sent while may_start() holds, then ended in one of the two ways. started() answers
    // whether the drive's own stop after a fault overtook the start after it was sent: the drive may have carried the
    // start out after that stop, and no stop follows it.
    void accept_start(AxisMove shown);
    bool may_start() const { return has(record_.mv_start) && !stop_pending(); }
    [[nodiscard]] bool started();
    void not_started();

    // A stop or halt.
    void accept_stop(AxisMove shown);
    bool stop_pending() const { return has(record_.mv_stop); }
    void stop_ended(bool taken_by_drive);

    // The drive stops the axis after a fault whatever the command: that shows at once, and also when the command ends
    // without effect. Like a stop, it overtakes a start that has not reached the drive.
    void drive_stopped(AxisMove stop);

    // A setup run moves the axis too, but leaves the slot and `move` alone.
    void accept_setup();
    bool may_start_setup() const;
    void accept_setup_stop();
    void clear_setup(); // when the command that starts the run, or the one that stops it, has ended

private:
    static constexpr u8 real_axis_bit = 0x80;
    static constexpr u8 virtual_axis_bit = 0x40;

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
