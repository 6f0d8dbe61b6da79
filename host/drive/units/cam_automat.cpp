// The cam automat of an axis. Each state leads the slave along a compensation, a cam or one after the other, and events
// lead from state to state. A transition happens at the exact master position, wherever that lies within a cycle.
#include "host/drive/units/automat_data.h"
#include "host/drive/units/cam_curve.h"
#include "shared/convert.h"

#include <algorithm>
#include <cmath>

namespace vrd7::host {

namespace {

// Follows the value of a parameter beyond its wrap. As that counts in whole units, its speed is a mean over some
// cycles.
class Master {
public:
    Master(const Parameters& parameters, ParId source) : parameters_{parameters}, source_{source}, trail_{read()} {}

    void sample(f64 seconds)
    {
        trail_.push_back(position() + wrappingSub(read(), static_cast<i32>(position())));
        if (trail_.size() > meanCycles + 1)
            trail_.pop_front();
        speed_ = static_cast<f64>(trail_.back() - trail_.front()) / (static_cast<f64>(trail_.size() - 1) * seconds);
    }

    i64 position() const { return trail_.back(); }
    f64 speed() const { return speed_; }
    bool isSpeedKnown() const { return trail_.size() > meanCycles; }

private:
    static constexpr std::size_t meanCycles = 16;

    i32 read() const { return static_cast<i32>(std::llround(parameters_.number(source_))); }

    const Parameters& parameters_;
    ParId source_;
    std::deque<i64> trail_;
    f64 speed_ = 0;
};

// What outlasts a run.
struct Automat {
    explicit Automat(DriveAxis& owner) : axis{owner}, data{owner} {}

    template <typename T>
    T get(ParId real, ParId ofVirtual) const
    {
        return axis.channel().parameters.get<T>(axis.pick(real, ofVirtual));
    }

    DriveAxis& axis;
    AutomatData data;
    u8 signals = 0;
    i32 passStart = 0; // a master position
};

i64 floorDivide(i64 dividend, i64 divisor)
{
    return dividend / divisor - (dividend % divisor < 0 ? 1 : 0);
}

// 0 for an event that is no signal.
u8 signalMaskOf(EventType type)
{
    const bool isSignal = type >= EventType::signal1 && type <= EventType::signal4;
    return isSignal ? static_cast<u8>(1U << (raw(type) - raw(EventType::signal1))) : u8{0};
}

class Run final : public Movement {
public:
    explicit Run(Automat& automat)
        : automat_{automat},
          master_{automat.axis.channel().parameters, automat.get<ParId>(VRD7_TWINS(autMasterSource))},
          startPoint_{firstStartPoint()},
          masterOrigin_{master_.position()},
          slaveOrigin_{automat.axis.kinematics().position}
    {
        enter(automat.get<u8>(VRD7_TWINS(autStartState)));
        if (phase_ == Phase::cam) {
            const i64 distance = automat.get<i32>(VRD7_TWINS(autStartDistance));
            beginAt(distance - floorDivide(distance, curve_.length()) * curve_.length());
        }
    }

    u8 stateIndex() const { return index_; }
    u16 camIndex() const { return state_.cam; }
    bool hasFailed() const { return phase_ == Phase::failed; }

    bool advance(Kinematics& slave, f64 seconds) override
    {
        // States without a length can form a circle.
        constexpr int mostTransitions = 64;
        master_.sample(seconds);
        if (phase_ == Phase::ramp)
            ramp(slave, seconds);
        for (int count = 0; count < mostTransitions && isRunning() && moveOn();)
            ++count;
        const CurvePoint point = curve_.at(covered());
        slave.position = slaveOrigin_ + point.position;
        if (phase_ != Phase::ramp)
            slave.speed = point.slope * master_.speed();
        return isRunning();
    }

    void ended(bool /*completed*/) override
    {
        if (hasFailed())
            automat_.axis.raiseFault(driveError::invalidCamState, index_);
    }

private:
    enum class Phase : u8 { resting, ramp, rampDone, compensation, cam, ended, failed };
    enum class Place : u8 { behind, within, atEnd };

    bool isRunning() const { return phase_ != Phase::ended && phase_ != Phase::failed; }
    i64 covered() const { return std::clamp<i64>(master_.position() - masterOrigin_, 0, curve_.length()); }

