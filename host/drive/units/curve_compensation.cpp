// The compensation gears command of the drive's function block CURVE: over a master distance covered at the master's
// largest speed, the slave goes from the entrance to the exit gradient and covers a slave distance, within its speeds
// and accelerations. The instance computes for some cycles, showing "computing", and then gives the free quantity, or
// refuses when the limits allow none. A gradient of 65536 is a slope of 1.
#include "host/drive/units/function_blocks.h"

#include <algorithm>
#include <cmath>

namespace vrd7::host {

namespace {

enum class Command : u16 {
    shortestMasterWithin = 1, // the shortest master distance, up to the one given, for the slave distance given
    shortestMaster = 2,       // the shortest master distance for the slave distance given
    longestSlave = 3,         // the longest slave distance over the master distance given
    shortestSlave = 4,        // the shortest slave distance over the master distance given
};

enum class CommandStatus : u8 { done = 0, computing = 1, refused = 2 };

constexpr int computingCycles = 3;
constexpr f64 gradientOne = 65536;

// The slave's limits, and the speeds at which it enters and leaves.
struct Compensation {
    f64 entry;
    f64 exit;
    f64 lowest;
    f64 highest;
    f64 accel;

    bool isPossibleWithin(f64 seconds) const
    {
        const auto within = [this](f64 speed) { return speed >= lowest && speed <= highest; };
        return accel > 0 && seconds >= 0 && within(entry) && within(exit) &&
               std::abs(exit - entry) <= accel * seconds * (1 + 1e-12);
    }

    // Ramps to the peak (or the valley) that the time allows, or to the bound and along it.
    f64 extremeDistance(f64 seconds, f64 bound, f64 direction) const
    {
        const f64 turn = (entry + exit + direction * accel * seconds) / 2;
        const f64 peak = direction > 0 ? std::min(turn, bound) : std::max(turn, bound);
        const f64 rampIn = std::abs(peak - entry) / accel;
        const f64 rampOut = std::abs(peak - exit) / accel;
        return (entry + peak) / 2 * rampIn + (peak + exit) / 2 * rampOut + peak * (seconds - rampIn - rampOut);
    }
    f64 longest(f64 seconds) const { return extremeDistance(seconds, highest, 1); }
    f64 shortest(f64 seconds) const { return extremeDistance(seconds, lowest, -1); }

    // Within `slack` drive units.
    bool reaches(f64 distance, f64 seconds, f64 slack) const
    {
        return isPossibleWithin(seconds) && distance <= longest(seconds) + slack &&
               distance >= shortest(seconds) - slack;
    }

    // The shortest time in which the distance can be covered, if one below `most` does. Half a unit short counts as
    // covered at `most`, but the time is that of the whole distance, or a result would come out a unit short.
    std::optional<f64> shortestTime(f64 distance, f64 most) const
    {
        constexpr f64 halfUnit = 0.5;
        f64 low = accel > 0 ? std::abs(exit - entry) / accel : 0;
        if (!reaches(distance, most, halfUnit))
            return std::nullopt;
        f64 high = most;
        for (int round = 0; round < 200; ++round) {
            const f64 middle = (low + high) / 2;
            (reaches(distance, middle, 0) ? high : low) = middle;
        }
        return high;
    }
};

class Curve {
public:
    Curve(Parameters& parameters, u8 slot) : parameters_{parameters}, slot_{slot}
    {
        parameters.onWrite(own(ParId::curveCompCommand), [this](const Value&) {
            parameters_.set(own(ParId::curveCompStatus), raw(CommandStatus::computing));
            parameters_.set(own(ParId::curveCompResult), 0.0);
            cyclesLeft_ = computingCycles;
            return accepted;
        });
    }

    void advance()
    {
        if (cyclesLeft_ == 0 || --cyclesLeft_ > 0)
            return;
        const std::optional<f64> result = compute();
        parameters_.set(own(ParId::curveCompStatus), raw(result ? CommandStatus::done : CommandStatus::refused));
        parameters_.set(own(ParId::curveCompResult), result.value_or(0));
    }

private:
    ParId own(ParId id) const { return instanceParId(id, slot_); }
    f64 number(ParId id) const { return parameters_.number(own(id)); }

    std::optional<f64> compute() const
    {
        const f64 masterSpeed = std::abs(number(ParId::curveCompMaxMasterSpeed));
        if (masterSpeed <= 0)
            return std::nullopt;
        const Compensation slave{
            .entry = number(ParId::curveCompEntryGradient) / gradientOne * masterSpeed,
            .exit = number(ParId::curveCompExitGradient) / gradientOne * masterSpeed,
            .lowest = number(ParId::curveCompMinSpeed),
            .highest = number(ParId::curveCompMaxSpeed),
            .accel = std::min(number(ParId::curveCompMaxAccel1), number(ParId::curveCompMaxAccel2)),
        };
        const f64 masterDistance = std::abs(number(ParId::curveCompMasterDistance));
        const f64 slaveDistance = number(ParId::curveCompSlaveDistance);
        const f64 seconds = masterDistance / masterSpeed;
        // Where no master distance bounds it, a day of the master's travel does.
        constexpr f64 longestSearch = 86400;
        switch (parameters_.get<Command>(own(ParId::curveCompCommand))) {
        case Command::shortestMasterWithin:
        case Command::shortestMaster: {
            const bool bounded =
                parameters_.get<Command>(own(ParId::curveCompCommand)) == Command::shortestMasterWithin;
            const std::optional<f64> time = slave.shortestTime(slaveDistance, bounded ? seconds : longestSearch);
            return time ? std::optional{std::round(*time * masterSpeed)} : std::nullopt;
        }
        case Command::longestSlave:
            return slave.isPossibleWithin(seconds) ? std::optional{std::round(slave.longest(seconds))} : std::nullopt;
        case Command::shortestSlave:
            return slave.isPossibleWithin(seconds) ? std::optional{std::round(slave.shortest(seconds))} : std::nullopt;
        }
        return std::nullopt;
    }

    Parameters& parameters_;
    u8 slot_;
    int cyclesLeft_ = 0;
};

class Curves final : public Unit {
public:
    explicit Curves(Channel& channel)
    {
        channel.unit<FunctionBlocks>().onCreation(ParId::curveMode, [this, &channel](u8 slot) {
            if (curves_.empty())
                channel.onTime([this](f64) {
                    for (Curve& curve : curves_)
                        curve.advance();
                });
            curves_.emplace_back(channel.parameters, slot);
        });
    }

private:
    std::list<Curve> curves_;
};

} // namespace

void addCurveCompensations(Channel& channel)
{
    channel.add<Curves>(channel);
}

} // namespace vrd7::host
