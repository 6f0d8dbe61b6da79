// The LATCH function block: takes the value of one parameter at a trigger event of another. The result is plain storage
// in between, so it can be preset.
//
// It latches in every mode. Unless the mode has the bit "no window", an event counts only where the value lies in a
// window, which is thus shut while Window1 and Window2 are 0: from Window1 before to Window2 after the nearest of the
// window positions, which repeat with the interval (0x7FFFFFFF: none). The status counter counts the results, the error
// counter the events outside the window and the pulses whose width does not fit; both wrap at 256. With a result comes
// the difference of its window position and the result. The trigger event type says what an event is:
//   0, 1  a rising, a falling edge
//   2, 3  a high, a low pulse whose width lies within the minimal and maximal width (in microseconds)
//   4     a high pulse at least the minimal width long
//   5     a pulse of either level within the widths
// A pulse latches the value at its leading edge, and counts when it ends. The delay time and the elongation of the
// interval are kept, but do not move the events or the windows.
#include "host/drive/units/function_blocks.h"

#include <cmath>
#include <utility>

namespace vrd7::host {

namespace {

class Latch {
public:
    Latch(Parameters& parameters, u8 slot) : parameters_{parameters}, slot_{slot} {}

    void operator()(f64 seconds)
    {
        now_ += seconds;
        const bool high = parameters_.number(setting<ParId>(ParId::latchTriggerInput)) != 0;
        const bool changed = std::exchange(wasHigh_, high) != high;
        if (!changed)
            return;
        switch (setting<u8>(ParId::latchTriggerType)) {
        case rising: return high ? take(input()) : void();
        case falling: return high ? void() : take(input());
        case highPulse: return pulse(high, true, true);
        case lowPulse: return pulse(!high, true, true);
        case longHighPulse: return pulse(high, true, false);
        case anyPulse: return pulse(true, true, true);
        default: return;
        }
    }

private:
    static constexpr u16 noWindow = 0x0004;
    static constexpr i32 noInterval = 0x7FFFFFFF;
    enum EventType : u8 { rising = 0, falling = 1, highPulse = 2, lowPulse = 3, longHighPulse = 4, anyPulse = 5 };

    template <typename T>
    T setting(ParId id) const
    {
        return parameters_.get<T>(own(id));
    }

    ParId own(ParId id) const { return instanceParId(id, slot_); }

    i64 input() const { return static_cast<i64>(parameters_.number(setting<ParId>(ParId::latchInput))); }

    // At the leading edge the value is noted; at the trailing edge the pulse counts, if its width fits.
    void pulse(bool leading, bool bounded, bool boundedAbove)
    {
        if (leading && !pending_) {
            pending_ = true;
            startedAt_ = now_;
            value_ = input();
            return;
        }
        if (!pending_)
            return;
        pending_ = false;
        const f64 width = std::round((now_ - startedAt_) * 1e6);
        const bool longEnough = !bounded || width >= setting<i32>(ParId::latchMinWidth);
        const bool shortEnough = !boundedAbove || width <= setting<i32>(ParId::latchMaxWidth);
        if (longEnough && shortEnough)
            take(value_);
        else
            count(ParId::latchErrorCount);
    }

    void take(i64 value)
    {
        const i64 position = windowPositionNear(value);
        if ((setting<u16>(ParId::latchMode) & noWindow) == 0 &&
            (value < position - setting<i32>(ParId::latchWindow1) ||
             value > position + setting<i32>(ParId::latchWindow2))) {
            count(ParId::latchErrorCount);
            return;
        }
        parameters_.set(own(ParId::latchResult), Value::of(static_cast<i32>(value)));
        parameters_.set(own(ParId::latchDifference), Value::of(static_cast<i32>(position - value)));
        count(ParId::latchStatusCount);
    }

    i64 windowPositionNear(i64 value) const
    {
        const i64 first = setting<i32>(ParId::latchWindowPosition);
        const i64 interval = setting<i32>(ParId::latchInterval);
        if (interval <= 0 || interval == noInterval)
            return first;
        return first +
               static_cast<i64>(std::round(static_cast<f64>(value - first) / static_cast<f64>(interval))) * interval;
    }

    void count(ParId counter) { parameters_.set(own(counter), Value::of(static_cast<u8>(setting<u8>(counter) + 1))); }

    Parameters& parameters_;
    u8 slot_;
    bool wasHigh_ = false;
    bool pending_ = false;
    f64 now_ = 0.0;
    f64 startedAt_ = 0.0;
    i64 value_ = 0;
};

} // namespace

void addLatches(Channel& channel)
{
    channel.unit<FunctionBlocks>().onCreation(ParId::latchMode, [&channel](u8 slot) {
        channel.onTime(Latch{channel.parameters, slot});
    });
}

} // namespace vrd7::host