    // The first point of the start grid that is not behind the master.
    i64 firstStartPoint() const
    {
        const i64 ahead =
            wrappingSub(automat_.get<i32>(VRD7_TWINS(autStartPosition)), static_cast<i32>(master_.position()));
        const i64 interval = automat_.get<u32>(VRD7_TWINS(autStartInterval));
        if (ahead >= 0)
            return master_.position() + ahead;
        return interval == 0 ? INT64_MAX : master_.position() + ahead - floorDivide(ahead, interval) * interval;
    }

    void ramp(Kinematics& slave, f64 seconds)
    {
        const f64 target = endSlope_ * master_.speed();
        const f64 timeLeft = rampTo(slave, target, state_.compensationAccel, seconds);
        masterOrigin_ = master_.position();
        slaveOrigin_ = slave.position + slave.speed * timeLeft;
        if (slave.speed == target && master_.isSpeedKnown())
            phase_ = Phase::rampDone;
    }

    Place place() const
    {
        if (phase_ == Phase::ramp)
            return Place::within;
        if (phase_ == Phase::resting || master_.position() >= masterOrigin_ + curve_.length())
            return Place::atEnd;
        return master_.position() < masterOrigin_ ? Place::behind : Place::within;
    }

    // Makes the next transition that is due, if there is one.
    bool moveOn()
    {
        const Place where = place();
        const bool compensating = phase_ == Phase::rampDone || phase_ == Phase::compensation;
        if (compensating && where == Place::atEnd && state_.cam != AutomatState::compensationOnly) {
            leaveCurve();
            begin(Phase::cam, camOfState());
            return true;
        }
        for (const AutomatEvent& event : state_.events) {
            if (occurs(event, where)) {
                take(event);
                return true;
            }
        }
        // A slave waits at the start of its compensation for a master that has gone back.
        if (where == Place::within || phase_ == Phase::resting || (compensating && where == Place::behind))
            return false;
        take({.type = where == Place::behind ? EventType::leftBackwards : EventType::endOfState, .nextState = index_});
        return true;
    }

    bool occurs(const AutomatEvent& event, Place where) const
    {
        if (event.type == EventType::leftBackwards)
            return where == Place::behind;
        if ((event.waitsForEnd || event.type == EventType::endOfState) && where != Place::atEnd)
            return false;
        if (event.type == EventType::startPosition)
            return master_.position() >= startPoint_;
        return event.type == EventType::endOfState || (automat_.signals & signalMaskOf(event.type)) != 0;
    }

    // By value, as entering a state replaces the events.
    void take(AutomatEvent event)
    {
        const u8 signal = signalMaskOf(event.type);
        automat_.signals &= static_cast<u8>(~signal);
        if (event.takesNewData)
            automat_.data.takeNewData();
        if (phase_ == Phase::resting && signal != 0)
            masterOrigin_ = master_.position();
        else if (phase_ == Phase::resting && event.type == EventType::startPosition)
            masterOrigin_ = std::max(masterOrigin_, startPoint_);
        leaveCurve();

        const bool repeats = event.nextState == index_ && signal == 0;
        const bool backwards = event.type == EventType::leftBackwards;
        enter(event.nextState, backwards);
        if (backwards)
            beginAt(curve_.length());
        if (repeats && phase_ == Phase::cam && state_.compensation == AutomatState::noCompensation)
            skipWholePasses();
    }

    // Whatever follows begins where master and slave leave this one.
    void leaveCurve()
    {
        const i64 distance = covered();
        const CurvePoint point = curve_.at(distance);
        masterOrigin_ += distance;
        slaveOrigin_ += point.position;
        if (phase_ != Phase::ramp && phase_ != Phase::rampDone)
            endSlope_ = point.slope;
    }

    void enter(u8 index, bool atItsEnd = false)
    {
        automat_.passStart = static_cast<i32>(masterOrigin_);
        index_ = index;
        if (index == AutomatData::noState)
            return begin(Phase::ended, CamCurve{});
        state_ = automat_.data.state(index);
        if (index == 0)
            return begin(Phase::resting, CamCurve{});
        const std::optional<CamCurve> cam = camOfState();
        const bool hasCam = state_.cam != AutomatState::compensationOnly;
        if (!cam || (hasCam && (atItsEnd || state_.compensation == AutomatState::noCompensation)))
            return begin(Phase::cam, cam);
        beginCompensation(cam->at(0).slope);
    }

