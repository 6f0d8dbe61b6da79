// The blocks of the commissioning runs, against the drive model's runs.
#include "host/drive/units/setup_runs.h"
#include "host/project/drive_parameters.h"
#include "shared/text.h"
#include "tests/support/mc_machine.h"

#include <vrd7/move.h>
#include <vrd7/par_id.h>
#include <vrd7/setup.h>

#include <cmath>

namespace vrd7::host {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::IsEmpty;
using testing::Not;

// In little-endian order the bytes of 260, which is 0x0104, are 4 and 1. The stop command below is
// given by its bytes, 5 and 1, which make 261.
const Write startCommand = write(ParId::identCommand, 260);
const Write stopCommand = write(ParId::identCommand, Value::of(u8{5}, u8{1}));

// The axis is initialised but not switched on, because a run can start only from the Disabled
// state. Tests work on two sides: through the blocks of the library, and through the model of the
// drive's run, whose results, error bits and duration they set.
struct SetupBlocks : testing::Test {
    McMachine machine{{.drives = {{.axes = {{.name = "Axis"}, {.name = "Virtual", .type = ncV_AXIS}}}}}};
    VRD7AXIS_typ& axis = machine.initialisedAxis();
    VRD7AXIS_typ& virtualAxis = machine.initialisedAxis("Virtual");
    Drive& drive = machine.drive();
    SetupRuns& model = drive.channel().unit<SetupRuns>();

    // Booting and initialising have written to the drive by now; the tests should see only their
    // own traffic.
    SetupBlocks() { drive.clearLog(); }

    void TearDown() override { EXPECT_THAT(heldLocks(axis), IsEmpty()); }

    // The block for tables has no Parameters, so its object name is left to the test. The check
    // works at compile time because Instance is a template parameter: the copy is dropped for a
    // type without that member.
    template <typename Instance>
    Instance& setupBlock(void (*function)(Instance*), u16 command = setupStart)
    {
        Instance inputs{.Axis = &axis, .Command = command};
        if constexpr (requires { inputs.Parameters; })
            copyText(inputs.Parameters.DataObjectName, "Found");
        return machine.block(function, inputs);
    }

