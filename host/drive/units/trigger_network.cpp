// The drive's function blocks CMP, ARITH, MUX and LOGIC, in the modes by which the networks of the library choose a
// speed or watch a position: each result is worked out when it is read, from what its inputs show at that moment. The
// CMP's counting modes are the exception: they count the crossings of the threshold, cycle by cycle, so that their
// result changes once at each, as an event start wants it.
#include "host/drive/units/function_blocks.h"

#include <algorithm>
#include <cmath>
#include <list>

namespace vrd7::host {

namespace {

// CMP
constexpr u16 lessThan = 2;
constexpr u16 greaterThan = 4;
constexpr u16 aboveThreshold = 5;
constexpr u16 notLessThan = 6;
constexpr u16 countRises = 10; // from at or below the threshold to above it
constexpr u16 countFalls = 12; // from above the threshold to at or below it
// ARITH
constexpr u16 sum = 1;
constexpr u16 difference = 2;
constexpr u16 product = 3;
constexpr u16 weightedSum = 4;
// MUX
constexpr u16 select = 1;

constexpr ParId logicInputs[] = {ParId::logicInput1, ParId::logicInput2, ParId::logicInput3, ParId::logicInput4};

constexpr ParId muxInputs[] = {ParId::muxInput0, ParId::muxInput1, ParId::muxInput2, ParId::muxInput3,
                               ParId::muxInput4, ParId::muxInput5, ParId::muxInput6};

// The parameters of one instance, and the values of those that its inputs name.
class Instance {
public:
    Instance(const Parameters& parameters, u8 slot) : parameters_{parameters}, slot_{slot} {}

    Value own(ParId id) const { return parameters_.read(instanceParId(id, slot_)); }
    u16 mode(ParId id) const { return own(id).as<u16>(); }

    // 0 for an input that names nothing.
    f64 input(ParId id) const
    {
        const auto source = own(id).as<ParId>();
        return source != ParId::none ? parameters_.number(source) : 0;
    }

private:
    const Parameters& parameters_;
    u8 slot_;
};

i32 toWhole(f64 value)
{
    return static_cast<i32>(std::clamp<f64>(std::round(value), INT32_MIN, INT32_MAX));
}

f64 compared(const Instance& cmp)
{
    const f64 input = cmp.input(ParId::cmpInput);
    const f64 threshold = cmp.own(ParId::cmpThreshold).as<f32>();
    switch (cmp.mode(ParId::cmpMode)) {
    case lessThan: return input < threshold ? 1 : 0;
    case greaterThan:
    case aboveThreshold: return input > threshold ? 1 : 0;
    case notLessThan: return input >= threshold ? 1 : 0;
    default: return 0;
    }
}

f64 computed(const Instance& arith)
{
    const f64 first = arith.input(ParId::arithInput1);
    const f64 second = arith.input(ParId::arithInput2);
    switch (arith.mode(ParId::arithMode)) {
    case sum: return first + second;
    case difference: return first - second;
    case product: return first * second;
    case weightedSum:
        return first * arith.own(ParId::arithFactor1).as<f32>() + second * arith.own(ParId::arithFactor2).as<f32>();
    default: return 0;
    }
}

// The mode is a truth table: the result is its bit in1 + 2 in2 + 4 in3 + 8 in4, each input counting as 1 when it is
// not 0.
f64 combined(const Instance& logic)
{
    unsigned bit = 0;
    for (unsigned k = 0; k < std::size(logicInputs); ++k)
        bit |= (logic.input(logicInputs[k]) != 0 ? 1U : 0U) << k;
    return (logic.mode(ParId::logicMode) >> bit) & 1U;
}

// A selector beyond the largest value that it may have chooses that one.
f64 selected(const Instance& mux)
{
    if (mux.mode(ParId::muxMode) != select)
        return 0;
    const f64 highest = std::min<f64>(mux.own(ParId::muxMaxSelector).as<u8>(), std::size(muxInputs) - 1);
    const f64 selector = std::clamp(std::round(mux.input(ParId::muxSelectorInput)), 0.0, highest);
    return mux.input(muxInputs[static_cast<std::size_t>(selector)]);
}

using Result = f64 (*)(const Instance&);

// Serves the results of each new instance of the type that `mode` belongs to.
void serve(Channel& channel, ParId mode, Result result, ParId asWhole, ParId asReal = ParId::none)
{
    channel.unit<FunctionBlocks>().onCreation(
        mode, [&parameters = channel.parameters, result, asWhole, asReal](u8 slot) {
            const Instance instance{parameters, slot};
            parameters.onRead(instanceParId(asWhole, slot), [instance, result, asWhole] {
                return Value::fromNumber(asWhole, toWhole(result(instance)));
            });
            if (asReal != ParId::none)
                parameters.onRead(instanceParId(asReal, slot),
                                  [instance, result] { return Value::of(static_cast<f32>(result(instance))); });
        });
}

// One CMP instance, and the crossings that it has counted in a counting mode.
class Comparator {
public:
    Comparator(const Parameters& parameters, u8 slot) : instance_{parameters, slot} {}

    void cycle()
    {
        const u16 mode = instance_.mode(ParId::cmpMode);
        const bool above = instance_.input(ParId::cmpInput) > instance_.own(ParId::cmpThreshold).as<f32>();
        // A mode that has just been set begins where the input stands.
        if (mode == mode_ && above != above_ && (mode == countRises ? above : mode == countFalls && !above))
            ++count_;
        mode_ = mode;
        above_ = above;
    }

    f64 result() const
    {
        const u16 mode = instance_.mode(ParId::cmpMode);
        return mode == countRises || mode == countFalls ? count_ : compared(instance_);
    }

private:
    Instance instance_;
    u16 mode_ = 0;
    bool above_ = false;
    u8 count_ = 0;
};

class Comparators final : public Unit {
public:
    explicit Comparators(Channel& channel)
    {
        channel.unit<FunctionBlocks>().onCreation(ParId::cmpMode, [this, &channel](u8 slot) {
            if (comparators_.empty())
                channel.onTime([this](f64 /*seconds*/) {
                    for (Comparator& comparator : comparators_)
                        comparator.cycle();
                });
            Comparator& comparator = comparators_.emplace_back(channel.parameters, slot);
            channel.parameters.onRead(instanceParId(ParId::cmpResult, slot), [&comparator] {
                return Value::fromNumber(ParId::cmpResult, comparator.result());
            });
        });
    }

private:
    std::list<Comparator> comparators_; // they stay where they are
};

} // namespace

void addTriggerNetworks(Channel& channel)
{
    channel.add<Comparators>(channel);
    serve(channel, ParId::arithMode, computed, ParId::arithResultI32, ParId::arithResultF32);
    serve(channel, ParId::muxMode, selected, ParId::muxOutputI32, ParId::muxOutputF32);
    serve(channel, ParId::logicMode, combined, ParId::logicResult);
}

} // namespace vrd7::host
