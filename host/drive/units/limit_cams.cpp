// The function block CURVE as a cam over its input: the result is the cam's value at the input's place within the
// cam's interval, whose master length is the cam's period times the input factor and whose values are the cam's times
// the output factor. Mode 1 holds the input within one interval, mode 2 repeats the interval; mode 0 is off.
#include "host/drive/units/cam_curve.h"
#include "host/drive/units/function_blocks.h"

#include <algorithm>
#include <cmath>

namespace vrd7::host {

namespace {

enum class Mode : u16 { off = 0, single = 1, periodic = 2 };

class LimitCam {
public:
    LimitCam(const Channel& channel, u8 slot) : channel_{channel}, slot_{slot} {}

    f32 result() const
    {
        const auto mode = get<Mode>(ParId::curveMode);
        if (mode != Mode::single && mode != Mode::periodic)
            return 0;
        const Buffer* data = channel_.blocks.stored(ParId::camData, get<u16>(ParId::curveCamIndex));
        const std::optional<CamCurve> cam = data != nullptr ? CamCurve::cam(*data, get<i32>(ParId::curveInputFactor),
                                                                            get<i32>(ParId::curveOutputFactor))
                                                            : std::nullopt;
        if (!cam)
            return 0;
        const auto source = get<ParId>(ParId::curveInput);
        const auto input = static_cast<i64>(source != ParId::none ? channel_.parameters.number(source) : 0);
        const i64 length = cam->length();
        const i64 place =
            mode == Mode::periodic ? ((input % length) + length) % length : std::clamp<i64>(input, 0, length);
        return static_cast<f32>(cam->at(place).position);
    }

private:
    template <typename T>
    T get(ParId parameter) const
    {
        return channel_.parameters.get<T>(instanceParId(parameter, slot_));
    }

    const Channel& channel_;
    u8 slot_;
};

} // namespace

void addLimitCams(Channel& channel)
{
    channel.unit<FunctionBlocks>().onCreation(ParId::curveMode, [&channel](u8 slot) {
        channel.parameters.onRead(instanceParId(ParId::curveResultInInterval, slot),
                                  [cam = LimitCam{channel, slot}] { return Value::of(cam.result()); });
    });
}

} // namespace vrd7::host
