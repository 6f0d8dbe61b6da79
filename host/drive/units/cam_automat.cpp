// The cam automat of an axis. Each state leads the slave along a compensation, a cam or one after the other, and events
// lead from state to state. A transition happens at the exact master position, wherever that lies within a cycle.
#include "host/drive/units/automat_data.h"
#include "host/drive/units/cam_curve.h"
#include "shared/convert.h"

#include <algorithm>
#include <cmath>

namespace vrd7::host {

namespace {

// Follows the value of a parameter, and of the one added to it, beyond its wrap. As that counts in whole units, its
// speed is a mean over some cycles.
class Master {
public:
    Master(const Parameters& parameters, ParId source, ParId additive)
        : parameters_{parameters}, source_{source}, additive_{additive}, trail_{read()}
    {
    }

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

    i32 read() const
    {
        const auto whole = [this](ParId id) { return static_cast<u32>(std::llround(parameters_.number(id))); };
        const auto added = parameters_.get<ParId>(additive_);
        return static_cast<i32>(whole(source_) + (added != ParId::none ? whole(added) : 0U));
    }

    const Parameters& parameters_;
    ParId source_;
    ParId additive_; // names the parameter that is added
    std::deque<i64> trail_;
    f64 speed_ = 0;
};

// Standby: programmed, or halted, but not started.
enum class AutomatStatus : u8 { idle = 0, standby = 1, active = 3 };

// What outlasts a run.
struct Automat {
    explicit Automat(DriveAxis& owner) : axis{owner}, data{owner} {}

    template <typename T>
    T get(ParId real, ParId ofVirtual) const
    {
        return axis.channel().parameters.get<T>(axis.pick(real, ofVirtual));
    }

    // Of the parameter that 581 names, 0 without one.
    f64 additiveSlave() const
    {
        const auto added = get<ParId>(VRD7_TWINS(autAdditiveSlave));
        return added != ParId::none ? std::round(axis.channel().parameters.number(added)) : 0;
    }

    // Whether the parameter that an event of that kind watches is set.
    bool hasParameterEvent(EventType type) const
    {
        constexpr u8 onFirstSource = 1;
        const ParId sources[] = {get<ParId>(VRD7_TWINS(autEventSource1)), get<ParId>(VRD7_TWINS(autEventSource2)),
                                 get<ParId>(VRD7_TWINS(autEventSource3))};
        std::optional<ParId> source;
        if (type == EventType::started && get<u8>(VRD7_TWINS(autStartMode)) == onFirstSource)
            source = sources[0];
        else if (type >= EventType::parameter1 && type <= EventType::parameter3)
            source = sources[raw(type) - raw(EventType::parameter1)];
        return source && *source != ParId::none && axis.channel().parameters.number(*source) != 0;
    }

    // A halt leaves it in its state until the axis takes another movement.
    bool isStandingBy() const { return haltedIn.has_value() && axis.starts() == startsAtHalt; }
    // Its data have been written since it last ran.
    bool isProgrammed() const { return data.changes() != changesOfLastRun; }

    DriveAxis& axis;
    AutomatData data;
    u8 signals = 0;
    i32 passStart = 0; // a master position
    u32 startsOfRun = 0;
    std::optional<u8> haltedIn;
    u16 haltedCam = 0;
    bool haltedCompensating = false;
    u32 startsAtHalt = 0;
    u32 changesOfLastRun = 0; // of its data, at its start or its end
    i32 slavePosition = 0;    // of its own, without what is added
    i32 setPosition = 0;      // that it put out last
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
    // A restart goes on in the state where a halt has left it.
    Run(Automat& automat, std::optional<u8> restartIn)
        : automat_{automat},
          master_{automat.axis.channel().parameters, automat.get<ParId>(VRD7_TWINS(autMasterSource)),
                  automat.axis.pick(VRD7_TWINS(autAdditiveMaster))},
          startPoint_{firstStartPoint()},
          masterOrigin_{master_.position()},
          added_{automat.additiveSlave()},
          slaveOrigin_{automat.axis.kinematics().position - added_}
    {
        enter(restartIn.value_or(automat.get<u8>(VRD7_TWINS(autStartState))));
        if (phase_ == Phase::cam && !restartIn) {
            const i64 distance = automat.get<i32>(VRD7_TWINS(autStartDistance));
            beginAt(distance - floorDivide(distance, curve_.length()) * curve_.length());
        }
    }

    u8 stateIndex() const { return index_; }
    u16 camIndex() const { return state_.cam; }
    // Its cam type: 1 on a compensation, 0 on a cam or a line.
    bool compensates() const
    {
        return phase_ == Phase::ramp || phase_ == Phase::rampDone || phase_ == Phase::compensation;
    }
    bool hasFailed() const { return phase_ == Phase::failed; }

    bool advance(Kinematics& slave, f64 seconds) override
    {
        // States without a length can form a circle.
        constexpr int mostTransitions = 64;
        master_.sample(seconds);
        const f64 added = automat_.additiveSlave();
        slave.position -= added_;
        if (phase_ == Phase::ramp)
            ramp(slave, seconds);
        for (int count = 0; count < mostTransitions && isRunning() && moveOn();)
            ++count;
        const CurvePoint point = curve_.at(covered());
        slave.position = slaveOrigin_ + point.position;
        automat_.slavePosition = static_cast<i32>(std::llround(slave.position));
        if (phase_ != Phase::ramp)
            slave.speed = point.slope * master_.speed() + (added - added_) / seconds;
        slave.position += added;
        added_ = added;
        automat_.setPosition = static_cast<i32>(std::llround(slave.position));
        return isRunning();
    }

