#include "host/drive/units/function_blocks.h"
#include "host/drive/units/holding_brake.h"
#include "host/drive/units/setup_runs.h"
#include "host/drive/units/torque_control.h"
#include "host/drive/units/torque_limiter.h"
#include "host/project/cam_module.h"
#include "host/project/drive_parameters.h"
#include "mc_library/core/module/mc_list.h"
#include "shared/network_channels.h"
#include "tests/mc_library/faults/scenario.h"

#include <vrd7/mc.h>

#include <algorithm>
#include <cmath>
#include <optional>
#include <stdexcept>

namespace vrd7::host {
namespace {

using namespace std::chrono_literals;
using Predicate = std::function<bool()>;

constexpr u32 driveUnits = 10; // a user unit
constexpr f32 velocity = 500;
constexpr f32 ramp = 50000;
constexpr f32 driveSpeed = velocity * driveUnits;

template <typename Instance>
Command commandOf(Instance& block, Predicate isWorkDone)
{
    return {&triggerOf(block), [&block] { return outcomeOf(block); }, std::move(isWorkDone)};
}

// For a block that says by an output of its own that it has got there.
template <typename Instance>
Command commandOf(Instance& block, const bool& reached, Predicate isWorkDone)
{
    const auto outcome = [&block, &reached] { return outcomeOf(block) == busy && reached ? done : outcomeOf(block); };
    return {&triggerOf(block), outcome, std::move(isWorkDone)};
}

Command after(std::function<void()> prepare, Command command)
{
    command.prepare = std::move(prepare);
    return command;
}

Command undoneWhen(Predicate isWorkUndone, Command command)
{
    command.isWorkUndone = std::move(isWorkUndone);
    return command;
}

// Runs a block on the way to a scenario.
template <typename Instance>
void perform(Stage& s, void (*function)(Instance*), const std::type_identity_t<Instance>& inputs)
{
    Instance& block = s.machine.block(function, inputs);
    if (const Outcome outcome = s.machine.execute(block); outcome != done)
        throw std::runtime_error{"a block that prepares the command ended as " + testing::PrintToString(outcome)};
    s.machine.release(block);
}

void run(Stage& s, VRD7AXIS_typ& axis)
{
    perform(s, MC_MoveVelocity, {&axis, velocity, ramp, ramp});
}

Predicate stands(Stage& s)
{
    return [&s] { return !s.model.isMoving(); };
}

Predicate standsAt(Stage& s, i32 position)
{
    return [&s, position] { return !s.model.isMoving() && s.model.position() == position; };
}

// Where an absolute move ends. A program may give a linear axis a period, and then the place is one within it.
Predicate standsAtPlace(Stage& s, i32 position)
{
    return [&s, position, isThere = standsAt(s, position)] {
        const auto period = static_cast<i64>(s.drive.number(s.model.pick(ParId::period, ParId::periodVirtual)));
        if (period <= 0)
            return isThere();
        const auto withinPeriod = [period](i64 place) { return (place % period + period) % period; };
        return !s.model.isMoving() &&
               withinPeriod(s.model.wholePosition() - s.model.periodOrigin()) == withinPeriod(position);
    };
}

Predicate runsAt(Stage& s, f32 speed)
{
    return [&s, speed] { return std::abs(s.model.speed() - speed) < 1; };
}

Predicate has(Stage& s, ParId id, f64 number)
{
    return [&s, id, number] { return s.drive.number(id) == number; };
}

std::function<void()> setting(Stage& s, ParId id, f64 number)
{
    return [&s, id, number] { s.drive.command(write(id, number)); };
}

// For commands that leave no trace in the model: the drive has carried this write out since the log was cleared.
Predicate hasCarriedOut(Stage& s, Write expected)
{
    return [&s, expected] {
        return std::ranges::any_of(s.drive.log(), [&](const LoggedRequest& request) {
            return request.carriedOut && request.isWrite && Write{request.parId, request.data} == expected;
        });
    };
}

Command power(Stage& s)
{
    MC_Power_typ& block = s.machine.power(s.axis);
    const auto switchOff = [&s, &block] {
        s.machine.release(block);
        s.machine.runUntil([&block] { return outcomeOf(block) == idle; });
    };
    const auto isOn = [&s] { return s.model.isControllerOn(); };
    Command command = commandOf(block, isOn);
    // While the block switches the controller off, with Enable or without, Status shows the controller as the axis
    // last heard of it; the block switches on only afterwards.
    command.outcome = [&block] {
        constexpr std::array<u8, 3> switchingOff = {4, 5, 7}; // its steps
        const Outcome shown = outcomeOf(block);
        return shown == done && std::ranges::count(switchingOff, block.step) != 0 ? busy : shown;
    };
    return after(switchOff, undoneWhen([isOn] { return !isOn(); }, command));
}

Command stop(Stage& s)
{
    return after([&s] { run(s, s.axis); }, commandOf(s.block(MC_Stop, {.Deceleration = ramp}), stands(s)));
}

Command reset(Stage& s)
{
    const auto raiseFault = [&s] {
        s.model.raiseFault();
        s.machine.runUntil([&s] { return stateOf(s.axis) == AxisState::errorStop && s.axis.message.error_count != 0; });
    };
    const auto isAcknowledged = [&s] { return !s.model.isMoving() && s.axis.message.error_count == 0; };
    return after(raiseFault, commandOf(s.block(MC_Reset), isAcknowledged));
}

Command halt(Stage& s)
{
    return after([&s] { run(s, s.axis); }, commandOf(s.block(MC_Halt, {.Deceleration = ramp}), stands(s)));
}

Command moveAbsolute(Stage& s)
{
    return commandOf(s.block(MC_MoveAbsolute, {{}, 20, velocity, ramp, ramp}), standsAtPlace(s, 200));
}

Command moveBackAcrossPeriod(Stage& s)
{
    auto& block = s.block(MC_MoveAbsolute, {{}, 340, velocity, ramp, ramp, MoveDirection::negative});
    return commandOf(block, standsAt(s, -200));
}

Command moveAdditive(Stage& s)
{
    return commandOf(s.block(MC_MoveAdditive, {{}, -20, velocity, ramp, ramp}), standsAt(s, -200));
}

Command moveVelocity(Stage& s)
{
    return commandOf(s.block(MC_MoveVelocity, {{}, velocity, ramp, ramp}), runsAt(s, driveSpeed));
}

// Another move has the axis and goes the other way.
Command moveInPlaceOfAnother(Stage& s)
{
    auto& other = s.block(MC_MoveAbsolute, {{}, -30, velocity / 2, ramp, ramp});
    const auto startOther = [&s, &other] {
        other.Execute = true;
        s.machine.runUntil([&s] { return s.axis.monitor.speed < 0; });
        other.Execute = false;
    };
    return after(startOther, moveAbsolute(s));
}

// The trigger comes when the axis passes 10 units, and the axis must stand 10 units behind that.
template <typename Instance>
Command triggerStop(Stage& s, void (*function)(Instance*), Instance inputs)
{
    inputs.TriggerInput = {TriggerSource::trigger1, TriggerEdge::rising};
    inputs.Velocity = velocity;
    inputs.Acceleration = inputs.Deceleration = ramp;
    inputs.TriggerDistance = 10;
    auto edgeAt = std::make_shared<std::optional<i32>>();
    Command command = commandOf(s.block(function, inputs), [&s, edgeAt] {
        return *edgeAt && !s.model.isMoving() && s.model.position() == **edgeAt + 100;
    });
    command.prepare = [&s, edgeAt] {
        edgeAt->reset();
        s.drive.setInput(StatusBit::trigger1, false);
    };
    command.stimulate = [&s, edgeAt] {
        if (*edgeAt || s.model.position() < 100)
            return;
        *edgeAt = s.model.position();
        s.drive.setInput(StatusBit::trigger1, true);
    };
    return command;
}

Command moveAbsoluteTriggStop(Stage& s)
{
    return triggerStop(s, MC_QV_MoveAbsoluteTriggStop, {.Position = 90});
}

Command moveAdditiveTriggStop(Stage& s)
{
    return triggerStop(s, MC_QV_MoveAdditiveTriggStop, {.Distance = 90});
}

Command moveVelocityTriggStop(Stage& s)
{
    return triggerStop(s, MC_QV_MoveVelocityTriggStop, {});
}

Command setOverride(Stage& s)
{
    auto& block = s.block(MC_SetOverride, {.VelFactor = 0.5F, .AccFactor = 1});
    // The block only hands the factors to the NC manager, which sends them in its own time.
    const auto isInForce = has(s, ParId::speedOverride, 5000);
    const auto outcome = [&block, isInForce] { return block.Enabled && !isInForce() ? busy : outcomeOf(block); };
    const auto restore = [&s] {
        perform(s, MC_SetOverride, {.Axis = &s.axis, .VelFactor = 1, .AccFactor = 1});
        s.machine.runCycles(10);
    };
    return after(restore, {&block.Enable, outcome, isInForce});
}

Command jogVelocity(Stage& s)
{
    auto& block = s.block(MC_QV_JogVelocity, {{}, velocity, ramp, ramp});
    block.JogPositive = true;
    return undoneWhen(stands(s), commandOf(block, block.Jogging, [&s] { return s.model.isMoving(); }));
}

Command jogToLimit(Stage& s)
{
    auto& block = s.block(MC_QV_JogLimitPosition, {{}, velocity, ramp, ramp, -20, 20});
    block.JogNegative = true;
    // On an axis that a program has given a period, the limits are bound to the period in which the block is
    // enabled, which need not be the one in which the axis stands: the limit is a place within the period.
    return undoneWhen(stands(s), commandOf(block, block.LimitReached, standsAtPlace(s, -200)));
}

Command jogToTarget(Stage& s)
{
    auto& block = s.block(MC_QV_JogTargetPosition, {{}, velocity, ramp, ramp, 20});
    block.JogPositive = block.GoToTarget = true;
    return undoneWhen(stands(s), commandOf(block, block.TargetReached, standsAt(s, 200)));
}

Command homeIn(Stage& s, HomingMode mode)
{
    const auto isHomed = [&s] { return s.model.isVirtual() || s.drive.statusWord().has(StatusBit::homed); };
    return commandOf(s.block(MC_Home, {.Position = 12, .HomingMode = mode}),
                     [isHomed, isThere = standsAt(s, 120)] { return isHomed() && isThere(); });
}

Command homeDirectly(Stage& s)
{
    return homeIn(s, HomingMode::direct);
}

Command homeOnSwitch(Stage& s)
{
    return homeIn(s, HomingMode::referenceSwitch);
}

std::function<void()> registeringEndlessPosition(Stage& s)
{
    auto& data = s.machine.controller().make<EndlessPositionData>();
    return [&s, &data] { perform(s, MC_QV_InitEndlessPosition, {.Axis = &s.axis, .DataAddress = &data}); };
}

Command homeEndless(Stage& s)
{
    return after(registeringEndlessPosition(s), homeDirectly(s));
}

Command restoreEndless(Stage& s)
{
    const auto homeAndForget = [&s, registerIt = registeringEndlessPosition(s)] {
        registerIt();
        perform(s, MC_Home, {.Axis = &s.axis, .Position = 12, .HomingMode = HomingMode::direct});
        s.machine.runCycles(5);
        s.drive.channel().status.clear(StatusBit::homed);
        s.machine.runCycles(5);
    };
    return after(homeAndForget, homeIn(s, HomingMode::restore));
}

Command shiftPeriod(Stage& s)
{
    return commandOf(s.block(MC_Home, {.Position = 12, .HomingMode = HomingMode::periodOnly}),
                     [&s] { return (s.model.periodOrigin() + 120) % 3600 == 0; });
}

Command initModPos(Stage& s)
{
    const auto restore = [&s] { perform(s, MC_QV_InitModPos, {&s.axis, 3600, driveUnits}); };
    return after(restore, commandOf(s.block(MC_QV_InitModPos, {{}, 7200, driveUnits}), has(s, ParId::period, 7200)));
}

Command homeEncoder(Stage& s)
{
    auto& block = s.block(MC_QV_HomeVrdEncoder,
                          {.Encoder = 2, .HomingMode = HomingMode::direct, .ReadHomingOffset = true, .Position = 77});
    const auto turnAway = [&s] { s.drive.channel().hardware.furtherEncoders.at(1).turn(500); };
    return after(turnAway, commandOf(block, has(s, ParId::encoder1Position, 77)));
}

Command touchProbe(Stage& s)
{
    const ProbeTrigger trigger{TriggerSource::trigger1, TriggerEdge::rising, ProbedValue::actualPosition, 1};
    auto& block = s.block(MC_TouchProbe, {.TriggerInput = trigger});
    auto distance = std::make_shared<i32>(0); // another each time, so that an old result does not pass for a new one
    Command command =
        commandOf(block, [&block, distance] { return std::lround(block.RecordedPosition * driveUnits) == *distance; });
    command.prepare = [&s, distance] { s.model.displace(*distance += 70); };
    command.stimulate = [&s] { s.drive.setInput(StatusBit::trigger1, s.machine.controller().now() / 8ms % 2 != 0); };
    return command;
}

// The drive's LATCH of the block is armed with this run's window position, on the grid of 360 increments from where the
// axis stands; the trigger comes and goes, so that results are read as well.
Command qvTouchProbe(Stage& s)
{
    auto& block = s.block(MC_QV_TouchProbe, {.TriggerParID = ParId::trigger1Status,
                                             .LatchParID = ParId::actualPosition,
                                             .Interval = 360,
                                             .Window1 = 400,
                                             .Window2 = 400,
                                             .Mode = 1}); // the LATCH's own mode with window; in mode 0 it is off
    auto runs = std::make_shared<i32>(0); // another window position each time, so that an old set-up does not pass
    const auto windowPosition = [runs] { return 7 + *runs * 13 % 300; };
    Command command = commandOf(block, [&s, &block, windowPosition] {
        const ParId latch = instanceParId(ParId::latchWindowPosition, block.latch_instance);
        return s.drive.channel().unit<FunctionBlocks>().exists(latch) &&
               (s.drive.value(latch).as<i32>() - windowPosition()) % 360 == 0;
    });
    command.prepare = [&block, runs, windowPosition] {
        ++*runs;
        block.WindowPosition = static_cast<f32>(windowPosition());
    };
    command.stimulate = [&s] { s.drive.setInput(StatusBit::trigger1, s.machine.controller().now() / 8ms % 2 != 0); };
    return command;
}

Command torqueControl(Stage& s)
{
    auto& block = s.block(MC_TorqueControl, {.Torque = 2, .TorqueRamp = 200, .Velocity = velocity});
    const auto hasTorque = [&s] {
        return s.drive.channel().unit<TorqueControl>().isActive() && s.drive.number(ParId::actualTorque) == 2;
    };
    const auto letItTurn = [&s] { s.drive.channel().unit<TorqueControl>().speed = driveSpeed; };
    return after(letItTurn, commandOf(block, block.InTorque, hasTorque));
}

Command limitLoad(Stage& s)
{
    auto& block = s.block(MC_LimitLoad, {.Load = 1.5F, .Direction = LoadDirection::both});
    const auto sidesLimited = [&s] {
        return std::ranges::count_if(std::array{ParId::accelTorqueLimitPosSource, ParId::accelTorqueLimitNegSource},
                                     [&s](ParId input) {
                                         const auto source = s.drive.value(input).as<ParId>();
                                         return source != ParId::none && std::abs(s.drive.number(source)) == 1.5;
                                     });
    };
    return undoneWhen([sidesLimited] { return sidesLimited() == 0; },
                      commandOf(block, block.Active, [sidesLimited] { return sidesLimited() == 2; }));
}

// The output drive is that of the axis, the master's position comes over the network; the cam lies around where the
// master stands. Output 1 of the first card (any drive type but 5, 6 and 12).
Command digitalCamSwitch(Stage& s)
{
    constexpr u8 card = 2;
    auto& block = s.block(MC_DigitalCamSwitch, {.Switches = {.FirstOnPosition = {-1}, .LastOnPosition = {1}},
                                                .OutputGroup = card,
                                                .OutputNumber = 1,
                                                .EnableMask = 1});
    block.Axis = &s.master;
    block.OutputAxis = &s.axis;
    const auto outputSet = [&s] { return (s.drive.value(offsetParId(ParId::dioOutputs, card)).as<u16>() & 1U) != 0; };
    return undoneWhen([outputSet] { return !outputSet(); }, commandOf(block, block.InOperation, outputSet));
}

// As for MC_DigitalCamSwitch, with the state read back and the output's own enable.
Command qvDigitalCamSwitch(Stage& s)
{
    constexpr u8 card = 2;
    auto& block =
        s.block(MC_QV_DigitalCamSwitch,
                {.Tracks = {{.FirstOnPosition = {-1}, .LastOnPosition = {1}}}, .OutputGroup = card, .OutputNumber = 1});
    block.Axis = &s.master;
    block.OutputAxis = &s.axis;
    block.ReadOutputState = block.EnableDigitalOutput = true;
    const auto outputSet = [&s] { return (s.drive.value(offsetParId(ParId::dioOutputs, card)).as<u16>() & 1U) != 0; };
    return undoneWhen([outputSet] { return !outputSet(); }, commandOf(block, block.InOperation, [&block, outputSet] {
                          return outputSet() && block.OutputState;
                      }));
}

// The limits that a drive's torque limiter works with now.
std::array<std::optional<f64>, 4> limitsInForce(Stage& s)
{
    using enum TorqueLimiter::Input;
    const TorqueLimiter& limiter = s.drive.channel().unit<TorqueLimiter>();
    return {limiter.limit(accelPos), limiter.limit(decelPos), limiter.limit(accelNeg), limiter.limit(decelNeg)};
}

Command qvLimitLoad(Stage& s)
{
    constexpr f32 limit = 2.25F; // none other uses it, as inForce() knows
    auto& block =
        s.block(MC_QV_LimitLoad, {.LimitT1Pos = limit, .LimitT2Pos = limit, .LimitT1Neg = limit, .LimitT2Neg = limit});
    const auto inForce = [&s] { return std::ranges::count(limitsInForce(s), std::optional<f64>{2.25}); };
    return undoneWhen([inForce] { return inForce() == 0; },
                      commandOf(block, block.Active, [inForce] { return inForce() == 4; }));
}

Command qvLimitLoadCam(Stage& s)
{
    auto& block = s.block(MC_QV_LimitLoadCam, {.CamIndexPos = 1,
                                               .InputFactorPos = 1,
                                               .OutputFactorPos = 1,
                                               .CamIndexNeg = 1,
                                               .InputFactorNeg = 1,
                                               .OutputFactorNeg = 1});
    const auto camsLinked = [&s] {
        return std::ranges::count_if(
            std::array{ParId::accelTorqueLimitPosSource, ParId::accelTorqueLimitNegSource}, [&s](ParId input) {
                const auto source = s.drive.value(input).as<ParId>();
                constexpr u16 slotBits = 7;
                return (raw(source) & ~slotBits) == raw(instanceParId(ParId::curveResultInInterval, 0));
            });
    };
    const auto inForce = [&s, camsLinked] {
        return camsLinked() == 2 && s.drive.number(ParId::torqueLimiterMode) == 2;
    };
    const auto giveCam = [&s] { s.drive.setBlock(ParId::camData, camBytes({1000, 50, {{1000, {0, 0.05F}}}}), 1); };
    return after(giveCam,
                 undoneWhen([camsLinked] { return camsLinked() == 0; }, commandOf(block, block.Active, inForce)));
}

// The drive is in speed control, moving by the set speed of the block's VAR instance; undone, the position controller
// has its own actual position again and the axis stands.
Command qvVelocityControl(Stage& s)
{
    auto& block =
        s.block(MC_QV_VelocityControl, {.Velocity = velocity, .Mode = 32, .Acceleration = ramp, .Deceleration = ramp});
    const auto follows = [&s] {
        return s.drive.axis().isMoving() && isReserved(s.drive.value(ParId::cyclicSpeedSource).as<ParId>()) &&
               s.drive.value(ParId::currentFilter3Type).as<u16>() == 8 &&
               s.drive.value(ParId::actualPositionSource).as<ParId>() == ParId::setPosition;
    };
    const auto given = [&s] {
        return !s.drive.axis().isMoving() &&
               s.drive.value(ParId::actualPositionSource).as<ParId>() != ParId::setPosition;
    };
    return undoneWhen(given, commandOf(block, block.Active, follows));
}

// The drive follows a parameter of its own, through the block's ARITH, which adds a second one: the axis goes to 2
// increments, in the cycle after the start, and stays there. Undone, the movement has been halted.
Command qvMoveCyclicPositionExt(Stage& s)
{
    auto& block = s.block(MC_QV_MoveCyclicPositionExt, {.Velocity = velocity,
                                                        .Acceleration = ramp,
                                                        .Deceleration = ramp,
                                                        .SetValueParID = ParId::constantOne,
                                                        .AdditiveParID = ParId::constantOne,
                                                        .OverrideMode = 1});
    const auto follows = [&s] {
        const ParId source =
            s.drive.value(s.model.pick(ParId::cyclicPositionSource, ParId::cyclicPositionSourceVirtual)).as<ParId>();
        return s.model.isMoving() && isReserved(source) && s.model.position() <= 2;
    };
    return undoneWhen([&s] { return !s.model.isMoving(); }, commandOf(block, block.Active, follows));
}

// The drive follows the set position that the block writes into its data point in the controller's frame: 2
// increments, reached in the cycle after the start.
Command qvMoveCyclicPosition(Stage& s)
{
    auto& block = s.block(MC_QV_MoveCyclicPosition,
                          {.CyclicPosition = 0.2F, .Velocity = velocity, .Acceleration = ramp, .Deceleration = ramp});
    const auto follows = [&s] {
        const auto source =
            s.drive.value(s.model.pick(ParId::cyclicPositionSource, ParId::cyclicPositionSourceVirtual)).as<ParId>();
        const bool fromDataPoint =
            std::ranges::find(receiveChannels, source, &ReceiveChannel::value) != std::ranges::end(receiveChannels);
        return s.model.isMoving() && fromDataPoint && s.model.position() <= 2;
    };
    return undoneWhen([&s] { return !s.model.isMoving(); }, commandOf(block, block.Active, follows));
}

// The drive runs at the speed that the block writes into its data point in the controller's frame.
Command qvMoveCyclicVelocityExt(Stage& s)
{
    auto& block =
        s.block(MC_QV_MoveCyclicVelocityExt, {.CyclicVelocity = velocity, .Acceleration = ramp, .Deceleration = ramp});
    const auto follows = [&s] {
        const ParId source =
            s.drive.value(s.model.pick(ParId::cyclicSpeedSource, ParId::cyclicSpeedSourceVirtual)).as<ParId>();
        return s.model.isMoving() && isReserved(source) && s.model.speed() >= 0 && s.model.speed() <= driveSpeed;
    };
    return undoneWhen([&s] { return !s.model.isMoving(); }, commandOf(block, block.Active, follows));
}

// The drive runs at the speed of a parameter of its own, 1 increment/s, through the block's ARITH; it reaches it in
// the cycle after the start.
Command qvMoveCyclicVelocity(Stage& s)
{
    auto& block = s.block(MC_QV_MoveCyclicVelocity,
                          {.Acceleration = ramp, .Deceleration = ramp, .SetValueParID = ParId::constantOne});
    const auto follows = [&s] {
        const ParId source =
            s.drive.value(s.model.pick(ParId::cyclicSpeedSource, ParId::cyclicSpeedSourceVirtual)).as<ParId>();
        return s.model.isMoving() && isReserved(source) && s.model.speed() >= 0 && s.model.speed() <= 1;
    };
    return undoneWhen([&s] { return !s.model.isMoving(); }, commandOf(block, block.Active, follows));
}

// The drive's power meter counts its intervals, and the block shows them. The interval is longer than a round of the
// groups in any task class but the slowest, and divides the cycle of none: an interval that ended in step with the
// calls of a block would end each time between the groups, so that no call found them all from one interval.
Command qvPowerMeter(Stage& s)
{
    auto& block = s.block(MC_QV_PowerMeter, {.Mode = 1, .IntervalTime = 70});
    const auto meter = [&s] { return s.drive.value(ParId::powerMeterMode).as<u16>(); };
    const auto counts = [&s, meter] {
        return meter() == 1 && s.drive.value(ParId::powerMeterCycleCount).as<u16>() > 0;
    };
    return undoneWhen([meter] { return meter() == 0; }, commandOf(block, counts));
}

// The drive compensates over a cam that the block has calculated, downloaded and linked through a CURVE instance.
Command qvMechPosDeviationComp(Stage& s)
{
    static const f32 masters[] = {0, 10, 20, 30};
    static const f32 deviations[] = {0, 0.1F, -0.1F, 0};
    auto& block = s.block(MC_QV_MechPosDeviationComp,
                          {.Mode = 3, .MasterPositions = masters, .Deviations = deviations, .NumberOfPoints = 4});
    const auto mode = [&s] { return s.drive.value(ParId::deviationMode).as<u16>(); };
    const auto compensates = [&s, mode] {
        return mode() == 3 && s.drive.value(ParId::deviationStatus).as<u16>() == 6 &&
               isReserved(s.drive.value(ParId::deviationPosSource).as<ParId>()) &&
               !s.drive.block(ParId::camData, 15).empty();
    };
    return undoneWhen([mode] { return mode() == 0; }, commandOf(block, block.Active, compensates));
}

// The drive is in torque control at the block's torque; undone, it is not, and its start is not armed.
Command qvTorqueControl(Stage& s)
{
    auto& block = s.block(MC_QV_TorqueControl, {.Torque = 2,
                                                .TorqueRamp = 200,
                                                .VelocityUpperLimit = velocity,
                                                .VelocityLowerLimit = -velocity,
                                                .Start = true});
    const auto hasTorque = [&s] {
        return s.drive.channel().unit<TorqueControl>().isActive() && s.drive.number(ParId::actualTorque) == 2;
    };
    const auto given = [&s] {
        return !s.drive.channel().unit<TorqueControl>().isActive() && s.drive.number(ParId::eventStartStatus) == 0;
    };
    const auto letItTurn = [&s] { s.drive.channel().unit<TorqueControl>().speed = driveSpeed; };
    return after(letItTurn, undoneWhen(given, commandOf(block, block.InTorque, hasTorque)));
}

// The drive starts the move by itself at a rise of its trigger input, which comes and goes, once the start is armed.
Command atTriggerEvents(Command command, Stage& s)
{
    command.prepare = [&s] { s.drive.setInput(StatusBit::trigger1, false); };
    command.stimulate = [&s] { s.drive.setInput(StatusBit::trigger1, s.machine.controller().now() / 8ms % 2 != 0); };
    return command;
}

Command eventMoveAbsoluteOfMode(Stage& s, u16 mode)
{
    auto& block = s.block(MC_QV_EventMoveAbsolute, {.EventParID = ParId::trigger1Status,
                                                    .CompareMode = 1,
                                                    .Position = 20,
                                                    .Velocity = velocity,
                                                    .Acceleration = ramp,
                                                    .Deceleration = ramp,
                                                    .Mode = mode});
    return atTriggerEvents(commandOf(block, standsAtPlace(s, 200)), s);
}

Command qvEventMoveAbsolute(Stage& s)
{
    return eventMoveAbsoluteOfMode(s, 1);
}

// Armed again after each move that an event has started: the block shows Done at the target after each.
Command qvEventMoveAbsoluteAgain(Stage& s)
{
    return eventMoveAbsoluteOfMode(s, 2);
}

Command qvEventMoveAdditive(Stage& s)
{
    auto& block = s.block(MC_QV_EventMoveAdditive, {.EventParID = ParId::trigger1Status,
                                                    .CompareMode = 1,
                                                    .Distance = -20,
                                                    .Velocity = velocity,
                                                    .Acceleration = ramp,
                                                    .Deceleration = ramp,
                                                    .Mode = 1});
    return atTriggerEvents(commandOf(block, standsAt(s, -200)), s);
}

// Armed again and again: the velocity is in force from the first event on. The block waits without end, also once
// Execute has fallen, for another block to take the axis, and only an error or a take-over ends it.
Command qvEventMoveVelocity(Stage& s)
{
    auto& block = s.block(MC_QV_EventMoveVelocity, {.EventParID = ParId::trigger1Status,
                                                    .CompareMode = 1,
                                                    .Velocity = velocity,
                                                    .Acceleration = ramp,
                                                    .Deceleration = ramp,
                                                    .Mode = 3});
    return atTriggerEvents(commandOf(block, block.InVelocity, runsAt(s, driveSpeed)), s);
}

// Until the loss of a master is noticed, the slave rightly follows the last position that it has heard of.
Command coupling(Stage& s, Command command)
{
    command.isWorkDone = [&s, isCoupled = command.isWorkDone] {
        const bool masterIsSilent = !s.masterDrive.node().isPluggedIn() || !s.masterModel.isControllerOn();
        return masterIsSilent ? s.model.isMoving() : isCoupled();
    };
    return after([&s] { run(s, s.master); }, command);
}

Command gearIn(Stage& s)
{
    const auto hasRatio = [&s] { return std::abs(s.model.speed() - 1.5F * driveSpeed) < driveSpeed / 100; };
    return coupling(s, commandOf(s.block(MC_GearIn, {{}, {}, 3, 2, ramp}), hasRatio));
}

// The slave is geared already, and takes another ratio on the fly.
Command changeGear(Stage& s)
{
    const auto couple = [&s] {
        run(s, s.master);
        perform(s, MC_GearIn, {&s.master, &s.axis, 1, 1, ramp});
    };
    return after(couple, gearIn(s));
}

// What the slave's automat adds to the master position: the output of a generator that a phase shift has linked to it,
// and which stays after the shift, for the next coupling that keeps the automat's data.
std::optional<i32> addedToMaster(Stage& s)
{
    const auto source = s.drive.value(s.model.pick(ParId::autAdditiveMaster, ParId::autAdditiveMasterVirtual));
    if (source.as<ParId>() == ParId::none)
        return std::nullopt;
    return static_cast<i32>(s.drive.number(source.as<ParId>()));
}

// The slave follows the master `distance` behind, less a shift that the automat adds to the master.
Predicate follows(Stage& s, i32 distance)
{
    constexpr i32 lag = 20; // of up to four bus cycles
    return [&s, distance] {
        const i32 behind = distance - addedToMaster(s).value_or(0);
        return s.model.speed() > 0 && std::abs(s.masterModel.position() - s.model.position() - behind) <= lag;
    };
}

// A gear that the block ends itself, when Execute falls.
Command qvGearIn(Stage& s)
{
    const auto hasRatio = [&s] { return std::abs(s.model.speed() - 1.5F * driveSpeed) < driveSpeed / 100; };
    auto& block =
        s.block(MC_QV_GearIn, {.RatioNumerator = 3, .RatioDenominator = 2, .Acceleration = ramp, .Deceleration = ramp});
    return coupling(s, undoneWhen(stands(s), commandOf(block, hasRatio)));
}

// The dwell cams: the coupling is in force once the slave's automat runs their program, which waits for a start.
Predicate runsItsAutomat(Stage& s)
{
    return [&s] { return s.drive.number(s.model.pick(ParId::autStatus, ParId::autStatusVirtual)) != 0; };
}

Command qvCamDwell(Stage& s)
{
    auto& block = s.block(MC_QV_CamDwell, {.MasterFactor = 1, .SlaveFactor = 1, .CamTableID = 253});
    return undoneWhen(stands(s), commandOf(block, block.Active, runsItsAutomat(s)));
}

Command qvAutoCamDwell(Stage& s)
{
    auto& block = s.block(MC_QV_AutoCamDwell, {.MasterCamDistance = 10, .SlaveCamDistance = 5});
    return undoneWhen(stands(s), commandOf(block, block.Active, runsItsAutomat(s)));
}

// The extended cam coupling is in force once the held Start has coupled the slave, which then follows the master.
Command qvCamIn(Stage& s)
{
    auto& block = s.block(MC_QV_CamIn, {.CamTableID = 253, .MasterFactor = 1, .SlaveFactor = 1});
    block.Start = true;
    const auto followsMaster = [&s] {
        return s.model.speed() > 0 && std::abs(s.model.speed() - s.masterModel.speed()) < driveSpeed / 100;
    };
    return coupling(s, undoneWhen(stands(s), commandOf(block, block.InSync, followsMaster)));
}

Command qvCamTransition(Stage& s)
{
    auto& block =
        s.block(MC_QV_CamTransition, {.MasterInterval = 100, .MasterFactor = 1, .SlaveFactor = 1, .CamTableID = 253});
    return undoneWhen(stands(s), commandOf(block, block.Active, runsItsAutomat(s)));
}

// The cross cutter: the knife's automat runs its programme, and cuts.
Command qvCrossCutter(Stage& s)
{
    auto& block = s.block(
        MC_QV_CrossCutterControl,
        {.SyncMasterLength = 4, .SyncSlaveLength = 9, .CycleMasterLength = 50, .CamIndex = 253, .CutEnable = true});
    constexpr f64 running = 3;
    const auto cuts = [&s] {
        return s.drive.number(s.model.pick(ParId::autStatus, ParId::autStatusVirtual)) == running;
    };
    return undoneWhen(stands(s), commandOf(block, block.Active, cuts));
}

Command gearInPos(Stage& s)
{
    auto& block = s.block(MC_GearInPos, {{}, {}, 1, 1, 160, 20, GearSyncMode::positive, 40, 4 * velocity, ramp});
    return coupling(s, commandOf(block, follows(s, 1400)));
}

Command camIn(Stage& s)
{
    auto& block = s.block(MC_CamIn, {{}, {}, 150, 5, 1000, 1000, CamStartMode::absolute, linearCamPeriodic});
    return coupling(s, commandOf(block, follows(s, 1450)));
}

// The automat of the geared slave follows the master shifted by the output of the generator that it adds.
Command plcopenPhasing(Stage& s)
{
    const auto couple = [&s] {
        run(s, s.master);
        perform(s, MC_GearIn, {&s.master, &s.axis, 1, 1, ramp});
    };
    const auto isShifted = [&s] { return addedToMaster(s) == i32{20 * driveUnits}; };
    return after(couple, commandOf(s.block(MC_Phasing, {{}, {}, 20, velocity, ramp}), isShifted));
}

Command uncouple(Stage& s, void (*function)(MC_CamOut_typ*), std::function<void()> couple)
{
    const auto prepare = [&s, couple = std::move(couple)] {
        run(s, s.master);
        couple();
        s.machine.runCycles(10);
    };
    return after(prepare, commandOf(s.block(function), hasCarriedOut(s, write(ParId::startAtCurrentSpeed, 0))));
}

Command gearOut(Stage& s)
{
    return uncouple(s, MC_GearOut, [&s] { perform(s, MC_GearIn, {&s.master, &s.axis, 1, 1, ramp}); });
}

Command camOut(Stage& s)
{
    return uncouple(s, MC_CamOut, [&s] {
        perform(s, MC_CamIn, {&s.master, &s.axis, 0, 0, 1000, 1000, CamStartMode::direct, linearCamPeriodic});
    });
}

// A shift of a geared slave, by a value that is new at every start. The drive shows it as the output of the generator
// that its automat adds; StartShift rises with Enable.
template <typename Instance>
Command shift(Stage& s, Instance& block, ParId additive)
{
    const auto couple = [&s, &block] {
        perform(s, MC_GearIn, {&s.master, &s.axis, 1, 1, ramp});
        block.ShiftValue += 1;
    };
    const auto outcome = [&block] {
        const Outcome shown = outcomeOf(block);
        return shown == done && !(block.ShiftDone && block.ShiftStarted) ? busy : shown;
    };
    const auto isShifted = [&s, &block, additive] {
        const auto output = s.drive.value(additive).as<ParId>();
        return isReserved(output) && s.drive.number(output) == block.ShiftValue * driveUnits;
    };
    Command command{&block.Enable, outcome, isShifted};
    command.prepare = couple;
    command.stimulate = [&block] { block.StartShift = block.Enable; };
    return command;
}

Command phasing(Stage& s)
{
    auto& block = s.block(MC_QV_Phasing, {.Velocity = velocity, .Acceleration = ramp, .ShiftMode = shiftInTime});
    return shift(s, block, ParId::autAdditiveMaster);
}

Command offset(Stage& s)
{
    auto& block = s.block(MC_QV_Offset, {.Velocity = velocity, .Acceleration = ramp, .ShiftMode = shiftInTime});
    return shift(s, block, ParId::autAdditiveSlave);
}

// The slave stands at 0, within a zone that runs over the end of the interval.
Command offsetZone(Stage& s)
{
    auto& block =
        s.block(MC_QV_OffsetZone,
                {.Velocity = velocity, .Acceleration = ramp, .ZoneStart = 350, .ZoneEnd = 100, .ZoneInterval = 360});
    return shift(s, block, ParId::autAdditiveSlave);
}

// A parameter of the generator whose output the automat adds to the slave position, if one is linked there.
std::optional<ParId> ofOffsetGenerator(Stage& s, ParId parameter)
{
    const auto output =
        s.drive.value(s.model.pick(ParId::autAdditiveSlave, ParId::autAdditiveSlaveVirtual)).as<ParId>();
    if (output == ParId::none)
        return std::nullopt;
    return ParId{static_cast<u16>(toNumber(output) - toNumber(ParId::mpgenOutput) + toNumber(parameter))};
}

// The offset of the geared slave grows at its velocity: the generator runs at that speed.
Command offsetVelocity(Stage& s)
{
    constexpr f32 offsetSpeed = 20;
    constexpr f64 atSpeed = 3; // its status
    const auto couple = [&s] {
        run(s, s.master);
        perform(s, MC_GearIn, {&s.master, &s.axis, 1, 1, ramp});
    };
    const auto runs = [&s] {
        const std::optional<ParId> source = ofOffsetGenerator(s, ParId::mpgenSpeedSource);
        const std::optional<ParId> status = ofOffsetGenerator(s, ParId::mpgenStatus);
        const auto speed = source ? s.drive.value(*source).as<ParId>() : ParId::none;
        return speed != ParId::none && s.drive.number(speed) == offsetSpeed * driveUnits &&
               s.drive.number(*status) == atSpeed;
    };
    const auto isStopped = [&s] {
        const std::optional<ParId> mode = ofOffsetGenerator(s, ParId::mpgenMode);
        return mode && s.drive.number(*mode) == 0;
    };
    auto& block = s.block(MC_QV_OffsetVelocity, {.Velocity = offsetSpeed, .Acceleration = ramp});
    // Valid says only that the slave is coupled.
    const auto outcome = [&block] {
        const Outcome shown = outcomeOf(block);
        return shown == done && !block.InVelocity ? busy : shown;
    };
    return undoneWhen(isStopped, after(couple, {&block.Enable, outcome, runs}));
}

constexpr CamProfileData line{100, 100, 1, {{{0, 1}, 100}}};

// `mayHoldIt` says of an entry of the cam table whether the block may have put the cam there.
template <typename Instance>
Command camDownload(Stage& s, Instance& block, std::function<bool(u16)> mayHoldIt)
{
    constexpr u16 entries = 20;
    const CamDescription cam{100, 100, {{100, {0, 1}}}};
    s.machine.controller().install(buildCamModule("Line", cam));
    const auto clearTable = [&s] {
        for (u16 entry = 1; entry <= entries; ++entry)
            s.drive.setBlock(ParId::camData, {}, entry);
    };
    const auto isDownloaded = [&s, mayHoldIt = std::move(mayHoldIt), bytes = camBytes(cam)] {
        for (u16 entry = 1; entry <= entries; ++entry) {
            if (mayHoldIt(entry) && s.drive.block(ParId::camData, entry) == bytes)
                return true;
        }
        return false;
    };
    return after(clearTable, commandOf(block, isDownloaded));
}

// It takes the first of its entries that is free or has the cam already, which need not be the first when other
// blocks have downloaded cams before. It names the entry once it is done.
Command camTableSelect(Stage& s)
{
    constexpr u16 selectable = 14;
    auto& block = s.block(MC_CamTableSelect, {.CamTable = "Line"});
    return camDownload(s, block, [&block](u16 entry) {
        return entry <= selectable && (block.CamTableID == 0 || block.CamTableID == entry);
    });
}

Command downloadCamObject(Stage& s)
{
    return camDownload(s, s.block(MC_QV_DownloadCamProfileObj, {.DataObjectName = "Line", .CamTableID = 1}),
                       [](u16 entry) { return entry == 1; });
}

Command downloadCamData(Stage& s)
{
    return camDownload(s, s.block(MC_QV_DownloadCamProfileData, {.DataAddress = &line, .CamTableID = 1}),
                       [](u16 entry) { return entry == 1; });
}

Command readParId(Stage& s)
{
    f32& gain = s.machine.controller().make<f32>();
    auto& block = s.block(MC_QV_ReadParID, {.ParID = ParId::speedGain, .DataAddress = &gain, .DataType = 0xFFFF});
    const auto prepare = [&gain, set = setting(s, ParId::speedGain, 7)] {
        set();
        gain = 0;
    };
    return after(prepare, commandOf(block, [&gain] { return gain == 7; }));
}

Command readParIdText(Stage& s)
{
    auto& block = s.block(MC_QV_ReadParIDText, {.ParID = ParId::speedGain});
    return after(setting(s, ParId::speedGain, 7), commandOf(block, [&block] { return block.DataText[0] == '7'; }));
}

// The work of all blocks that write parameters: the gains become 7 and 8.
template <typename Instance>
Command writingGains(Stage& s, Instance& block, bool both)
{
    const auto prepare = [&s] {
        setting(s, ParId::speedGain, 1)();
        setting(s, ParId::positionGain, 1)();
    };
    return after(prepare, commandOf(block, [&s, both] {
                     return has(s, ParId::speedGain, 7)() && (!both || has(s, ParId::positionGain, 8)());
                 }));
}

Command writeParId(Stage& s)
{
    f32& gain = s.machine.controller().make(7.0F);
    auto& block = s.block(MC_QV_WriteParID, {.ParID = ParId::speedGain, .DataAddress = &gain, .DataType = 0xFFFF});
    return writingGains(s, block, false);
}

Command writeParIdText(Stage& s)
{
    return writingGains(s, s.block(MC_QV_WriteParIDText, {.ParID = ParId::speedGain, .DataText = "7"}), false);
}

using GainEntries = std::array<ParValueEntry, 2>;

GainEntries& gainEntries(Stage& s)
{
    GainEntries entries{{{ParId::speedGain}, {ParId::positionGain}}};
    copyBytes(entries[0].value, bytesOf(7.0F));
    copyBytes(entries[1].value, bytesOf(8.0F));
    return s.machine.controller().make(entries);
}

ParListHeader& listOf(Stage& s, GainEntries& entries)
{
    return s.machine.controller().make(
        ParListHeader{.length = sizeof entries, .entries = &entries, .format = ParListFormat::value});
}

datbl_user& gainSequence(Stage& s)
{
    return s.machine.controller().make(
        datbl_user{.length = sizeof(GainEntries), .data = &gainEntries(s), .index = 1, .element_format = 2});
}

Command initParList(Stage& s)
{
    return writingGains(s, s.block(MC_QV_InitParList, {.DataAddress = &listOf(s, gainEntries(s))}), true);
}

Command readParList(Stage& s)
{
    GainEntries& entries = gainEntries(s);
    const auto prepare = [&s, &entries, stale = entries] {
        entries = stale;
        setting(s, ParId::speedGain, 3)();
        setting(s, ParId::positionGain, 4)();
    };
    return after(prepare, commandOf(s.block(MC_QV_ReadParList, {.DataAddress = &listOf(s, entries)}), [&entries] {
                     return load<f32>(entries[0].value) == 3 && load<f32>(entries[1].value) == 4;
                 }));
}

Command initParTable(Stage& s)
{
    s.machine.controller().install(
        buildParameterTableModule("gains", {{ParId::speedGain, "7"}, {ParId::positionGain, "8"}}));
    return writingGains(s, s.block(MC_QV_InitParTabObj, {.DataObjectName = "gains"}), true);
}

Command downloadSequence(Stage& s)
{
    auto& block = s.block(MC_QV_DownloadParSequ, {.DataAddress = &gainSequence(s)});
    return after([&s] { s.drive.setBlock(ParId::sequenceData, {}, 1); },
                 commandOf(block, [&s] { return s.drive.block(ParId::sequenceData, 1).size() == 12; }));
}

Command initSequence(Stage& s)
{
    datbl_user& sequence = gainSequence(s);
    const Command command = writingGains(s, s.block(MC_QV_InitParSequ, {.DataAddress = &sequence}), true);
    const auto download = [&s, &sequence, resetGains = command.prepare] {
        perform(s, MC_QV_DownloadParSequ, {.Axis = &s.axis, .DataAddress = &sequence});
        resetGains();
    };
    return after(download, command);
}

Command setHardwareInputs(Stage& s)
{
    auto& block = s.block(MC_QV_SetHardwareInputs, {.Trigger2 = 1});
    auto updated = std::make_shared<bool>(false);
    Command command = commandOf(block, *updated, has(s, ParId::inputForce, 0b10000));
    s.machine.controller().addProgram(s.taskClass,
                                      [&block, updated] { *updated = block.Enable && (*updated || block.Updated); });
    return after(setting(s, ParId::inputForce, 0), command);
}

Command writeOutput(Stage& s)
{
    auto& block = s.block(MC_WriteDigitalOutput, {.IOSlot = 2, .IONumber = 4, .Value = true});
    return commandOf(block, [configured = hasCarriedOut(s, write(offsetParId(ParId::dioConfigureOutputs, 2), 12)),
                             set = hasCarriedOut(s, write(offsetParId(ParId::dioSetOutputs, 2), 8))] {
        return configured() && set();
    });
}

// A block whose cyclic read is still set up from an earlier Enable is Valid at once, with the value of the last frame.
void letAFrameCarryIt(Stage& s)
{
    s.machine.runCycles(1);
}

Command readBit(Stage& s, void (*function)(MC_ReadDigitalInput_typ*), ParId word)
{
    auto& block = s.block(function, {.IOSlot = 2, .IONumber = 1});
    return after(
        [&s, word] {
            s.drive.setValue(offsetParId(word, 2), 1);
            letAFrameCarryIt(s);
        },
        commandOf(block, [&block] { return block.Value; }));
}

Command readInput(Stage& s)
{
    return readBit(s, MC_ReadDigitalInput, ParId::dioInputs);
}

Command readOutput(Stage& s)
{
    return readBit(s, MC_ReadDigitalOutput, ParId::dioOutputs);
}

Command readTorque(Stage& s)
{
    auto& block = s.block(MC_ReadActualTorque);
    return after(
        [&s] {
            s.drive.setValue(ParId::actualTorque, 3);
            letAFrameCarryIt(s);
        },
        commandOf(block, [&block] { return block.Torque == 3; }));
}

// The one PLCopen parameter that is read from the drive.
Command readParameter(Stage& s)
{
    auto& block = s.block(MC_ReadParameter, {.ParameterNumber = 1015});
    const auto prepare = [&s, set = setting(s, ParId::maxAccelTorquePos, 7)] {
        set();
        recordOf(s.axis)->plcopen.drive_accel_torque = 0;
    };
    return after(prepare, commandOf(block, [&s] { return recordOf(s.axis)->plcopen.drive_accel_torque == 7; }));
}

Command writeParameter(Stage& s)
{
    auto& block = s.block(MC_WriteParameter, {.ParameterNumber = 7, .Value = 3});
    return after(setting(s, ParId::lagErrorStop, 1), commandOf(block, has(s, ParId::lagErrorStop, 3 * driveUnits)));
}

// The drive takes the groups of the axis record anew: a value that it had lost comes back.
Command initAxisPar(Stage& s)
{
    const auto switchOff = [&s, forget = setting(s, ParId::lagErrorStop, 1)] {
        MC_Power_typ& power = s.machine.power(s.axis);
        s.machine.release(power);
        s.machine.runUntil([&power] { return outcomeOf(power) == idle; });
        forget();
    };
    return after(switchOff, commandOf(s.block(MC_QV_InitAxisPar),
                                      [&s] { return s.drive.number(ParId::lagErrorStop) == s.axis.limits.lag_stop; }));
}

Command initAxisSubjectPar(Stage& s)
{
    const ParId speed = s.axis.header.obj_type == ncAXIS ? ParId::moveSpeedPos : ParId::moveSpeedPosVirtual;
    return after(setting(s, speed, 1),
                 commandOf(s.block(MC_QV_InitAxisSubjectPar, {.Subject = ncBASIS_MOVE}),
                           [&s, speed] { return s.drive.number(speed) == s.axis.basis_move.dynamics.speed_pos; }));
}

// Parameters that the drive model only stores. Each trigger asks for a value that the drive has not had before, in a
// variable that a configuration from before does not fill: a configured read or write stays when its block ends.
constexpr ParId cyclicReadParameter = ParId::speedIntegralTime;
constexpr ParId cyclicWriteParameter = ParId::predictionTime;

struct CyclicVariables {
    std::array<f32, 2> values;
    u32 round;

