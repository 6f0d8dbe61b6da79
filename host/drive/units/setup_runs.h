// Setup runs. Nothing is identified: a run takes a while and then has the outcome that a test has scripted. It starts
// only while the controller is off, and a stop, a fault or a switch-on of the axis cuts it short, which the drive
// reports as a failure.
//
//     drive.channel().unit<SetupRuns>().results = {write(ParId::speedGain, 3.5)};
#pragma once

#include "host/drive/channel.h"

namespace vrd7::host {

class SetupRuns final : public Unit {
public:
    explicit SetupRuns(Channel& channel);

    // These count when a run ends, but for the duration, which counts at its start.
    Duration duration{250'000};
    u32 errorBits = 0;
    f32 quality = 90;
    std::vector<Write> results; // what the parameters read after a run without error
    u32 completed = 0;          // runs that have ended without error

    bool isRunning() const { return end_.has_value(); }

private:
    Refusal command(const Value& value);
    void finishWhenDue();
    void cutShort();

    Channel& channel_;
    std::optional<Duration> end_;
    bool timed_ = false;
};

} // namespace vrd7::host
