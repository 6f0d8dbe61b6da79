// The motor holding brake of the real axis, and its test. Switching the controller on releases the brake and switching
// it off applies it; a command switches it either way at any time. The brake test applies the brake with the controller
// on and pushes against it with the test torque for the test's duration. It fails as soon as the motor has turned
// further than the limit, and when the controller goes off or a movement starts meanwhile. A test says how the brake
// holds:
//
//     drive.channel().unit<HoldingBrake>().holdingTorque = 0; // the brake slips under any test torque
#pragma once

#include "host/drive/channel.h"

namespace vrd7::host {

class HoldingBrake final : public Unit {
public:
    explicit HoldingBrake(Channel& channel);

    f32 holdingTorque = 10; // the largest torque under which the brake does not slip
    f32 slipSpeed = 1000;   // at which the motor turns when it slips: the unit of the limit, per second

    bool isTestRunning() const { return testTime_.has_value(); }
    bool isReleased() const;
    u32 passedTests() const { return passed_; }

private:
    Refusal command(u16 code);
    void watch();
    void followController() const;
    u16 status() const;
    void test(f64 seconds);
    void endTest(bool failed);

    Channel& channel_;
    Parameters& parameters_;
    // As the last command or the last switch of the controller has left it.
    mutable bool released_ = false;
    mutable bool controllerWasOn_ = false;
    bool failed_ = false;
    u32 passed_ = 0;
    bool timed_ = false;
    std::optional<f64> testTime_; // s, since the start
    f64 largestError_ = 0;        // in the unit of the limit
};

} // namespace vrd7::host