    void beginCompensation(f64 targetSlope)
    {
        if (state_.compensation == AutomatState::rampInTime) {
            endSlope_ = targetSlope;
            return begin(state_.compensationAccel > 0 ? Phase::ramp : Phase::failed, CamCurve{});
        }
        begin(Phase::compensation, CamCurve::cubic(state_.compensationMasterDistance, state_.compensationSlaveDistance,
                                                   endSlope_, targetSlope));
    }

    // A state that only compensates aims at the line of its factors.
    std::optional<CamCurve> camOfState() const
    {
        if (state_.cam == AutomatState::line || state_.cam == AutomatState::compensationOnly)
            return CamCurve::line(state_.masterFactor, state_.slaveFactor);
        const Buffer* data = automat_.axis.channel().blocks.stored(ParId::camData, state_.cam);
        return data != nullptr ? CamCurve::cam(*data, state_.masterFactor, state_.slaveFactor) : std::nullopt;
    }

    void begin(Phase phase, const std::optional<CamCurve>& curve)
    {
        phase_ = curve ? phase : Phase::failed;
        curve_ = curve.value_or(CamCurve{});
    }

    // The point where the curve was to begin lies that far into it.
    void beginAt(i64 distance) { shiftOrigin(-distance, -curve_.at(distance).position); }

    // A master can cover any number of short passes in one cycle.
    void skipWholePasses()
    {
        const i64 passes = floorDivide(master_.position() - masterOrigin_, curve_.length());
        shiftOrigin(passes * curve_.length(), static_cast<f64>(passes) * curve_.rise());
    }

    void shiftOrigin(i64 masterDistance, f64 slaveDistance)
    {
        masterOrigin_ += masterDistance;
        slaveOrigin_ += slaveDistance;
        automat_.passStart = static_cast<i32>(masterOrigin_);
    }

    Automat& automat_;
    Master master_;
    i64 startPoint_;

    u8 index_ = AutomatData::noState;
    AutomatState state_; // as it was when it was entered
    Phase phase_ = Phase::resting;
    CamCurve curve_; // of length 0 in the phases that follow none
    i64 masterOrigin_;
    f64 slaveOrigin_;
    f64 endSlope_ = 0; // that the last curve ended with, or that the ramp aims at
};

class CamAutomat final : public Unit {
public:
    explicit CamAutomat(DriveAxis& axis) : automat_{axis}
    {
        Parameters& parameters = axis.channel().parameters;
        parameters.onWrite(axis.pick(VRD7_TWINS(autCommand)),
                           [this](const Value& code) { return obey(code.as<u16>()); });
        parameters.onWrite(axis.pick(VRD7_TWINS(autSetSignal)), [this](const Value& mask) {
            automat_.signals |= mask.as<u8>();
            return accepted;
        });
        parameters.onWrite(axis.pick(VRD7_TWINS(autResetSignal)), [this](const Value& mask) {
            automat_.signals &= static_cast<u8>(~mask.as<u8>());
            return accepted;
        });
        parameters.onRead(axis.pick(VRD7_TWINS(autActualState)),
                          [this] { return Value::of(run() != nullptr ? run()->stateIndex() : AutomatData::noState); });
        parameters.onRead(axis.pick(VRD7_TWINS(autActualCamIndex)),
                          [this] { return Value::of(run() != nullptr ? run()->camIndex() : u16{0}); });
        parameters.onRead(axis.pick(VRD7_TWINS(autMasterCamOffset)), [this] { return Value::of(automat_.passStart); });
    }

private:
    static constexpr u16 startCommand = 260;
    static constexpr u16 stopCommand = 261;

    const Run* run() const { return dynamic_cast<const Run*>(automat_.axis.movement()); }

    Refusal obey(u16 command)
    {
        if (command == startCommand)
            return start();
        if (command != stopCommand)
            return refusal(driveError::invalidValue, command);
        if (run() != nullptr)
            automat_.axis.stop();
        return accepted;
    }

    Refusal start()
    {
        if (const Refusal refused = automat_.axis.refusalToStart())
            return refused;
        automat_.data.forgetOldData();
        auto started = std::make_unique<Run>(automat_);
        if (started->hasFailed())
            return refusal(driveError::invalidCamState, started->stateIndex());
        automat_.axis.start(std::move(started));
        return accepted;
    }

    Automat automat_;
};

} // namespace

void addCamAutomats(Channel& channel)
{
    for (DriveAxis* axis : channel.axes())
        channel.add<CamAutomat>(*axis);
}

} // namespace vrd7::host
