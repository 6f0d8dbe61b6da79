// The torque limiter of the real axis. In its standard mode each of its four inputs has the drive's own limit; with
// linked inputs each takes the value of the ParID that it is pointed at. The status has a bit for each input whose
// limit the motor's torque has reached.
#pragma once

#include "host/drive/channel.h"

namespace vrd7::host {

class TorqueLimiter final : public Unit {
public:
    // By their bits in the status.
    enum class Input : u8 { accelPos = 0, accelNeg = 1, decelPos = 2, decelNeg = 3 };

    explicit TorqueLimiter(Channel& channel);

    // What the input limits the torque to now; nothing when the limiter is off.
    std::optional<f64> limit(Input input) const;

private:
    u16 status() const;

    Parameters& parameters_;
    const DriveAxis& axis_;
};

} // namespace vrd7::host
