#include "host/drive/units/holding_brake.h"

#include <utility>

namespace vrd7::host {

namespace {

constexpr u16 startTestCode = 1;
constexpr u16 applyCode = 258;
constexpr u16 releaseCode = 259;

constexpr u16 releasedBit = 0x4;
constexpr u16 testRunsBit = 0x8;
constexpr u16 testFailedBit = 0x10;

constexpr f32 defaultDuration = 0.1F; // s
constexpr u16 defaultMode = 0x0143;

} // namespace

HoldingBrake::HoldingBrake(Channel& channel) : channel_{channel}, parameters_{channel.parameters}
{
    parameters_.set(ParId::brakeMode, defaultMode);
    parameters_.set(ParId::brakeTestDuration, defaultDuration);
    parameters_.onWrite(ParId::brakeCommand, [this](const Value& code) { return command(code.as<u16>()); });
    parameters_.onRead(ParId::brakeStatus, [this] { return Value::of(status()); });
    parameters_.onRead(ParId::brakeTestPositionError, [this] { return Value::of(static_cast<f32>(largestError_)); });
}

Refusal HoldingBrake::command(u16 code)
{
    const DriveAxis& axis = channel_.realAxis;
    switch (code) {
    case applyCode:
    case releaseCode:
        watch();
        released_ = code == releaseCode;
        return accepted;
    case startTestCode:
        if (const Refusal refused = axis.refusalToStart(); refused || axis.isMoving())
            return refused ? refused : refusal(driveError::invalidValue, code);
        watch();
        testTime_ = 0;
        failed_ = false;
        largestError_ = 0;
        return accepted;
    default: return refusal(driveError::invalidValue, code);
    }
}

// From its first command on, the brake follows every switch of the controller; until then it is as the controller is.
void HoldingBrake::watch()
{
    followController();
    if (!std::exchange(timed_, true)) {
        channel_.onTime([this](f64 seconds) {
            followController();
            test(seconds);
        });
    }
}

void HoldingBrake::followController() const
{
    const bool controllerOn = channel_.realAxis.isControllerOn();
    if (std::exchange(controllerWasOn_, controllerOn) != controllerOn)
        released_ = controllerOn;
}

bool HoldingBrake::isReleased() const
{
    followController();
    return released_ && !isTestRunning();
}

u16 HoldingBrake::status() const
{
    return static_cast<u16>((isReleased() ? releasedBit : 0) | (isTestRunning() ? testRunsBit : 0) |
                            (failed_ ? testFailedBit : 0));
}

// A test that something else cuts short has failed.
void HoldingBrake::test(f64 seconds)
{
    if (!testTime_)
        return;
    const DriveAxis& axis = channel_.realAxis;
    if (!axis.isControllerOn() || axis.isMoving())
        return endTest(true);
    *testTime_ += seconds;
    if (parameters_.get<f32>(ParId::brakeTestTorque) > holdingTorque)
        largestError_ += slipSpeed * seconds;
    if (largestError_ > parameters_.get<f32>(ParId::brakeTestPositionLimit))
        return endTest(true);
    if (*testTime_ >= parameters_.get<f32>(ParId::brakeTestDuration))
        endTest(false);
}

void HoldingBrake::endTest(bool failed)
{
    testTime_.reset();
    failed_ = failed;
    passed_ += failed ? 0 : 1;
}

void addHoldingBrake(Channel& channel)
{
    channel.add<HoldingBrake>(channel);
}

} // namespace vrd7::host
