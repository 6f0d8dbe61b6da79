// The drive's pitch error and backlash compensation. Its status follows its mode a few cycles later: 0 while the mode
// is 0; in force, 6 with one cam for both directions (modes 3 and 4), 7 with an arrester for each (1, 2 and 5), 8 for a
// mode with an option; 9 when it has failed, which a test can ask for.
#pragma once

#include "host/drive/channel.h"

namespace vrd7::host {

class PitchCompensation final : public Unit {
public:
    static constexpr u16 off = 0;
    static constexpr u16 failed = 9;

    explicit PitchCompensation(Channel& channel);

    u16 status() const { return parameters_.get<u16>(ParId::deviationStatus); }
    // From now on, whatever the mode, until the test says otherwise.
    void fail(bool failing = true) { failing_ = failing; }

private:
    u16 statusOf(u16 mode) const;
    void advance();

    Parameters& parameters_;
    bool failing_ = false;
    bool running_ = false; // the time hook is in
    int cyclesLeft_ = 0;
};

} // namespace vrd7::host
