/*
 * Turns a write of the mode into a delayed status. The write only starts a countdown, and the time
 * hook that it installs runs the countdown and then sets the status anew in each cycle, so that a
 * later fail() or its withdrawal shows as well.
 */
#include "host/drive/units/pitch_compensation.h"

#include <utility>

namespace vrd7::host {

namespace {

constexpr int settlingCycles = 3;
constexpr u16 singleCam = 6;
constexpr u16 twoArresters = 7;
constexpr u16 withOption = 8;
constexpr u16 lastMode = 5;

} // namespace

PitchCompensation::PitchCompensation(Channel& channel) : parameters_{channel.parameters}
{
    parameters_.onWrite(ParId::deviationMode, [this, &channel](const Value&) {
        cyclesLeft_ = settlingCycles;
        // Installed by the first write only; a second hook would count down twice per cycle.
        if (!std::exchange(running_, true))
            channel.onTime([this](f64) { advance(); });
        return accepted;
    });
}

u16 PitchCompensation::statusOf(u16 mode) const
{
    // Mode 0 goes before a failure, so a compensation that is off never reports one.
    if (mode == 0)
        return off;
    if (failing_)
        return failed;
    if (mode == 3 || mode == 4)
        return singleCam;
    return mode <= lastMode ? twoArresters : withOption;
}

// A compensation in force fails at once.
void PitchCompensation::advance()
{
    const u16 mode = parameters_.get<u16>(ParId::deviationMode);
    if (cyclesLeft_ > 0)
        --cyclesLeft_;
    // The second condition skips the rest of the countdown, but only if a status other than off
    // was already shown.
    if (cyclesLeft_ == 0 || (failing_ && mode != 0 && status() != off))
        parameters_.set(ParId::deviationStatus, Value::of(statusOf(mode)));
}

void addPitchCompensation(Channel& channel)
{
    channel.add<PitchCompensation>(channel);
}

} // namespace vrd7::host