    void ended(bool completed) override
    {
        DriveAxis& axis = automat_.axis;
        const bool halted = !completed && isRunning() && axis.starts() == automat_.startsOfRun &&
                            !axis.channel().status.has(axis.ids().stoppingAfterFault);
        automat_.haltedIn = halted ? std::optional{index_} : std::nullopt;
        automat_.haltedCam = state_.cam;
        automat_.haltedCompensating = compensates();
        automat_.startsAtHalt = axis.starts();
        automat_.changesOfLastRun = automat_.data.changes();
        if (hasFailed())
            axis.raiseFault(driveError::invalidCamState, index_);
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
            beginAt(entryPoint());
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
        return event.type == EventType::endOfState || (automat_.signals & signalOf(event)) != 0 ||
               automat_.hasParameterEvent(event.type);
    }

    // The signal that an event of the present state takes. Unless the start event waits for the first event source,
    // the waiting state 0 takes it on the first signal.
    u8 signalOf(const AutomatEvent& event) const
    {
        constexpr u8 onFirstSignal = 0;
        const bool startsOnSignal = event.type == EventType::started && index_ == 0 &&
                                    automat_.get<u8>(VRD7_TWINS(autStartMode)) == onFirstSignal;
        return startsOnSignal ? signalMaskOf(EventType::signal1) : signalMaskOf(event.type);
    }

    // By value, as entering a state replaces the events.
    void take(AutomatEvent event)
    {
        const u8 signal = signalOf(event);
        automat_.signals &= static_cast<u8>(~signal);
        if (event.takesNewData)
            automat_.data.takeNewData();
        if (phase_ == Phase::resting && (signal != 0 || automat_.hasParameterEvent(event.type)))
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
        beginCompensation(cam->at(entryPointOf(*cam)).slope);
    }

    // Where a compensation leads into the cam: so far into it, within one pass.
    i64 entryPointOf(const CamCurve& cam) const
    {
        const i64 length = cam.length();
        return length > 0 ? state_.entryDistance - floorDivide(state_.entryDistance, length) * length : 0;
    }
    i64 entryPoint() const { return entryPointOf(curve_); }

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
    f64 added_; // to the slave, in the last cycle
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
        parameters.onRead(axis.pick(VRD7_TWINS(autActualState)), [this] { return Value::of(shownState()); });
        parameters.onRead(axis.pick(VRD7_TWINS(autActualCamIndex)), [this] { return Value::of(shownCam()); });
        parameters.onRead(axis.pick(VRD7_TWINS(autActualCamType)),
                          [this] { return Value::of(u8{shownCompensating() ? u8{1} : u8{0}}); });
        parameters.onRead(axis.pick(VRD7_TWINS(autStatus)), [this] { return Value::of(raw(status())); });
        parameters.onRead(axis.pick(VRD7_TWINS(autMasterCamOffset)), [this] { return Value::of(automat_.passStart); });
        parameters.onRead(axis.pick(VRD7_TWINS(autSlavePosition)),
                          [this] { return Value::of(automat_.slavePosition); });
        if (!axis.isVirtual())
            parameters.onRead(ParId::autSetPosition, [this] { return Value::of(automat_.setPosition); });
    }

private:
    static constexpr u16 startCommand = 260;
    static constexpr u16 endCommand = 261;
    static constexpr u16 restartCommand = 273;

    const Run* run() const { return dynamic_cast<const Run*>(automat_.axis.movement()); }

    AutomatStatus status() const
    {
        if (run() != nullptr)
            return AutomatStatus::active;
        return automat_.isStandingBy() || automat_.isProgrammed() ? AutomatStatus::standby : AutomatStatus::idle;
    }

    u8 shownState() const
    {
        if (run() != nullptr)
            return run()->stateIndex();
        return automat_.isStandingBy() ? *automat_.haltedIn : AutomatData::noState;
    }

    u16 shownCam() const
    {
        if (run() != nullptr)
            return run()->camIndex();
        return automat_.isStandingBy() ? automat_.haltedCam : u16{0};
    }

    bool shownCompensating() const
    {
        if (run() != nullptr)
            return run()->compensates();
        return automat_.isStandingBy() && automat_.haltedCompensating;
    }

    Refusal obey(u16 command)
    {
        switch (command) {
        case startCommand: return start(std::nullopt);
        case restartCommand: return start(automat_.isStandingBy() ? automat_.haltedIn : std::nullopt);
        case endCommand:
            if (run() != nullptr)
                automat_.axis.stop();
            automat_.haltedIn.reset();
            return accepted;
        default: return refusal(driveError::invalidValue, command);
        }
    }

    Refusal start(std::optional<u8> restartIn)
    {
        if (const Refusal refused = automat_.axis.refusalToStart())
            return refused;
        automat_.data.forgetOldData();
        auto started = std::make_unique<Run>(automat_, restartIn);
        if (started->hasFailed())
            return refusal(driveError::invalidCamState, started->stateIndex());
        automat_.haltedIn.reset();
        automat_.axis.start(std::move(started));
        automat_.startsOfRun = automat_.axis.starts();
        automat_.changesOfLastRun = automat_.data.changes();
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
