// The drive's function blocks CMP, ARITH and MUX, in the modes by which a trigger network chooses a speed: each
// result is worked out when it is read, from what its inputs show at that moment.
#include "host/drive/units/function_blocks.h"

#include <algorithm>
#include <cmath>

namespace vrd7::host {

namespace {

constexpr u16 aboveThreshold = 5; // CMP
constexpr u16 product = 3;        // ARITH
constexpr u16 select = 1;         // MUX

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
    if (cmp.mode(ParId::cmpMode) != aboveThreshold)
        return 0;
    return cmp.input(ParId::cmpInput) > cmp.own(ParId::cmpThreshold).as<f32>() ? 1 : 0;
}

f64 computed(const Instance& arith)
{
    if (arith.mode(ParId::arithMode) != product)
        return 0;
    return arith.input(ParId::arithInput1) * arith.input(ParId::arithInput2);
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

} // namespace

void addTriggerNetworks(Channel& channel)
{
    serve(channel, ParId::cmpMode, compared, ParId::cmpResult);
    serve(channel, ParId::arithMode, computed, ParId::arithResultI32, ParId::arithResultF32);
    serve(channel, ParId::muxMode, selected, ParId::muxOutputI32, ParId::muxOutputF32);
}

} // namespace vrd7::host