    f32& next()
    {
        f32& variable = values[++round % values.size()];
        variable = 0;
        return variable;
    }
};

template <typename Instance>
Command cyclicRead(Stage& s, void (*function)(Instance*))
{
    auto& variables = s.machine.controller().make<CyclicVariables>();
    auto& block =
        s.block(function, {.ParID = cyclicReadParameter, .DataAddress = &variables.values[0], .DataType = 0xFFFF});
    const auto prepare = [&s, &block, &variables] {
        block.DataAddress = &variables.next();
        s.drive.setValue(cyclicReadParameter, variables.round);
    };
    return after(prepare, commandOf(block, [&s, &block] {
                     return *block.DataAddress.template as<f32>() == s.drive.number(cyclicReadParameter);
                 }));
}

template <typename Instance>
Command cyclicWrite(Stage& s, void (*function)(Instance*))
{
    auto& variables = s.machine.controller().make<CyclicVariables>();
    auto& block =
        s.block(function, {.ParID = cyclicWriteParameter, .DataAddress = &variables.values[0], .DataType = 0xFFFF});
    const auto prepare = [&block, &variables] {
        f32& variable = variables.next();
        variable = static_cast<f32>(variables.round);
        block.DataAddress = &variable;
    };
    return after(prepare, commandOf(block, [&s, &block] {
                     return s.drive.number(cyclicWriteParameter) == *block.DataAddress.template as<f32>();
                 }));
}

Command initCyclicRead(Stage& s)
{
    return cyclicRead(s, MC_QV_InitCyclicRead);
}

Command enabledCyclicRead(Stage& s)
{
    return cyclicRead(s, MC_QV_CyclicRead);
}

Command initCyclicWrite(Stage& s)
{
    return cyclicWrite(s, MC_QV_InitCyclicWrite);
}

Command enabledCyclicWrite(Stage& s)
{
    return cyclicWrite(s, MC_QV_CyclicWrite);
}

// The master's drive has a value that the axis' drive is to know.
constexpr ParId sharedParameter = ParId::encoder3Position;

Command receiving(Stage& s, Command command, const ParId& receivedAs)
{
    command.isWorkDone = [&s, &receivedAs] { return receivedAs != ParId::none && s.drive.number(receivedAs) == 4711; };
    return command;
}

// The automat's data. Each command begins from the defaults, which ResetAutPar writes; the drive shows that its values
// have arrived by those that need no index, or by the state and event that the list has named last.
void resetAutomat(Stage& s)
{
    perform(s, MC_QV_ResetAutPar, {.Axis = &s.axis, .StateIndex = 255});
}

Predicate automatHas(Stage& s, u8 state, ParId id, f64 number)
{
    return [&s, state, id, number] {
        return s.drive.number(ParId::autStateIndex) == state && s.drive.number(id) == number;
    };
}

// The slave's own drive has the master.
const AutData automatData{.StartPosition = 123, .StartInterval = 1, .MasterParID = ParId::encoder3Position};

Command initAutData(Stage& s)
{
    auto& block = s.block(MC_QV_InitAutData, {.StateIndex = 255, .EventIndex = 255, .DataAddress = &automatData});
    return after([&s] { resetAutomat(s); }, commandOf(block, has(s, ParId::autStartPosition, 123)));
}

Command initAutPar(Stage& s)
{
    auto& block = s.block(MC_QV_InitAutPar, {.StartPosition = 12.3F, .StartInterval = 1, .MasterMaxVelocity = 1});
    return after([&s] { resetAutomat(s); }, commandOf(block, has(s, ParId::autStartPosition, 123)));
}

Command initAutState(Stage& s)
{
    auto& block = s.block(MC_QV_InitAutState, {.StateIndex = 3, .CamIndex = autLinearCam, .MasterFactor = 7});
    return after([&s] { resetAutomat(s); }, commandOf(block, automatHas(s, 3, ParId::autMasterFactor, 7)));
}

Command initAutEvent(Stage& s)
{
    auto& block = s.block(MC_QV_InitAutEvent, {.StateIndex = 3, .EventIndex = 2, .NextState = 5});
    return after([&s] { resetAutomat(s); }, commandOf(block, [&s, named = automatHas(s, 3, ParId::autNextState, 5)] {
                     return s.drive.number(ParId::autEventIndex) == 2 && named();
                 }));
}

Command resetAutPar(Stage& s)
{
    auto& block = s.block(MC_QV_ResetAutPar, {.CommonPar = 253, .StateIndex = 3});
    const auto prepare = [&s] {
        resetAutomat(s);
        perform(s, MC_QV_InitAutState, {.Slave = &s.axis, .StateIndex = 3, .MasterFactor = 7, .MasterParID = ParId{1}});
    };
    return after(prepare, commandOf(block, automatHas(s, 3, ParId::autMasterFactor, 1)));
}

// State 1 follows a parameter of the slave's own drive. The block has done its work once the drive has answered its
// start; that it is Valid says only that it reads the automat's status, which it goes on doing when a stop or a fault
// has ended the run.
const AutData followingAutomat = [] {
    AutData data{.StartInterval = 1, .StartState = 1, .MasterParID = ParId::encoder3Position};
    data.State[1] = {.CamIndex = autLinearCam, .MasterFactor = 1, .SlaveFactor = 1};
    return data;
}();

Command autControl(Stage& s)
{
    auto& block = s.block(MC_QV_AutControl, {.Deceleration = ramp, .Start = true});
    const auto prepare = [&s] {
        perform(s, MC_QV_InitAutData,
                {.Slave = &s.axis, .StateIndex = 255, .EventIndex = 255, .DataAddress = &followingAutomat});
    };
    Command command = after(prepare, commandOf(block, [&s] { return s.model.isMoving(); }));
    command.outcome = [&block] {
        constexpr u8 ready = 200; // the step in which the block takes the edges of its inputs
        const bool answered = block.step == ready && !block.start_due && block.command == 0;
        const Outcome shown = outcomeOf(block);
        return shown == done && !answered ? busy : shown;
    };
    return undoneWhen([&s] { return !s.model.isMoving(); }, command);
}

// The same automat, started by the block that only commands it.
Command autCommand(Stage& s)
{
    auto& block = s.block(MC_QV_AutCommand, {.Deceleration = ramp, .Start = true});
    const auto prepare = [&s] {
        perform(s, MC_QV_InitAutData,
                {.Slave = &s.axis, .StateIndex = 255, .EventIndex = 255, .DataAddress = &followingAutomat});
    };
    Command command = after(prepare, commandOf(block, [&s] { return s.model.isMoving(); }));
    // Valid shows as soon as the block is switched on; the start is done once the drive reports the automat active, or
    // has answered the start: another instance that is switched off halts the automat, and the block stays valid.
    command.outcome = [&block] {
        constexpr u8 ready = 10;     // the step in which the block waits for commands
        constexpr u8 startLatch = 0; // the first of the latches
        const bool answered = block.step == ready && block.start_mem && !block.latched[startLatch] && !block.starting;
        const Outcome shown = outcomeOf(block);
        return shown == done && !block.AutActive && !answered ? busy : shown;
    };
    // Start is held from the switch-on; where the program drives it, it starts the automat whenever the block has
    // become valid, also again after a halt.
    command.stimulate = [&block] { block.Start = block.Enable && block.Valid; };
    return undoneWhen([&s] { return !s.model.isMoving(); }, command);
}

Command readAutPosition(Stage& s)
{
    auto& block = s.block(MC_QV_ReadAutPosition);
    const auto prepare = [&s, &block] {
        s.drive.channel().parameters.pin(ParId::autSetPosition, Value::of(i32{1234}));
        block.value = 0;
    };
    return after(prepare, commandOf(block, [&block] { return block.value == 1234; }));
}

// The drive has computed the command that it got since the log was cleared: over 1000 master drive units at 1000 drive
// units/s, the slave, which may run as fast and accelerate by 2000 drive units/s², covers at most 500.
Command checkAutCompensation(Stage& s)
{
    auto& block = s.block(MC_QV_CheckAutCompensation, {.Mode = 3,
                                                       .MasterMaxVelocity = 100,
                                                       .MasterCompDistance = 100,
                                                       .SlaveMaxVelocity = 100,
                                                       .SlaveMaxAccel1 = 200,
                                                       .SlaveMaxAccel2 = 200});
    return commandOf(block, [&s] {
        for (unsigned slot = 0; slot < mc::zknSlotCount; ++slot) {
            const ParId command = instanceParId(ParId::curveCompCommand, slot);
            const bool commanded = hasCarriedOut(s, write(command, 3))();
            if (commanded && s.drive.number(instanceParId(ParId::curveCompStatus, slot)) == 0 &&
                s.drive.number(instanceParId(ParId::curveCompResult, slot)) == 500)
                return true;
        }
        return false;
    });
}

Command transferMasterParId(Stage& s)
{
    auto& block = s.block(MC_QV_InitMasterParIDTransfer, {.MasterParID = sharedParameter});
    return after([&s] { s.masterDrive.setValue(sharedParameter, 4711); },
                 receiving(s, commandOf(block, {}), block.SlaveParID));
}

Command sendParId(Stage& s)
{
    auto& block = s.block(MC_QV_InitSendParID, {.ParID = sharedParameter});
    return commandOf(block, [&s, &block] {
        constexpr ParId sources[] = {ParId::sendSource1, ParId::sendSource2, ParId::sendSource3};
        return block.SendChannel != 0 && s.drive.value(sources[block.SendChannel - 1]).as<ParId>() == sharedParameter;
    });
}

Command receiveParId(Stage& s)
{
    auto& block = s.block(MC_QV_InitReceiveParID, {.ParID = sharedParameter});
    const auto send = [&s] {
        s.masterDrive.setValue(sharedParameter, 4711);
        perform(s, MC_QV_InitSendParID, {.Axis = &s.master, .ParID = sharedParameter});
    };
    return after(send, receiving(s, commandOf(block, {}), block.ReceiveParID));
}

// With no channel asked for, the block takes the first free one, which need not be the first: a coupling that follows
// a master on another drive keeps the channel that it has linked.
Command receiveNetworkData(Stage& s)
{
    auto& block = s.block(MC_QV_InitReceiveNetworkData, {.Station = 2, .BitOffset = 32, .DataType = 4});
    return commandOf(block, [&s, &block] {
        const auto channel = std::ranges::find(receiveChannels, block.ReceiveParID, &ReceiveChannel::value);
        if (channel == std::ranges::end(receiveChannels))
            return false;
        const auto station = s.drive.value(channel->station).as<StationToReceive>();
        return station.node == 2 && station.source == ParId::dataPointBitOffset &&
               s.drive.number(ParId::dataPointBitOffset) == 32 && s.drive.number(ParId::dataPointType) == 4;
    });
}

// The block shows a position that the drive has had in the last cycles.
bool showsRecentPosition(Stage& s, i32 shown)
{
    constexpr f64 recent = 0.02; // seconds
    const f64 distance = std::abs(shown - s.model.position() / static_cast<f64>(driveUnits));
    return distance <= 1 + std::abs(s.model.speed()) * recent / driveUnits;
}

Command readCyclicPosition(Stage& s)
{
    auto& block = s.block(MC_QV_ReadCyclicPosition);
    return commandOf(block, [&s, &block] {
        const ParId setPosition = recordOf(s.axis).parIds().inputSetPosition;
        const bool sent = std::ranges::any_of(
            sendSources, [&s, setPosition](ParId source) { return s.drive.value(source).as<ParId>() == setPosition; });
        return sent && showsRecentPosition(s, block.Position);
    });
}

// A station that is no drive sends an encoder's position in its frame.
constexpr u8 encoderStation = 5;
constexpr u16 encoderBitOffset = 64;

Command receiveNetworkEncoder(Stage& s)
{
    s.machine.network().bus().addDataPoint(
        {.name = "Encoder.Position", .node = encoderStation, .bitOffset = encoderBitOffset, .dataType = 4});
    ByteWriter{s.machine.network().bus().inputFrame(encoderStation).subspan(encoderBitOffset / 8)}.write(i32{4711});
    auto& block =
        s.block(MC_QV_InitReceiveNetworkEnc,
                {.Mode = 2, .Interface = "SL1.IF1", .PosDataPoint = "Encoder.Position", .MaxCycleTime = 0.001F});
    return commandOf(block, [&s] { return s.drive.number(ParId::netEncoderPosition) == 4711; });
}

// The brake is switched by hand, and the power stage configured, while the controller is off.
void switchOff(Stage& s)
{
    MC_Power_typ& power = s.machine.power(s.axis);
    s.machine.release(power);
    s.machine.runUntil([&s, &power] { return outcomeOf(power) == idle && stateOf(s.axis) == AxisState::disabled; });
}

HoldingBrake& brakeOf(Stage& s)
{
    return s.drive.channel().unit<HoldingBrake>();
}

Command brakeOperation(Stage& s)
{
    auto& block = s.block(MC_QV_BrakeOperation, {.Command = BrakeCommand::release});
    return after([&s] { switchOff(s); }, commandOf(block, [&s] { return brakeOf(s).isReleased(); }));
}

// The work is a test that the drive has passed since the trigger.
Command brakeTest(Stage& s)
{
    auto& block = s.block(MC_QV_BrakeControl, {.Mode = BrakeMode::settingsAndTest,
                                               .TestTorque = 2,
                                               .TestDuration = 0.02F,
                                               .PositionErrorLimit = 5,
                                               .Bit9 = true});
    auto passedBefore = std::make_shared<u32>(0);
    Command command = commandOf(block, [&s, passedBefore] { return brakeOf(s).passedTests() > *passedBefore; });
    command.prepare = [&s, passedBefore] { *passedBefore = brakeOf(s).passedTests(); };
    return command;
}

Command configPowerStageCheck(Stage& s)
{
    auto& block = s.block(MC_QV_ConfigPowerStageCheck, {.Test0 = true, .Test9 = true});
    const auto prepare = [&s] {
        switchOff(s);
        s.drive.setValue(ParId::motorTestMode, 0);
    };
    return after(prepare, commandOf(block, has(s, ParId::motorTestMode, 0x201)));
}

// The multi-axis trace records the axis' position for a tenth of a second. A start is done when the drive records, and
// the next waits until that trace has ended.
Command parTrace(Stage& s)
{
    ParTraceCfg config{};
    config.TraceConfiguration = {.recording_time = 0.1F, .sampling_time = 0.002F};
    config.TraceConfiguration.points[0] = {&s.axis, ParId::setPosition};
    auto& block = s.block(MC_QV_ParTrace, {.Command = ParTraceCommand::start, .Configuration = config});
    const auto awaitEnd = [&s] {
        const ncMULTI_AX_TRACE& trace = *recordOf(s.axis)->mc_list->pMultiAxTrace;
        s.machine.runUntil([&trace] { return trace.status <= traceStatus::finished; });
    };
    constexpr u16 startByNetwork = 289;
    return after(awaitEnd, commandOf(block, hasCarriedOut(s, write(ParId::traceCommand, startByNetwork))));
}

// A drive is initialised anew while it stands switched off.
Command networkInit(Stage& s)
{
    auto& block = s.block(MC_QV_NetworkInit, {.Command = NetworkCommand::init});
    // An initialised drive is only asked in which state it boots, and is then on the network again.
    return after([&s] { switchOff(s); }, commandOf(block, [&s] {
                     return s.axis.network.init != 0 &&
                            std::ranges::any_of(s.drive.log(), [](const LoggedRequest& request) {
                                return !request.isWrite && request.parId == ParId::bootState;
                            });
                 }));
}

Command simulation(Stage& s)
{
    auto& block = s.block(MC_QV_Simulation, {.Command = SimulationCommand::initAndOn});
    return after([&s] { switchOff(s); },
                 commandOf(block, [&s] { return s.drive.statusWord().has(StatusBit::simulation); }));
}

Command commandError(Stage& s)
{
    auto& block = s.block(MC_QV_CommandError, {.Command = 1234});
    return commandOf(block, hasCarriedOut(s, write(ParId::commandError, 1234)));
}

// A commissioning run on the disabled axis: the drive has carried one out to its end. A restart of the drive builds
// its runs anew, so the model is looked up each time.
template <typename Instance>
Command setupRun(Stage& s, void (*function)(Instance*), std::type_identity_t<Instance> inputs = {})
{
    inputs.Command = setupStart;
    const auto runs = [&s]() -> SetupRuns& { return s.drive.channel().unit<SetupRuns>(); };
    auto completedBefore = std::make_shared<u32>();
    const auto prepare = [&s, runs, completedBefore] {
        switchOff(s);
        runs().duration = 20ms;
        *completedBefore = runs().completed;
    };
    return after(prepare, commandOf(s.block(function, inputs),
                                    [runs, completedBefore] { return runs().completed > *completedBefore; }));
}

Command setupFromTable(Stage& s)
{
    s.machine.controller().install(buildParameterTableModule("Table", {{ParId::identRatedSpeed, "1450"}}));
    return setupRun(s, MC_QV_SetupFromParTabObj, {.DataObjectName = "Table"});
}

Command setupController(Stage& s)
{
    return setupRun(s, MC_QV_SetupController);
}

Command setupInductionMotor(Stage& s)
{
    return setupRun(s, MC_QV_SetupInductionMotor);
}

Command setupSynchronMotor(Stage& s)
{
    return setupRun(s, MC_QV_SetupSynchronMotor);
}

Command setupMotorPhasing(Stage& s)
{
    return setupRun(s, MC_QV_SetupMotorPhasing);
}

Command setupIsqRipple(Stage& s)
{
    return setupRun(s, MC_QV_SetupIsqRipple);
}

using enum AxisKind;

constexpr ScenarioTraits shiftTraits{
    .hasMaster = true,
    .lasts = true,
    .waitsForCoupling = "a shift waits while it is enabled for the axis to be coupled again",
    .holdsWhileWorking = "one block at a time shifts the phase or the offset of an axis, for as long as it is enabled",
    .movesUnderAnother = "the coupling that a shift works on goes on when the shift fails",
};

// An event move of Mode 2 or 3 stays armed until another block takes the axis or an error ends it.
constexpr ScenarioTraits eventMoveArmedAgainTraits{
    .lasts = true,
    .waitsForEvents = "an event move armed again and again waits for events until another block takes the axis",
};

constexpr ScenarioTraits eventVelocityTraits = [] {
    ScenarioTraits traits = eventMoveArmedAgainTraits;
    traits.axis = virtualPeriodic;
    return traits;
}();

// It writes its speed into the frame.
constexpr ScenarioTraits offsetVelocityTraits = [] {
    ScenarioTraits traits = shiftTraits;
    traits.writesFrame = true;
    return traits;
}();

constexpr Scenario scenarios[] = {
    {"Power", power, {.sendsLists = false, .lasts = true, .waitsAfterRefusal = "a switch-on has 60 s to succeed"}},
    {"Stop", stop, {.sendsLists = false}},
    {"StopVirtual", stop, {.axis = virtualPeriodic, .sendsLists = false}},
    {"Reset", reset, {.sendsLists = false}},
    {"SetOverride",
     setOverride,
     {.sendsLists = false,
      .lasts = true,
      .waitsAfterRefusal = "refused factors are not sent again; only an error record tells"}},
    {"Halt", halt, {.waitsAfterRefusal = "it is done when the axis stands, whether or not the drive took the halt"}},
    {"MoveAbsolute", moveAbsolute},
    {"MoveAbsoluteInPeriod", moveBackAcrossPeriod, {.axis = periodic}},
    {"MoveAbsoluteVirtual", moveBackAcrossPeriod, {.axis = virtualPeriodic}},
    {"MoveAbsoluteInPlaceOfAnother", moveInPlaceOfAnother},
    {"MoveAdditive", moveAdditive},
    {"MoveVelocity", moveVelocity, {.lasts = true}},
    {"MoveAbsoluteTriggStop", moveAbsoluteTriggStop},
    {"MoveAdditiveTriggStop", moveAdditiveTriggStop},
    {"MoveVelocityTriggStop", moveVelocityTriggStop},
    {"JogVelocity", jogVelocity, {.lasts = true}},
    {"JogLimitPosition", jogToLimit, {.lasts = true}},
    {"JogTargetPosition", jogToTarget, {.axis = periodic, .lasts = true}},
    {"HomeDirect", homeDirectly},
    {"HomeOnSwitch", homeOnSwitch},
    {"HomeVirtual", homeDirectly, {.axis = virtualPeriodic}},
    {"HomeEndless", homeEndless, {.axis = periodic}},
    {"HomeRestore", restoreEndless, {.axis = periodic}},
    {"HomePeriodOnly", shiftPeriod, {.axis = periodic}},
    {"InitModPos", initModPos, {.axis = periodic}},
    {"HomeVrdEncoder", homeEncoder},
    {"TouchProbe", touchProbe},
    {"QvTouchProbe",
     qvTouchProbe,
     {.lasts = true,
      .holdsWhileWorking = "each trigger event has the axis' parameter list read the result while the block measures"}},
    {"TorqueControl", torqueControl, {.lasts = true}},
    {"LimitLoad", limitLoad, {.lasts = true}},
    {"QvLimitLoad", qvLimitLoad, {.lasts = true}},
    {"QvLimitLoadCam", qvLimitLoadCam, {.lasts = true}},
    {"DigitalCamSwitch",
     digitalCamSwitch,
     {.hasMaster = true,
      .lasts = true,
      .waitsAfterRefusal = "a switch-off list that the drive refuses is sent again until it is done"}},
    {"QvDigitalCamSwitch",
     qvDigitalCamSwitch,
     {.hasMaster = true,
      .lasts = true,
      .waitsAfterRefusal = "a switch-off list that the drive refuses is sent again until it is done"}},
    {"QvVelocityControl",
     qvVelocityControl,
     {.lasts = true,
      .waitsAfterRefusal = "a stop or a restore of the drive's settings that fails is sent again until it is done",
      .writesFrame = true,
      .refusesStop = "an axis under velocity control refuses MC_Stop: its block stops it when Enable falls"}},
    {"QvMoveCyclicPositionExt",
     qvMoveCyclicPositionExt,
     {.lasts = true, .waitsAfterRefusal = "a halt that the drive refuses is sent again until it is done"}},
    {"QvMoveCyclicPosition",
     qvMoveCyclicPosition,
     {.axis = periodic,
      .lasts = true,
      .waitsAfterRefusal = "a halt that the drive refuses is sent again until it is done",
      .writesFrame = true,
      .notDrawn = "its data point is one of the controller's frame, which the random plants do not have",
      .needsDataPoint = "it follows set values of the controller's, in place of a drive parameter"}},
    {"QvMoveCyclicVelocityExt",
     qvMoveCyclicVelocityExt,
     {.lasts = true,
      .waitsAfterRefusal = "a halt that the drive refuses is sent again until it is done",
      .writesFrame = true,
      .notDrawn = "its data point is one of the controller's frame, which the random plants do not have",
      .needsDataPoint = "it follows set values of the controller's, in place of a drive parameter"}},
    {"QvMoveCyclicVelocity",
     qvMoveCyclicVelocity,
     {.lasts = true, .waitsAfterRefusal = "a halt that the drive refuses is sent again until it is done"}},
    {"QvPowerMeter",
     qvPowerMeter,
     {.lasts = true,
      .hasVirtualEncoder = true,
      .metersPower = true,
      .holdsWhileWorking = "the channel's one power meter is the block's for as long as it is enabled"}},
    {"QvMechPosDeviationComp",
     qvMechPosDeviationComp,
     {.lasts = true,
      .waitsAfterLoss = "a download under way keeps the axis' transfer record until the NC manager has given it up",
      .holdsWhileWorking = "the channel's one compensation is the block's for as long as it is enabled"}},
    {"QvTorqueControl",
     qvTorqueControl,
     {.lasts = true, .waitsAfterRefusal = "a stop list that the drive refuses is sent again until it is done"}},
    {"QvEventMoveAbsolute", qvEventMoveAbsolute},
    {"QvEventMoveAbsoluteAgain", qvEventMoveAbsoluteAgain, eventMoveArmedAgainTraits},
    {"QvEventMoveAdditive", qvEventMoveAdditive, {.axis = periodic}},
    {"QvEventMoveVelocity", qvEventMoveVelocity, eventVelocityTraits},
    {"GearIn", gearIn, {.hasMaster = true, .lasts = true}},
    {"GearInOnTheFly", changeGear, {.hasMaster = true, .lasts = true}},
    {"GearInPos", gearInPos, {.hasMaster = true, .lasts = true}},
    {"QvGearIn", qvGearIn, {.hasMaster = true, .lasts = true}},
    {"QvCamDwell", qvCamDwell, {.hasMaster = true, .lasts = true}},
    {"QvAutoCamDwell", qvAutoCamDwell, {.hasMaster = true, .lasts = true}},
    {"QvCamIn", qvCamIn, {.hasMaster = true, .lasts = true}},
    {"QvCamTransition", qvCamTransition, {.hasMaster = true, .lasts = true}},
    {"QvCrossCutterControl", qvCrossCutter, {.axis = periodic, .hasMaster = true, .lasts = true}},
    {"CamIn", camIn, {.hasMaster = true, .lasts = true}},
    {"GearOut", gearOut, {.hasMaster = true}},
    {"CamOut", camOut, {.hasMaster = true}},
    {"Phasing", phasing, shiftTraits},
    {"Offset", offset, shiftTraits},
    {"OffsetZone", offsetZone, shiftTraits},
    {"OffsetVelocity", offsetVelocity, offsetVelocityTraits},
    {"PLCopenPhasing",
     plcopenPhasing,
     {.hasMaster = true,
      .holdsWhileWorking = "the phase shift is the block's until Execute falls, so none replaces it",
      .movesUnderAnother = "the coupling that a shift works on goes on when the shift fails"}},
    {"CamTableSelect", camTableSelect, {.sendsLists = false}},
    {"DownloadCamProfileObj", downloadCamObject, {.sendsLists = false}},
    {"DownloadCamProfileData", downloadCamData},
    {"ReadParID", readParId, {.sendsLists = false}},
    {"ReadParIDText", readParIdText, {.sendsLists = false}},
    {"WriteParID", writeParId, {.sendsLists = false}},
    {"WriteParIDText", writeParIdText, {.sendsLists = false}},
    {"ReadParameter", readParameter, {.sendsLists = false, .lasts = true}},
    {"WriteParameter", writeParameter},
    {"InitAxisPar", initAxisPar},
    {"InitAxisSubjectPar", initAxisSubjectPar},
    {"InitAxisSubjectParVirtual", initAxisSubjectPar, {.axis = virtualPeriodic}},
    {"InitParList", initParList},
    {"ReadParList", readParList},
    {"InitParTabObj", initParTable, {.sendsLists = false}},
    {"DownloadParSequ", downloadSequence, {.sendsLists = false}},
    {"InitParSequ", initSequence, {.sendsLists = false}},
    {"SetHardwareInputs", setHardwareInputs, {.sendsLists = false, .lasts = true}},
    {"WriteDigitalOutput", writeOutput},
    {"ReadDigitalInput", readInput, {.lasts = true}},
    {"ReadDigitalOutput", readOutput, {.lasts = true}},
    {"ReadActualTorque", readTorque, {.lasts = true}},
    {"InitAutData", initAutData},
    {"InitAutPar", initAutPar},
    {"InitAutState", initAutState},
    {"InitAutEvent", initAutEvent},
    {"ResetAutPar", resetAutPar},
    {"ReadAutPosition", readAutPosition, {.sendsLists = false}},
    {"AutControl", autControl},
    {"AutCommand", autCommand},
    {"CheckAutCompensation", checkAutCompensation},
    {"InitCyclicRead", initCyclicRead},
    {"CyclicRead", enabledCyclicRead, {.lasts = true}},
    {"InitCyclicWrite", initCyclicWrite, {.writesFrame = true}},
    {"CyclicWrite", enabledCyclicWrite, {.lasts = true, .writesFrame = true}},
    {"InitMasterParIDTransfer", transferMasterParId, {.hasMaster = true}},
    {"InitSendParID", sendParId},
    {"InitReceiveParID", receiveParId, {.hasMaster = true}},
    {"InitReceiveNetworkData", receiveNetworkData},
    {"ReadCyclicPosition", readCyclicPosition, {.sendsLists = false, .lasts = true}},
    {"InitReceiveNetworkEnc", receiveNetworkEncoder, {.hasVirtualEncoder = true}},
    {"BrakeOperation", brakeOperation},
    {"BrakeControl", brakeTest},
    {"ConfigPowerStageCheck", configPowerStageCheck},
    {"NetworkInit", networkInit, {.sendsLists = false}},
    {"Simulation", simulation, {.sendsLists = false}},
    {"CommandError", commandError, {.sendsLists = false}},
    {"ParTrace",
     parTrace,
     {.sendsLists = false,
      .waitsAfterLoss = "the NC manager fails a start only when the drive has not answered for more than a second"}},
    {"SetupFromParTabObj", setupFromTable, {.sendsLists = false}},
    {"SetupController", setupController, {.sendsLists = false}},
    {"SetupInductionMotor", setupInductionMotor, {.sendsLists = false}},
    {"SetupSynchronMotor", setupSynchronMotor, {.sendsLists = false}},
    {"SetupMotorPhasing", setupMotorPhasing, {.sendsLists = false}},
    {"SetupIsqRipple", setupIsqRipple, {.sendsLists = false}},
};

Drive& driveOf(McMachine& machine, const VRD7AXIS_typ& axis)
{
    return machine.drive(static_cast<u8>(axis.header.node_nr));
}

} // namespace

Stage::Stage(McMachine& on, std::string_view axisName, std::string_view masterName, u32 inTaskClass)
    : machine{on},
      axis{on.initialisedAxis(axisName)},
      master{on.initialisedAxis(masterName)},
      model{on.driveAxis(axisName)},
      masterModel{on.driveAxis(masterName)},
      drive{driveOf(on, axis)},
      masterDrive{driveOf(on, master)},
      taskClass{inTaskClass != 0 ? inTaskClass : on.ncTaskClass()}
{
}

std::span<const Scenario> allScenarios()
{
    return scenarios;
}

MachineDescription machineFor(const Scenario& scenario)
{
    const AxisKind kind = scenario.traits.axis;
    std::vector<AxisDescription> axes = {{.name = "Axis",
                                          .type = kind == virtualPeriodic ? ncV_AXIS : ncAXIS,
                                          .period = kind == linear ? 0U : 360 * driveUnits,
                                          .units = driveUnits}};
    if (scenario.traits.hasMaster)
        axes.push_back({.name = "Master", .units = driveUnits});
    MachineDescription description = drivesWithAxes(axes);
    for (DriveDescription& drive : description.drives) {
        if (!scenario.traits.hasVirtualEncoder)
            drive.model.hardwareType = 1; // it has further encoders
        if (scenario.traits.metersPower)
            drive.model.hardwareType = 8;
        drive.model.restartTime = 50ms;
        drive.model.homingTime = 10ms;
    }
    if (scenario.traits.needsDataPoint != nullptr) {
        description.buses.front().broadcastBytes = 96;
        description.buses.front().cycle = 2000us;
    }
    return description;
}

} // namespace vrd7::host
