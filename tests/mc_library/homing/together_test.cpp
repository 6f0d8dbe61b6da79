// Homing, jog, probe and torque together: on every kind of interface, from a slow task class, and in the network trace.
#include "shared/hardware_type.h"
#include "tests/nc_manager/zwi/fixture.h"
#include "tests/support/traced_values.h"

namespace vrd7::host {
namespace {

// Runs homing, jog, probe and torque blocks one after another on the same axis and checks what
// each leaves for the next. The parameterised cases build their blocks in task class 3 through
// started(), which raises the trigger, lets 600 ms pass and hands back the instance, so that its
// outcome can be read at once. Position and axis state carry over from step to step. The last case
// has a linear axis of its own and compares complete lists of traced events.
constexpr u32 slowClass = 3;

// The simulated drive is the complete simulation, which can control a torque.
MachineDescription allInterfaces()
{
    MachineDescription description = mixedMachine();
    description.drives.back().axes.front().attributes = {{"VordanSimulation", "complete"}};
    return description;
}

struct SlowTask : testing::TestWithParam<const char*> {
    void TearDown() override { EXPECT_THAT(heldLocks(axis), IsEmpty()); }

    template <typename Instance>
    Instance& started(void (*function)(Instance*), std::type_identity_t<Instance> inputs)
    {
        inputs.Axis = &axis;
        // The trigger is set before the instance is made, so the block finds it in its first call
        // and nothing has to raise it later.
        triggerOf(inputs) = true;
        Instance& block = machine.block(function, inputs, slowClass);
        machine.runFor(600ms);
        return block;
    }

    // Declared first because the three references below are initialised from it.
    McMachine machine{allInterfaces()};
    VRD7AXIS_typ& axis = machine.readyAxis(GetParam());
    Drive& drive = driveOf(machine, GetParam());
    DriveAxis& driveAxis = machine.driveAxis(GetParam());
};

INSTANTIATE_TEST_SUITE_P(EveryInterface, SlowTask, testing::ValuesIn(everyRoad));

TEST_P(SlowTask, HomesJogsAndRestores)
{
    auto& record = machine.controller().make<EndlessPositionData>();
    ASSERT_EQ(outcomeOf(started(MC_QV_InitEndlessPosition, {.DataAddress = &record})), done);
    ASSERT_EQ(outcomeOf(started(MC_Home, {.Position = 5, .HomingMode = HomingMode::direct})), done);
    auto& jog =
        started(MC_QV_JogLimitPosition,
                {.Velocity = 100, .Acceleration = 2000, .Deceleration = 2000, .LastPosition = 12, .JogPositive = true});
    // From 5 to 12 at 100 a second takes about 120 ms: 50 ms and 2.5 units for each ramp, and 20
    // ms between them. The 600 ms of started() leave ample room.
    EXPECT_TRUE(jog.LimitReached);
    EXPECT_EQ(driveAxis.position(), 120);

    EXPECT_EQ(outcomeOf(started(MC_Home, {.HomingMode = HomingMode::restore})), done);
    EXPECT_EQ(driveAxis.position(), 120);
    const u8 encoder = axis.hardware.type == hardware_type::zwi ? 2 : 1;
    EXPECT_EQ(outcomeOf(started(MC_QV_HomeVrdEncoder, {.Encoder = encoder, .HomingMode = HomingMode::direct})), done);
}

TEST_P(SlowTask, ProbesUnderALimitedTorque)
{
    auto& limit = started(MC_LimitLoad, {.Load = 3});
    auto& torque = started(MC_TorqueControl, {.Torque = 2, .Velocity = 10});
    const bool hasTorque = axis.hardware.type != hardware_type::zwi;
    EXPECT_EQ(limit.Active, hasTorque);
    EXPECT_EQ(torque.Active && torque.InTorque, hasTorque);
    auto& probe =
        started(MC_TouchProbe,
                {.TriggerInput = {TriggerSource::trigger1, TriggerEdge::rising, ProbedValue::actualPosition, 1}});
    EXPECT_EQ(outcomeOf(probe), busy);
    driveAxis.displace(70);
    drive.setInput(StatusBit::trigger1, true);
    EXPECT_EQ(machine.await(probe), done);
    EXPECT_FLOAT_EQ(probe.RecordedPosition, 7);

    // The limiter gets no wait of its own: the 600 ms that started() gives the stop also let it
    // become idle.
    limit.Enable = false;
    EXPECT_EQ(outcomeOf(started(MC_Stop, {.Deceleration = 1000})), done);
    EXPECT_EQ(outcomeOf(torque), hasTorque ? aborted : Error::wrongAxisType);
    EXPECT_EQ(outcomeOf(limit), idle);
    EXPECT_EQ(drive.number(ParId::torqueLimiterMode), hasTorque ? 1 : 0);
}

TEST(SingleAxisBlocks, TellTheNetworkTraceWhoEndedThem)
{
    // Packs the block's id into the lower 16 bits and the id of the block that ended it into the
    // upper 16. With ids 5 and 9 that is 5 | 9 << 16 = 589829.
    const auto event = [](FbId id, FbId other = FbId::none) { return u32{raw(id)} | u32{raw(other)} << 16; };
    constexpr ProbeTrigger trigger{TriggerSource::trigger1, TriggerEdge::rising, ProbedValue::actualPosition, 1};
    McMachine machine{linearAxis()};
    VRD7AXIS_typ& axis = machine.readyAxis();
    machine.execute(machine.block(MC_TouchProbe, {&axis, trigger}), 100ms);
    machine.execute(machine.block(MC_TouchProbe, {&axis, trigger}), 100ms);
    machine.execute(MC_AbortTrigger, {&axis, trigger});
    machine.execute(MC_QV_InitEndlessPosition, {&axis, &machine.controller().make<EndlessPositionData>()});
    // Merely triggered, so that the homing is still under way when the stop comes; execute() would
    // wait for its end.
    machine.trigger(machine.block(MC_Home, {.Axis = &axis, .HomingMode = HomingMode::direct}));
    machine.execute(MC_Stop, {.Axis = &axis});
    machine.trigger(machine.block(MC_QV_JogVelocity, {.Axis = &axis}));
    machine.runCycles(5);
    EXPECT_THAT(tracedValues(TraceEvent::blockAborted),
                ElementsAre(event(FbId::touchProbe, FbId::touchProbe), event(FbId::touchProbe, FbId::abortTrigger),
                            event(FbId::home, FbId::stop)));
    EXPECT_THAT(tracedValues(TraceEvent::blockDone),
                ElementsAre(event(FbId::abortTrigger), event(FbId::qvInitEndlessPosition), event(FbId::qvJogVelocity)));
}

} // namespace
} // namespace vrd7::host
