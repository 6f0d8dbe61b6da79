// Torque control of the real axis. The torque ramps to its set value; there is no motor, so the test says how the axis
// moves meanwhile. Whatever else takes or stops the axis ends it.
#pragma once

#include "host/drive/channel.h"

namespace vrd7::host {

class TorqueControl final : public Unit {
public:
    explicit TorqueControl(Channel& channel);

    bool isActive() const { return active_; }

    std::optional<f64> speed; // drive units/s; left open, the axis keeps the speed it had
    bool speedLimited = false;

private:
    class Run;

    Refusal command(u16 code);
    u16 status() const;
    f32 setTorque() const;
    void rampTorque(f64 seconds);

    DriveAxis& axis_;
    Parameters& parameters_;
    bool active_ = false;
};

} // namespace vrd7::host
