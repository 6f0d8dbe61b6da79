// The drive's function block PID, in its derivative part alone: while its enable input is set, the DT1 result is the
// gain times the derivative action time times the speed of its input, smoothed over the time delay constant. An input
// that counts whole units, such as a position, is followed beyond its wrap.
#include "host/drive/units/function_blocks.h"

#include <cmath>
#include <list>

namespace vrd7::host {

namespace {

class Pid {
public:
    Pid(Parameters& parameters, u8 slot) : parameters_{parameters}, slot_{slot} {}

    void cycle(f64 seconds)
    {
        const auto input = own<ParId>(ParId::pidInput);
        if (!isEnabled() || input == ParId::none || seconds <= 0) {
            last_.reset();
            result_ = 0;
            return;
        }
        const f64 value = parameters_.number(input);
        if (last_) {
            const f64 speed = stepOf(input, value - *last_) / seconds;
            const f64 wanted = own<f32>(ParId::pidGain) * own<f32>(ParId::pidDerivativeTime) * speed;
            const f64 delay = std::max<f64>(own<f32>(ParId::pidDelayTime), 0);
            result_ += (wanted - result_) * seconds / (delay + seconds);
        }
        last_ = value;
    }

    f32 result() const { return isEnabled() ? static_cast<f32>(result_) : f32{0}; }

private:
    template <typename T>
    T own(ParId id) const
    {
        return parameters_.get<T>(instanceParId(id, slot_));
    }

    bool isEnabled() const
    {
        const auto enable = own<ParId>(ParId::pidEnableInput);
        return enable != ParId::none && parameters_.number(enable) != 0;
    }

    // The shorter way round for a whole 32-bit input.
    static f64 stepOf(ParId input, f64 step)
    {
        constexpr f64 turn = 4294967296.0;
        const ParType type = formOf(input).type;
        return type == ParType::int32 || type == ParType::uint32 ? std::remainder(step, turn) : step;
    }

    Parameters& parameters_;
    u8 slot_;
    std::optional<f64> last_;
    f64 result_ = 0;
};

class Pids final : public Unit {
public:
    explicit Pids(Channel& channel)
    {
        channel.unit<FunctionBlocks>().onCreation(ParId::pidInput, [this, &channel](u8 slot) {
            if (pids_.empty())
                channel.onTime([this](f64 seconds) {
                    for (Pid& pid : pids_)
                        pid.cycle(seconds);
                });
            Pid& pid = pids_.emplace_back(channel.parameters, slot);
            channel.parameters.onRead(instanceParId(ParId::pidDerivativeResult, slot),
                                      [&pid] { return Value::of(pid.result()); });
        });
    }

private:
    std::list<Pid> pids_; // they stay where they are
};

} // namespace

void addPids(Channel& channel)
{
    channel.add<Pids>(channel);
}

} // namespace vrd7::host
