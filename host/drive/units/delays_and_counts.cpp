// The drive's function blocks DELAY and COUNT, as far as they tell that a value has changed. A DELAY gives its input as
// it was its time ago, and at least one cycle ago; a COUNT in the mode that compares its two event inputs raises its
// event status while they differ. A COUNT that compares a value with its own delay so has one event a change.
#include "host/drive/units/function_blocks.h"

#include <cmath>
#include <deque>
#include <list>

namespace vrd7::host {

namespace {

constexpr u16 whileDifferent = 5;

class Delay {
public:
    Delay(Parameters& parameters, u8 slot) : parameters_{parameters}, slot_{slot} {}

    void cycle(f64 seconds)
    {
        const auto input = parameters_.get<ParId>(instanceParId(ParId::delayInput, slot_));
        samples_.push_back(input != ParId::none ? parameters_.number(input) : 0);
        const f64 time = std::max<f64>(parameters_.get<f32>(instanceParId(ParId::delayTime, slot_)), 0);
        const std::size_t back = seconds > 0 ? std::max<std::size_t>(1, std::llround(time / seconds)) : 1;
        while (samples_.size() > std::min(back, mostCycles) + 1)
            samples_.pop_front();
    }

    // Nothing that lies back until the delay has seen as many cycles.
    f64 result() const { return samples_.size() > 1 ? samples_.front() : 0; }

private:
    static constexpr std::size_t mostCycles = 1000;

    Parameters& parameters_;
    u8 slot_;
    std::deque<f64> samples_;
};

class Delays final : public Unit {
public:
    explicit Delays(Channel& channel)
    {
        channel.unit<FunctionBlocks>().onCreation(ParId::delayInput, [this, &channel](u8 slot) {
            if (delays_.empty())
                channel.onTime([this](f64 seconds) {
                    for (Delay& delay : delays_)
                        delay.cycle(seconds);
                });
            Delay& delay = delays_.emplace_back(channel.parameters, slot);
            channel.parameters.onRead(instanceParId(ParId::delayResult, slot), [&delay] {
                return Value::fromNumber(ParId::delayResult, std::round(delay.result()));
            });
        });
    }

private:
    std::list<Delay> delays_; // they stay where they are
};

} // namespace

void addDelaysAndCounts(Channel& channel)
{
    channel.add<Delays>(channel);
    channel.unit<FunctionBlocks>().onCreation(ParId::countMode, [&parameters = channel.parameters](u8 slot) {
        parameters.onRead(instanceParId(ParId::countEventStatus, slot), [&parameters, slot] {
            const auto own = [&](ParId id) { return instanceParId(id, slot); };
            const auto input = [&](ParId id) {
                const auto source = parameters.get<ParId>(own(id));
                return source != ParId::none ? parameters.number(source) : 0;
            };
            const bool differ = parameters.get<u16>(own(ParId::countMode)) == whileDifferent &&
                                input(ParId::countEventInput1) != input(ParId::countEventInput2);
            return Value::of(u8{differ ? u8{1} : u8{0}});
        });
    });
}

} // namespace vrd7::host