    // Shows from outside whether a run holds back parameter transfers: a write that is still busy
    // after 50 ms is waiting. When the answer is true, that write stays pending and reaches the
    // drive later, so the log of a test that asks may contain a write of speedGain.
    bool listsWait()
    {
        auto& writer = machine.block(MC_QV_WriteParID, {.Axis = &axis,
                                                        .ParID = ParId::speedGain,
                                                        .DataAddress = &machine.controller().make<f32>(),
                                                        .DataType = 0xFFFF});
        machine.trigger(writer);
        return machine.await(writer, std::chrono::milliseconds{50}) == busy;
    }
};

// Each kind starts with its own fields, shows the axis in the commissioning state, and ends with its results.
TEST_F(SetupBlocks, EachKindRunsWithItsParametersAndEndsWithItsResults)
{
    // The offset is handed over as a bit pattern, and the block must pass these bits on unchanged.
    // The check at the end of the test turns them into a float in the same way.
    model.results = {write(ParId::motorCommutationOffset, Value::of(u32{0x40490FDB})), write(ParId::motorPolePairs, 3)};
    auto& controller = setupBlock(MC_QV_SetupController);
    // The inputs are chosen to show the conversions. OptionBit1 becomes the value 2 in the option
    // word, the distance of -1234.9 is cut to -1234 and not rounded, and the reference system
    // 0x0102 is sent as its low byte, 2.
    controller.Parameters.SubMode = 0x4001;
    controller.Parameters.OptionBit1 = 1;
    controller.Parameters.MaxDistance = -1234.9F;
    controller.Parameters.StopFrequency = 800;
    auto& induction = setupBlock(MC_QV_SetupInductionMotor);
    induction.Parameters.Phase = 2;
    induction.Parameters.PolePairs = 4;
    induction.Parameters.InverterExponent = 1.5;
    auto& synchron = setupBlock(MC_QV_SetupSynchronMotor);
    synchron.Parameters.PolePairs = 5;
    synchron.Parameters.PeakTorque = 12;
    auto& phasing = setupBlock(MC_QV_SetupMotorPhasing);
    phasing.Parameters.Time = 0.25;
    auto& ripple = setupBlock(MC_QV_SetupIsqRipple);
    ripple.Parameters.ReferenceSystem = 0x0102;
    ripple.Parameters.Speed = 60;

    // The blocks have different types, so each is wrapped in functions that trigger it and give
    // its outcome, and one loop can run them all.
    struct Case {
        const char* name;
        std::function<Outcome()> trigger, outcome;
        std::vector<Write> sent;
        f32 quality;
    };
    const auto kind = [&](auto& block, std::vector<Write> sent, f32 quality) {
        return Case{"", [&] { return machine.trigger(block); }, [&] { return outcomeOf(block); }, std::move(sent),
                    quality};
    };
    const Case cases[] = {
        kind(controller,
             {write(ParId::identSubMode, 0x4001), write(ParId::tuneOptions, 2), write(ParId::tuneMaxDistance, -1234),
              write(ParId::tuneStopFrequency, 800)},
             0),
        kind(induction,
             {write(ParId::identPhase, 2), write(ParId::identPolePairs, 4), write(ParId::identInverterExponent, 1.5)},
             90),
        kind(synchron, {write(ParId::identPolePairs, 5), write(ParId::identPeakTorque, 12)}, 90),
        kind(phasing, {write(ParId::phasingTime, 0.25)}, 0),
        kind(ripple, {write(ParId::rippleReferenceSystem, 2), write(ParId::rippleSpeed, 60)}, 90),
    };
    // Indexed by k together with the cases and the owners in the loop: a new kind has to be added
    // at the same position in all three.
    const f32* qualities[] = {&controller.Quality, &induction.Quality, &synchron.Quality, &phasing.Quality,
                              &ripple.Quality};
    for (std::size_t k = 0; k < std::size(cases); ++k) {
        SCOPED_TRACE(k);
        const Case& run = cases[k];
        drive.clearLog();
        ASSERT_EQ(run.trigger(), busy);
        // The state changes some cycles after the trigger, not within it.
        machine.runCycles(3);
        EXPECT_EQ(stateOf(axis), AxisState::setupRun);
        const FbId owners[] = {FbId::qvSetupController, FbId::qvSetupInductionMotor, FbId::qvSetupSynchronMotor,
                               FbId::qvSetupMotorPhasing, FbId::qvSetupIsqRipple};
        EXPECT_EQ(recordOf(axis)->move_owner, owners[k]);
        EXPECT_TRUE(listsWait());
        ASSERT_TRUE(machine.runUntil([&] { return run.outcome() != busy; }));
        EXPECT_EQ(run.outcome(), done);
        EXPECT_EQ(*qualities[k], run.quality);
        // Looks for each write by itself, since the drive also receives others during a run.
        for (const Write& sent : run.sent)
            EXPECT_THAT(drive.writes(), Contains(sent));
        EXPECT_THAT(drive.writes(), Contains(startCommand));
        EXPECT_EQ(stateOf(axis), AxisState::disabled);
        // The run must have given up its hold by the time its block shows done.
        EXPECT_FALSE(listsWait());
    }
    EXPECT_EQ(phasing.PolePairs, 3);
    EXPECT_EQ(phasing.CommutationOffset, std::bit_cast<f32>(u32{0x40490FDB}));
    // The results are shown as long as Execute is set, and the release clears them.
    EXPECT_EQ(machine.release(phasing), idle);
    EXPECT_EQ(phasing.PolePairs + phasing.CommutationOffset, 0);
}

TEST_F(SetupBlocks, ARunFromATableAndSavesIntoModules)
{
    machine.controller().install(buildParameterTableModule("Table", {{ParId::identRatedSpeed, "1450"}}));
    auto& table = setupBlock(MC_QV_SetupFromParTabObj);
    copyText(table.DataObjectName, "Table");
    drive.clearLog();
    EXPECT_EQ(machine.trigger(table), busy);
    machine.runCycles(3);
    EXPECT_EQ(stateOf(axis), AxisState::setupRun);
    EXPECT_EQ(machine.await(table), done);
    // The order is the point: the table must be in the drive before the command that starts the
    // run. The whole log is compared, so nothing else may be written.
    EXPECT_THAT(drive.writes(), ElementsAre(write(ParId::identRatedSpeed, 1450), startCommand));

    // A name of 13 characters reaches the manager whole, which finds it too long for a module of this controller.
    auto& save = setupBlock(MC_QV_SetupIsqRipple, setupSave);
    copyText(save.Parameters.DataObjectName, "RippleResults");
    EXPECT_EQ(machine.execute(save), Error::setupFailed);
    EXPECT_EQ(textOf(axis.setup.nameField()), "RippleResults");
    // The first error names the cause, the second is the one that the block shows.
    EXPECT_THAT(machine.takeErrors(axis), ElementsAre(Error::dataModuleNameInvalid, Error::setupFailed));
    copyText(save.Parameters.DataObjectName, "Ripple");
    EXPECT_EQ(machine.execute(save), done);
    EXPECT_NE(save.DataObjectIdent, 0U);
    // The ident must be that of the module the save has just created under this name.
    EXPECT_EQ(save.DataObjectIdent, _moHandleToDataObjId(_moFindByName("Ripple")));

    // The block still has the name Table, so the save goes into the module from which the run was
    // started.
    table.Command = setupSave;
    EXPECT_EQ(machine.execute(table), done);
    EXPECT_EQ(table.DataObjectIdent, _moHandleToDataObjId(_moFindByName("Table")));
    EXPECT_EQ(machine.release(table), idle);
    EXPECT_EQ(table.DataObjectIdent, 0U);
}

TEST_F(SetupBlocks, BadInputGivesItsErrorAndNothingElseHappens)
{
    struct Case {
        const char* what;
        std::function<Outcome()> execute;
        Error expected;
    };
    // The case that expects wrongState has to stay last, because the loop switches the axis on for
    // it and never off again.
    const Case cases[] = {
        {"command", [&] { return machine.execute(setupBlock(MC_QV_SetupMotorPhasing, 262)); }, Error::invalidInput},
        {"option bit",
         [&] {
             auto& block = setupBlock(MC_QV_SetupController, setupStop);
             // An option bit may be 0 or 1. The command here is a stop, so the parameters are
             // checked even where the command does not need them.
             block.Parameters.OptionBit0 = 2;
             return machine.execute(block);
         },
         Error::invalidInput},
        {"distance",
         [&] {
             auto& block = setupBlock(MC_QV_SetupController);
             block.Parameters.MaxDistance = NAN;
             return machine.execute(block);
         },
         Error::invalidInput},
        {"long name",
         [&] {
             auto& block = setupBlock(MC_QV_SetupSynchronMotor, setupSave);
             // 14 characters, one more than the name that the save test passes through whole.
             copyText(block.Parameters.DataObjectName, "FourteenLetter");
             return machine.execute(block);
         },
         Error::invalidInput},
        {"long table name",
         [&] {
             auto& block = setupBlock(MC_QV_SetupFromParTabObj);
             // Fills the field to its last byte and leaves no terminating zero, so the block must
             // not read on beyond the field to find the end.
             std::memset(block.DataObjectName, 'x', sizeof block.DataObjectName);
             return machine.execute(block);
         },
         Error::invalidInput},
        {"save on a virtual axis",
         [&] {
             auto& block = setupBlock(MC_QV_SetupIsqRipple, setupSave);
             block.Axis = &virtualAxis;
             return machine.execute(block);
         },
         Error::wrongAxisType},
        {"start on a powered axis", [&] { return machine.execute(setupBlock(MC_QV_SetupInductionMotor)); },
         Error::wrongState},
    };
    for (const Case& bad : cases) {
        SCOPED_TRACE(bad.what);
        if (bad.expected == Error::wrongState)
            machine.poweredAxis();
        // Taken after the axis may have been switched on, and the log is cleared at the same
        // point, so the effects of powering are not blamed on the block.
        const AxisState before = stateOf(axis);
        drive.clearLog();
        EXPECT_EQ(bad.execute(), bad.expected);
        machine.runCycles(5);
        EXPECT_THAT(drive.writes(), IsEmpty());
        EXPECT_EQ(stateOf(axis), before);
        // The manager's record shows neither an active run nor a kind, so the request was turned
        // down before it got there.
        EXPECT_EQ(axis.setup.active + axis.setup.kind, 0);
    }
    // The block writes back only the name with which it works.
    auto& table = setupBlock(MC_QV_SetupFromParTabObj);
    copyText(table.DataObjectName, "Table");
    // The axis is still switched on from the last case, which is why this start is refused.
    EXPECT_EQ(machine.execute(table), Error::wrongState);
    EXPECT_STREQ(table.DataObjectName, "Table");
}

TEST_F(SetupBlocks, AStopFromAnySetupBlockEndsARunOfAnyKind)
{
    auto& phasing = setupBlock(MC_QV_SetupMotorPhasing);
    auto& stop = setupBlock(MC_QV_SetupIsqRipple, setupStop);
    ASSERT_EQ(machine.trigger(phasing), busy);
    // The stop must meet a run that the drive has begun, not one whose start is still on its way.
    ASSERT_TRUE(machine.runUntil([&] { return model.isRunning(); }));
    // Holds back the answer to the stop command, so that the block can be seen busy until the
    // drive has confirmed.
    drive.delay(ParId::identCommand, std::chrono::milliseconds{20});
    EXPECT_EQ(machine.trigger(stop), busy);
    machine.runCycles(5);
    EXPECT_EQ(outcomeOf(stop), busy);
    EXPECT_EQ(machine.await(stop), done);
    drive.behave();
    EXPECT_EQ(drive.writes().back(), stopCommand);
    // The block that asked for the stop is done, while the one whose run was ended is aborted.
    EXPECT_EQ(machine.await(phasing), aborted);
    EXPECT_FALSE(model.isRunning());
    EXPECT_EQ(stateOf(axis), AxisState::disabled);
    EXPECT_FALSE(listsWait());

    // The block that runs stops its own run at a new edge with the stop command.
    drive.clearLog();
    EXPECT_EQ(machine.trigger(phasing), busy);
    ASSERT_TRUE(machine.runUntil([&] { return model.isRunning(); }));
    phasing.Command = setupStop;
    machine.trigger(phasing);
    // The semaphore is free right after the trigger, before the block shows the end of its stop.
    EXPECT_FALSE(recordOf(axis)->setup_sema.isHeld());
    // Done and not aborted, because the block itself asked for the end of its run.
    EXPECT_EQ(machine.await(phasing), done);
    EXPECT_THAT(drive.writesOf(ParId::identCommand), ElementsAre(startCommand, stopCommand));
}

// A stop that finds no run ends at once, and leaves the state of a powered axis alone.
TEST_F(SetupBlocks, AStopWithoutARunEndsAtOnce)
{
    machine.readyAxis();
    auto& stop = setupBlock(MC_QV_SetupController, setupStop);
    EXPECT_EQ(machine.trigger(stop), done);
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    // A move is still accepted, so the stop has not put the axis into the commissioning state.
    EXPECT_EQ(
        machine.execute(MC_MoveAdditive,
                        {.Axis = &axis, .Distance = 10, .Velocity = 100, .Acceleration = 1000, .Deceleration = 1000}),
        done);
    EXPECT_THAT(drive.writes(), Not(Contains(stopCommand)));

    // The error of an earlier run of its kind still shows.
    axis.setup.controller.error = 1;
    EXPECT_EQ(machine.trigger(stop), Error::setupFailed);
}

TEST_F(SetupBlocks, FailuresEndWithoutALockAndWithoutDone)
{
    auto& run = setupBlock(MC_QV_SetupIsqRipple);
    model.errorBits = 0x8;
    EXPECT_EQ(machine.execute(run), Error::setupFailed);
    // A run that fails by itself leads back to Disabled, not to ErrorStop as the axis fault
    // further down does.
    EXPECT_EQ(stateOf(axis), AxisState::disabled);
    model.errorBits = 0;

    // A stop of the axis cuts the run short, and the drive reports that as a failure: the stop's block has taken the
    // axis, and the run is aborted.
    auto& stop = machine.block(MC_Stop, {.Axis = &axis, .Deceleration = 1000});
    EXPECT_EQ(machine.trigger(run), busy);
    ASSERT_TRUE(machine.runUntil([&] { return model.isRunning(); }));
    machine.trigger(stop);
    EXPECT_EQ(machine.await(run), aborted);
    EXPECT_FALSE(model.isRunning());
    // MC_Stop keeps the axis in Stopping while its Execute is set, so the next run could not start
    // without this.
    machine.release(stop);

    // Only MC_Reset ends the ErrorStop of a fault that cuts a run short.
    EXPECT_EQ(machine.trigger(run), busy);
    ASSERT_TRUE(machine.runUntil([&] { return model.isRunning(); }));
    drive.axis().raiseFault();
    EXPECT_EQ(machine.await(run), Error::setupFailed);
    // Gives the ended run time to change the state once more; it must not replace ErrorStop by
    // Disabled.
    machine.runCycles(5);
    EXPECT_EQ(stateOf(axis), AxisState::errorStop);
    EXPECT_EQ(machine.reset(axis), done);

    // A failed save.
    auto& table = setupBlock(MC_QV_SetupFromParTabObj, setupSave);
    EXPECT_EQ(machine.execute(table), Error::setupFailed);
}

// A movement list whose answer was lost is halted when its block looks again, and a setup run may have begun by then:
// that stop cuts the run short, which the drive reports as a failure, and the run is aborted by it.
TEST_F(SetupBlocks, ARunIsAbortedByTheStopAfterAnUnansweredMovementList)
{
    VRD7AXIS_typ& ready = machine.readyAxis();
    // Called by hand and not in every cycle, so the test decides when the block looks at its list
    // again. Execute is set from the start, and the first call is the rising edge.
    auto& move = machine.controller().make<MC_MoveAdditive_typ>(
        {.Axis = &ready, .Distance = 1, .Velocity = 100, .Acceleration = 1e4, .Deceleration = 1e4, .Execute = true});
    const auto callMove = [&] { machine.controller().callAs(machine.ncTaskClass(), [&] { MC_MoveAdditive(&move); }); };
    drive.dropAnswer(Requests{ParId::startAbsolute}.once());
    callMove();
    // The drive has carried out the movement, but the list still counts as unanswered, because its
    // block has not been called since.
    ASSERT_TRUE(machine.runUntil([&] {
        return observe(recordOf(axis)->par_list.header.unanswered) != 0 && axis.move.move_mode == MoveMode::none;
    }));
    ASSERT_EQ(machine.reset(axis), done);
    // A run needs the Disabled state, so the axis is switched off after the reset.
    machine.power(axis).Enable = false;
    ASSERT_TRUE(machine.runUntil([&] { return stateOf(axis) == AxisState::disabled; }));
    auto& run = setupBlock(MC_QV_SetupMotorPhasing);
    ASSERT_EQ(machine.trigger(run), busy);
    ASSERT_TRUE(machine.runUntil([&] { return model.isRunning() && stateOf(axis) == AxisState::setupRun; }));

    // Only now does the block learn of the lost answer and send its halt, with the run already
    // under way.
    ASSERT_TRUE(machine.runUntil([&] {
        callMove();
        return !move.Busy;
    }));
    EXPECT_EQ(machine.await(run), aborted);
    EXPECT_FALSE(model.isRunning());
    // The model counts no finished run, so the run was cut short and did not happen to end in
    // time.
    EXPECT_EQ(model.completed, 0U);
    EXPECT_EQ(stateOf(axis), AxisState::disabled);
    EXPECT_FALSE(recordOf(axis)->setup_sema.isHeld());
}

TEST_F(SetupBlocks, ARunGoesOnWhenExecuteFallsAndEndsWhenItsDriveIsLost)
{
    auto& run = setupBlock(MC_QV_SetupSynchronMotor);
    EXPECT_EQ(machine.trigger(run), busy);
    // Execute is only needed for the start; the run is not tied to it.
    EXPECT_EQ(machine.release(run), busy);
    EXPECT_TRUE(machine.runUntil([&] { return outcomeOf(run) != busy; }));
    // The outcome is visible for one cycle when Execute has already fallen, then the block is idle
    // and its results are cleared.
    machine.runCycles(1);
    EXPECT_EQ(outcomeOf(run), idle);
    EXPECT_EQ(run.Quality, 0);
    EXPECT_EQ(stateOf(axis), AxisState::disabled);

    // Far longer than the test needs, so the run cannot end by itself before the drive is
    // unplugged.
    model.duration = Duration{60'000'000};
    EXPECT_EQ(machine.trigger(run), busy);
    ASSERT_TRUE(machine.runUntil([&] { return model.isRunning(); }));
    drive.unplug();
    EXPECT_TRUE(machine.runUntil([&] { return outcomeOf(run) != busy; }));
    EXPECT_EQ(outcomeOf(run), Error::communicationLost);
    // The drive can no longer confirm an end, yet the semaphore must be given back, or later
    // transfers would wait for good.
    EXPECT_FALSE(recordOf(axis)->setup_sema.isHeld());
}

TEST_F(SetupBlocks, AStartThatFindsTheAxisRecordLockedGivesTheAxisBack)
{
    auto& run = setupBlock(MC_QV_SetupMotorPhasing);
    // Stands in for another user of the axis record, so the start cannot get the record in its
    // first calls.
    ASSERT_TRUE(recordOf(axis)->lockMcObj.take());
    EXPECT_EQ(machine.trigger(run), busy);
    machine.runCycles(3);
    // A start that has to wait must not keep the semaphore meanwhile, or it would block the
    // parameter lists for as long as the other lock is held.
    EXPECT_FALSE(recordOf(axis)->setup_sema.isHeld());
    EXPECT_FALSE(listsWait());
    recordOf(axis)->lockMcObj.release();
    EXPECT_EQ(machine.await(run), done);
}

// An axis switched on while the start waited is no longer Disabled: the start fails as it would have at once, and
// the run, which would drive the motor against the controller, never goes out.
TEST_F(SetupBlocks, AStartThatWaitedFindsTheAxisSwitchedOn)
{
    machine.readyAxis();
    MC_Power_typ& power = machine.power(axis);
    power.Enable = false;
    ASSERT_TRUE(machine.runUntil([&] { return stateOf(axis) == AxisState::disabled; }));
    auto& run = setupBlock(MC_QV_SetupController);
    // Taken while the axis is still Disabled, so the state is right when the start is triggered
    // and wrong when it can go on.
    ASSERT_TRUE(recordOf(axis)->lockMcObj.take());
    EXPECT_EQ(machine.trigger(run), busy);
    power.Enable = true;
    ASSERT_TRUE(machine.runUntil([&] { return power.Status; }));
    recordOf(axis)->lockMcObj.release();
    // Removes the writes of switching on, before the start gets its chance to send anything.
    drive.clearLog();
    // The state is therefore checked again after the wait, not just at the edge of Execute.
    EXPECT_EQ(machine.await(run), Error::wrongState);
    machine.runCycles(5);
    EXPECT_THAT(drive.writesOf(ParId::identCommand), IsEmpty());
    EXPECT_EQ(stateOf(axis), AxisState::standstill);
    EXPECT_FALSE(listsWait());
}

// The NC manager follows a run whose block has let go of it when its drive was lost, and a start in the meantime would
// take that run's outcome for its own.
TEST_F(SetupBlocks, AStartWaitsForARunThatItsBlockHasLost)
{
    // Sets how long the run lasts in the model, which has to be enough to lose the drive while it
    // is running.
    model.duration = Duration{20'000};
    auto& run = setupBlock(MC_QV_SetupIsqRipple);
    machine.trigger(run);
    ASSERT_TRUE(machine.runUntil([&] { return model.isRunning(); }));
    drive.unplug();
    EXPECT_EQ(machine.await(run), Error::communicationLost);
    machine.release(run);
    machine.runFor(std::chrono::seconds{1});
    drive.plugIn();
    ASSERT_TRUE(machine.runUntil([&] { return axis.network.init != 0; }));
    ASSERT_EQ(machine.reset(axis), done);
    // Makes sure that the test meets its case: the manager still has the old run on record
    // although the block has ended and the axis is Disabled again.
    ASSERT_EQ(axis.setup.kind, setupKind::isqRipple);
    ASSERT_EQ(stateOf(axis), AxisState::disabled);

    drive.clearLog();
    EXPECT_EQ(machine.execute(run), done);
    // The log was cleared before, so this start belongs to the second request: its done is not the
    // outcome of the old run.
    EXPECT_THAT(drive.writes(), Contains(startCommand));
    EXPECT_THAT(machine.takeErrors(axis), Not(Contains(Error::setupAlreadyActive)));
}

} // namespace
} // namespace vrd7::host
