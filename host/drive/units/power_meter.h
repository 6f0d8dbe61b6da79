// The drive's power meter. Switched on, it counts its intervals from 0: over the observation period, or from one
// rising edge of the parameter that its trigger names to the next. At the end of each it gives the interval's length
// in microseconds and the results of its measurement, which the test sets, since the model has no motor.
#pragma once

#include "host/drive/channel.h"

namespace vrd7::host {

class PowerMeter final : public Unit {
public:
    enum class Mode : u16 { off = 0, overPeriod = 1, betweenTriggers = 2 };

    // What each interval measures from now on, in the drive's units.
    struct Measurement {
        i32 meanActive = 0;
        i32 minActive = 0;
        i32 maxActive = 0;
        i32 meanReactive = 0;
        f32 consumed = 0;
        f32 produced = 0;
    };

    explicit PowerMeter(Channel& channel);

    Measurement measurement;
    // The intervals that have ended since the switch-on; a test may set 1143 to have the drive count on from there.
    u16 count() const { return parameters_.get<u16>(ParId::powerMeterCycleCount); }

private:
    Refusal setMode(const Value& value);
    void advance(f64 seconds);
    void endInterval();

    Channel& channel_;
    Parameters& parameters_;
    bool running_ = false; // the time hook is in
    f64 elapsedUs_ = 0;
    bool triggerWasSet_ = false;
};

} // namespace vrd7::host
