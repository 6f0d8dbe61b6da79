#include "host/drive/units/setup_runs.h"

#include <utility>

namespace vrd7::host {

namespace {

constexpr u16 startCommand = 260;
constexpr u8 stopCommand = 5; // in the first byte; the second names the kind of axis
constexpr u32 runningBit = 0x1;
constexpr u32 cutShortBit = 0x2; // a stop of the axis has ended the run

} // namespace

SetupRuns::SetupRuns(Channel& channel) : channel_{channel}
{
    Parameters& parameters = channel.parameters;
    parameters.onWrite(ParId::identCommand, [this](const Value& value) { return command(value); });
    for (const ParId stop :
         {ParId::halt, ParId::stopWithDecel, ParId::stopWithConfig, ParId::haltWithMoveDecel, ParId::quickstop}) {
        parameters.onWrite(stop, [this](const Value&) {
            cutShort();
            return accepted;
        });
    }
}

// The run moves the motor, so a stop, a fault or a switch-on of the axis ends it, and it fails.
void SetupRuns::cutShort()
{
    if (!end_)
        return;
    end_.reset();
    channel_.parameters.set(ParId::identState, cutShortBit);
}

Refusal SetupRuns::command(const Value& value)
{
    if (value.as<u16>() == startCommand) {
        // The run drives the motor itself.
        if (channel_.realAxis.isControllerOn())
            return refusal(driveError::notReady);
        end_ = channel_.device.now + duration;
    } else if (value.as<u8>() == stopCommand)
        end_.reset();
    else
        return refusal(driveError::invalidValue, value.as<u16>());

    channel_.parameters.set(ParId::identState, isRunning() ? runningBit : 0);
    if (!std::exchange(timed_, true))
        channel_.onTime([this](f64) { finishWhenDue(); });
    return accepted;
}

void SetupRuns::finishWhenDue()
{
    const DriveAxis& axis = channel_.realAxis;
    if (end_ && (axis.refusalToStart(false) || axis.isControllerOn()))
        cutShort();
    if (!end_ || channel_.device.now < *end_)
        return;
    end_.reset();
    Parameters& parameters = channel_.parameters;
    parameters.set(ParId::identState, errorBits);
    if (errorBits != 0)
        return;
    ++completed;
    parameters.set(ParId::identQuality, quality);
    for (const Write& result : results)
        parameters.set(result.parId, result.value());
}

void addSetupRuns(Channel& channel)
{
    channel.add<SetupRuns>(channel);
}

} // namespace vrd7::host
