// The drive's motion-profile generator MPGEN: an output value that runs to a target, or at a speed, under limits of
// speed and acceleration, in time or over the travel of a master. Switched off (mode 0) it keeps its output; a target
// that is written then becomes the output at once.
#include "host/drive/units/function_blocks.h"
#include "shared/convert.h"

#include <cmath>

namespace vrd7::host {

namespace {

enum class Mode : u16 {
    off = 0,
    inTime = 1,       // to the target, in time
    overMaster = 2,   // to the target; the limits hold at the largest master speed, and the profile waits for it
    overDistance = 3, // to the target, over the master compensation distance
    atSpeed = 4,      // at the target speed
    inZone = 5,       // to the target, in time, while the master is within the zone of its interval
};

enum class Status : u8 { idle = 0, reached = 1, running = 2, atSpeed = 3 };

// Without a limit of its acceleration it takes any step at once.
constexpr f64 unlimited = 1e18;

class Generator {
public:
    Generator(Parameters& parameters, u8 slot) : parameters_{parameters}, slot_{slot}
    {
        parameters.onRead(own(ParId::mpgenOutput), [this] {
            return Value::of(static_cast<i32>(static_cast<u32>(static_cast<i64>(std::llround(state_.position)))));
        });
        parameters.onRead(own(ParId::mpgenStatus), [this] { return Value::of(raw(status_)); });
        parameters.onWrite(own(ParId::mpgenMode), [this](const Value& mode) {
            switchTo(mode.as<Mode>());
            return accepted;
        });
        parameters.onWrite(own(ParId::mpgenTarget), [this](const Value& target) {
            if (mode() == Mode::off)
                state_.position = target.as<i32>();
            return accepted;
        });
    }

    void advance(f64 seconds)
    {
        const f64 travel = masterTravel();
        switch (mode()) {
        case Mode::off: return;
        case Mode::inTime: return runTo(target(), seconds);
        case Mode::overMaster: return runTo(target(), masterSeconds(travel));
        case Mode::overDistance: return blend(std::abs(travel));
        case Mode::atSpeed: return runAtSpeed(seconds);
        case Mode::inZone: return isMasterInZone() ? runTo(target(), seconds) : holdInZone();
        }
        status_ = Status::idle;
    }

private:
    ParId own(ParId id) const { return instanceParId(id, slot_); }
    f64 number(ParId id) const { return parameters_.number(own(id)); }
    Mode mode() const { return parameters_.get<Mode>(own(ParId::mpgenMode)); }

    // From the parameter that names it, if one does.
    f64 sourced(ParId source, ParId value) const
    {
        const auto id = parameters_.get<ParId>(own(source));
        return id != ParId::none ? parameters_.number(id) : number(value);
    }
    f64 target() const { return std::round(sourced(ParId::mpgenTargetSource, ParId::mpgenTarget)); }
    f64 targetSpeed() const
    {
        const auto id = parameters_.get<ParId>(own(ParId::mpgenSpeedSource));
        return id != ParId::none ? parameters_.number(id) : 0;
    }
    f64 accel() const
    {
        const f64 value = std::abs(number(ParId::mpgenMaxAccel));
        return value > 0 ? value : unlimited;
    }

    void switchTo(Mode mode)
    {
        state_.speed = 0;
        status_ = mode == Mode::off ? Status::idle : Status::running;
        blendFrom_.reset();
        masterRead_.reset();
    }

    // Since the last cycle, beyond its wrap.
    f64 masterTravel()
    {
        const auto source = parameters_.get<ParId>(own(ParId::mpgenMasterSource));
        if (source == ParId::none)
            return 0;
        const auto now = static_cast<i32>(static_cast<u32>(static_cast<i64>(std::llround(parameters_.number(source)))));
        // The zone lies within the interval of the master's own position, not of its travel.
        if (!masterRead_)
            masterPosition_ = now;
        const i32 travel = masterRead_ ? wrappingSub(now, *masterRead_) : 0;
        masterRead_ = now;
        masterPosition_ += travel;
        return travel;
    }

    f64 masterSeconds(f64 travel) const
    {
        const f64 fastest = number(ParId::mpgenMaxMasterSpeed);
        return fastest > 0 ? std::abs(travel) / fastest : 0;
    }

    void runTo(f64 goal, f64 seconds)
    {
        const Dynamics limits{.speed = std::abs(number(ParId::mpgenMaxSpeed)), .accel = accel(), .decel = accel()};
        status_ = approach(state_, goal, {limits, limits}, seconds) ? Status::reached : Status::running;
    }

    // The output follows a smooth step from where it was when the target changed, over the master's distance.
    void blend(f64 travel)
    {
        const f64 goal = target();
        if (!blendFrom_ || blendTo_ != goal) {
            blendFrom_ = state_.position;
            blendTo_ = goal;
            covered_ = 0;
        }
        covered_ += travel;
        const f64 distance = std::abs(number(ParId::mpgenMasterDistance));
        const f64 part = distance > 0 ? std::min(covered_ / distance, 1.0) : 1.0;
        state_.position = *blendFrom_ + (goal - *blendFrom_) * part * part * (3 - 2 * part);
        status_ = part >= 1 ? Status::reached : Status::running;
    }

    void runAtSpeed(f64 seconds)
    {
        const f64 wanted = targetSpeed();
        const f64 left = rampTo(state_, wanted, accel(), seconds);
        state_.position += state_.speed * left;
        if (state_.speed != wanted)
            status_ = Status::running;
        else
            status_ = wanted == 0 ? Status::reached : Status::atSpeed;
    }

    bool isMasterInZone() const
    {
        const f64 start = number(ParId::mpgenZoneStart);
        const f64 end = number(ParId::mpgenZoneEnd);
        const auto interval = static_cast<i64>(number(ParId::mpgenZoneInterval));
        if (interval <= 0)
            return false;
        const auto within = static_cast<f64>(((masterPosition_ % interval) + interval) % interval);
        const auto inside = [start, end](f64 at) { return at >= start && at < end; };
        return inside(within) || inside(within + static_cast<f64>(interval));
    }

    // Outside its zone the output stands.
    void holdInZone()
    {
        state_.speed = 0;
        status_ = std::abs(target() - state_.position) < 0.5 ? Status::reached : Status::running;
    }

    Parameters& parameters_;
    u8 slot_;
    Kinematics state_;
    Status status_ = Status::idle;
    std::optional<i32> masterRead_;
    i64 masterPosition_ = 0;
    std::optional<f64> blendFrom_;
    f64 blendTo_ = 0;
    f64 covered_ = 0;
};

class ProfileGenerators final : public Unit {
public:
    explicit ProfileGenerators(Channel& channel)
    {
        channel.unit<FunctionBlocks>().onCreation(ParId::mpgenMode, [this, &channel](u8 slot) {
            if (generators_.empty())
                channel.onTime([this](f64 seconds) {
                    for (Generator& generator : generators_)
                        generator.advance(seconds);
                });
            generators_.emplace_back(channel.parameters, slot);
        });
    }

private:
    std::list<Generator> generators_; // they stay where they are
};

} // namespace

void addProfileGenerators(Channel& channel)
{
    channel.add<ProfileGenerators>(channel);
}

} // namespace vrd7::host
