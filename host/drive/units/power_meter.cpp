/*
 * Measures intervals in the drive's time and publishes a result set at the end of each. A write of
 * the mode resets the results and installs the time hook, which then stays and does nothing while
 * the mode is off. In each cycle the hook adds the elapsed time and looks for the end of the
 * interval, by the period or by a trigger edge. It stores the interval's length before
 * endInterval() stores the rest.
 */
#include "host/drive/units/power_meter.h"

#include <cmath>
#include <utility>

namespace vrd7::host {

PowerMeter::PowerMeter(Channel& channel) : channel_{channel}, parameters_{channel.parameters}
{
    parameters_.onWrite(ParId::powerMeterMode, [this](const Value& value) { return setMode(value); });
}

// A switch-on starts the count anew.
Refusal PowerMeter::setMode(const Value& value)
{
    const auto mode = value.as<Mode>();
    if (mode != Mode::off && mode != Mode::overPeriod && mode != Mode::betweenTriggers)
        return refusal(driveError::invalidValue, raw(mode));
    // Compares with the mode stored before this write. A change between the two measuring modes
    // therefore keeps the count and the time already elapsed.
    if (mode != Mode::off && parameters_.get<Mode>(ParId::powerMeterMode) == Mode::off) {
        for (const ParId result : {ParId::powerMeterCycleTime, ParId::powerMeterCycleCount, ParId::powerMeterMeanActive,
                                   ParId::powerMeterMinActive, ParId::powerMeterMaxActive,
                                   ParId::powerMeterMeanReactive, ParId::powerMeterConsumed, ParId::powerMeterProduced})
            parameters_.set(result, 0.0);
        elapsedUs_ = 0;
        triggerWasSet_ = true; // a trigger that is set already has its edge behind it
        if (!std::exchange(running_, true))
            channel_.onTime([this](f64 seconds) { advance(seconds); });
    }
    return accepted;
}

void PowerMeter::advance(f64 seconds)
{
    const auto mode = parameters_.get<Mode>(ParId::powerMeterMode);
    if (mode == Mode::off)
        return;
    elapsedUs_ += seconds * 1e6;
    if (mode == Mode::overPeriod) {
        const f64 period = parameters_.get<u32>(ParId::powerMeterPeriod);
        // The half microsecond absorbs rounding in the summed cycle times, which could otherwise
        // end the interval a cycle late. A period of 0 ends none.
        if (period > 0 && elapsedUs_ >= period - 0.5) {
            // The excess counts for the next interval: with a period of 1000 and cycles of 400,
            // the first ends at 1200 and leaves 200, so the next ends two cycles later. The
            // tolerance could make the rest slightly negative, hence the limit at 0.
            elapsedUs_ = std::max(0.0, elapsedUs_ - period);
            parameters_.set(ParId::powerMeterCycleTime, period);
            endInterval();
        }
        return;
    }
    const auto trigger = parameters_.get<ParId>(ParId::powerMeterTriggerSource);
    const bool isSet = trigger != ParId::none && parameters_.number(trigger) != 0;
    // Only a rising edge gets in; the assignment below notes the falling one, which arms the next.
    if (isSet && !std::exchange(triggerWasSet_, isSet)) {
        parameters_.set(ParId::powerMeterCycleTime, std::round(elapsedUs_));
        elapsedUs_ = 0;
        endInterval();
    }
    triggerWasSet_ = isSet;
}

// The caller must have set the cycle time already, since the new count announces it too. The count
// wraps from 65535 to 0.
void PowerMeter::endInterval()
{
    parameters_.set(ParId::powerMeterMeanActive, Value::of(measurement.meanActive));
    parameters_.set(ParId::powerMeterMinActive, Value::of(measurement.minActive));
    parameters_.set(ParId::powerMeterMaxActive, Value::of(measurement.maxActive));
    parameters_.set(ParId::powerMeterMeanReactive, Value::of(measurement.meanReactive));
    parameters_.set(ParId::powerMeterConsumed, Value::of(measurement.consumed));
    parameters_.set(ParId::powerMeterProduced, Value::of(measurement.produced));
    // The counter goes last, as the controller takes it for the sign that the interval's values are there.
    parameters_.set(ParId::powerMeterCycleCount, static_cast<u16>(count() + 1));
}

void addPowerMeter(Channel& channel)
{
    channel.add<PowerMeter>(channel);
}

} // namespace vrd7::host
