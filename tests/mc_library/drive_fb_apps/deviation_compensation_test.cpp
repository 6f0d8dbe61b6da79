// MC_QV_MechPosDeviationComp against the drive model's compensation, its cam table, CURVE and VAR instances, and the
// NC manager's data modules.
#include "host/drive/units/cam_curve.h"
#include "host/drive/units/pitch_compensation.h"
#include "host/project/cam_module.h"
#include "shared/text.h"
#include "tests/mc_library/drive_fb_apps/fixture.h"

#include <cmath>

namespace vrd7::host {
namespace {

// Axis units; 10 drive units a unit. The tables begin at 5 units, and so does the cam's master offset.
const f32 masters[] = {5, 15, 25, 35, 45};
// The peak of 0.2 at master 25 is what the tests probe. It lies at cam position (25 - 5) * 10 =
// 200 and is worth 0.2 * 10 = 2 drive units there.
const f32 deviationsPos[] = {0, 0.1F, 0.2F, 0.1F, 0};
// Peak and sign differ from the positive table, 3 drive units against 2 at cam position 200, so a
// mix-up of the two cams shows in the values.
const f32 deviationsNeg[] = {0, -0.2F, -0.3F, -0.1F, 0};

// The CURVE instances of the first claim: the positive cam in the lower slot.
const ParId positiveCurve = secondToLast(ParId::curveMode);
// A run with two cams uses both instances, one with a single cam only the positive one.
const ParId negativeCurve = firstInstance(ParId::curveMode);

// Valid inputs for a run with two cams. The drive is expected to get Mode + ModeOption, so the
// default gives 1 + 16 = 17 and Mode 2 gives 18.
MC_QV_MechPosDeviationComp_typ twoCams(u16 mode = 1)
{
    return {.Mode = mode,
            .MasterPositionsPos = masters,
            .DeviationsPos = deviationsPos,
            .NumberOfPointsPos = 5,
            .MasterPositionsNeg = masters,
            .DeviationsNeg = deviationsNeg,
            .NumberOfPointsNeg = 5,
            .ModeOption = 16,
            .MaxFlangeChangeSpeed = 2.5F,
            .ArresterCompensationTime = 0.01F,
            .NoiseLimit = 0.5F,
            .InertiaInBacklash = 0.25F};
}

// Valid inputs for a run with a single cam, which takes the table members without a Pos or Neg
// suffix. The table is the positive one, so its peak is 2 drive units.
MC_QV_MechPosDeviationComp_typ oneCam(u16 mode = 4)
{
    return {.Mode = mode,
            .MasterPositions = masters,
            .Deviations = deviationsPos,
            .NumberOfPoints = 5,
            .CompensationTime = 0.02F};
}

// Adds a second axis to the first drive, so the description must already hold one. The virtual
// axis is there for the check that the block refuses such an axis type.
MachineDescription withVirtualAxis(MachineDescription description)
{
    description.drives[0].axes.push_back({.name = "Virtual", .type = ncV_AXIS, .units = 10});
    return description;
}

// Runs the block on the fixture's axis and compares its outputs with the drive model's parameters
// and compensation unit. The description is a parameter so that a derived fixture can swap the
// axis but keep the helpers.
struct CompensationTest : AxisTest {
    explicit CompensationTest(MachineDescription description = withVirtualAxis(linearAxis()))
        : AxisTest{std::move(description)}
    {
    }

    PitchCompensation& compensation() { return drive.channel().unit<PitchCompensation>(); }
    u16 driveMode() { return drive.value(ParId::deviationMode).as<u16>(); }
    ParId parIdAt(ParId id) { return drive.value(id).as<ParId>(); }

    // Takes the inputs by value and fills in the axis, so a test can change and reuse its own set
    // afterwards. Without an axis given, the block gets the fixture's.
    MC_QV_MechPosDeviationComp_typ& block(MC_QV_MechPosDeviationComp_typ inputs, VRD7AXIS_typ* on = nullptr)
    {
        inputs.Axis = on != nullptr ? on : &axis;
        return machine.block(MC_QV_MechPosDeviationComp, inputs);
    }

    void enable(MC_QV_MechPosDeviationComp_typ& comp)
    {
        machine.trigger(comp);
        // A failed ASSERT only leaves this helper, not the test that called it. The drive's log
        // goes into the message because the cause is usually found there.
        ASSERT_TRUE(machine.runUntil([&] { return comp.Active; }, 2s)) << drive.logText();
        EXPECT_TRUE(comp.Busy);
    }

    // Active shows until the drive reports the compensation off.
    void disable(MC_QV_MechPosDeviationComp_typ& comp)
    {
        machine.release(comp);
        EXPECT_TRUE(comp.Active);
        // The drive is read only after the block has become idle. Before that, the switch-off may
        // still be under way and the mode not yet 0.
        EXPECT_EQ(machine.await(comp, 2s), idle);
        EXPECT_FALSE(comp.Active);
        EXPECT_EQ(driveMode(), 0);
        EXPECT_EQ(compensation().status(), PitchCompensation::off);
    }

    // The value of the cam in a cam table entry, in drive units, at a converted master position.
    f64 camValue(u16 camTableId, i64 master)
    {
        // Reads the cam back from the drive, not from the block's tables, so scaling, sign and
        // download are checked together. The master counts from the cam's start: axis position 25
        // is 200 here, not 250.
        const Buffer data = drive.block(ParId::camData, camTableId);
        const std::optional<CamCurve> cam = CamCurve::cam(data, 1, 1);
        // An entry without a usable cam gives NAN, which fails every EXPECT_NEAR, so a missing cam
        // can't pass as a deviation of 0.
        return cam ? cam->at(master).position : NAN;
    }
};

// Follows one run from the tables through cam table entries, curve parameters and sources to the
// mode, then back to off with no lock left.
TEST_F(CompensationTest, TwoCamsAreCalculatedDownloadedAndSwitchedOnNegativeFirst)
{
    auto& comp = block(twoCams());
    enable(comp);
    EXPECT_EQ(compensation().status(), 8); // with its option
    // The negative cam went first, into the first entry; the set position runs them, so they carry the deviations'
    // opposite sign.
    const auto& table = recordOf(axis).channel().cam_table;
    EXPECT_EQ(textOf(table[15].name), "pbc_neg");
    EXPECT_EQ(textOf(table[16].name), "pbc_pos");
    // 0.2 * 10 with the sign turned gives -2, and the next line's -0.3 gives 3. Position 400 is
    // the last point, (45 - 5) * 10, where the deviation is 0.
    EXPECT_NEAR(camValue(16, 200), -2.0, 1e-3);
    EXPECT_NEAR(camValue(15, 200), 3.0, 1e-3);
    EXPECT_NEAR(camValue(15, 400), 0.0, 1e-3);

    // Pairs each curve with the entry its cam must be in. Swapped indices would apply each
    // correction in the wrong direction of travel.
    for (const auto& [instance, camTableId] : {std::pair{positiveCurve, 16}, std::pair{negativeCurve, 15}}) {
        // The low three bits of the instance's ID are its slot. With the slot, the IDs of the same
        // instance's other parameters can be formed.
        const unsigned slot = raw(instance) & 7U;
        EXPECT_EQ(drive.value(instanceParId(ParId::curveMode, slot)).as<u16>(), 1);
        EXPECT_EQ(drive.value(instanceParId(ParId::curveCamIndex, slot)).as<u16>(), camTableId);
        // The start of 5 units as -5 * 10, added to the curve's input, so that axis position 50 in
        // drive units meets the cam at its 0.
        EXPECT_EQ(drive.value(instanceParId(ParId::curveAdditiveInput, slot)).as<i32>(), -50);
        EXPECT_EQ(parIdAt(instanceParId(ParId::curveInput, slot)), ParId::setPosition);
    }
    EXPECT_EQ(parIdAt(ParId::deviationPosSource), secondToLast(ParId::curveResultInInterval));
    EXPECT_EQ(parIdAt(ParId::deviationNegSource), firstInstance(ParId::curveResultInInterval));
    // A speed is scaled like a position: 2.5 * 10 = 25.
    EXPECT_FLOAT_EQ(static_cast<f32>(drive.number(ParId::deviationMaxFlangeSpeed)), 25.0F);
    EXPECT_EQ(driveMode(), 17);
    EXPECT_FLOAT_EQ(comp.CompensationInfo.MasterStartOffset, 5.0F);
    // No name was given, so no data object was made and its ident stays 0.
    EXPECT_EQ(comp.CompensationInfo.DataObjectIdentPos, 0);

    disable(comp);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

// The claimed instances stay created, and the entries keep their names: a later run creates nothing and downloads into
// the same entries.
TEST_F(CompensationTest, ALaterRunFindsItsInstancesAndEntries)
{
    auto& comp = block(twoCams());
    enable(comp);
    disable(comp);
    // Drops the first run's writes. The check for created instances then sees the second run
    // alone.
    drive.clearLog();
    enable(comp);
    EXPECT_THAT(drive.writesOf(ParId::createInstance), IsEmpty());
    EXPECT_EQ(drive.value(secondToLast(ParId::curveCamIndex)).as<u16>(), 16);
    EXPECT_EQ(drive.value(firstInstance(ParId::curveCamIndex)).as<u16>(), 15);
    disable(comp);
}

// The single cam goes into entry 15, which the negative cam takes when there are two, while its
// curve stays in the positive cam's instance.
TEST_F(CompensationTest, OneCamModesHaveOneCurveAndTheirModeValues)
{
    auto& comp = block(oneCam());
    enable(comp);
    EXPECT_EQ(compensation().status(), 6);
    EXPECT_EQ(textOf(recordOf(axis).channel().cam_table[15].name), "pbc_pos");
    EXPECT_EQ(drive.value(secondToLast(ParId::curveCamIndex)).as<u16>(), 15);
    EXPECT_EQ(parIdAt(ParId::deviationNegSource), ParId::none);
    // A time is passed on unscaled, unlike positions and speeds.
    EXPECT_FLOAT_EQ(static_cast<f32>(drive.number(ParId::deviationCompensationTime)), 0.02F);
    // The option belongs to the two-cam modes.
    EXPECT_EQ(driveMode(), 4);
    disable(comp);
}

// The actual encoder position: the block reads which it is, and the deviations enter the cam as they are.
TEST_F(CompensationTest, OverTheEncoderTheCamCarriesTheDeviationsSign)
{
    // Has to be set before the block runs, because the block takes the curve's input from this
    // parameter.
    drive.setValue(ParId::actualPositionSource, Value::of(ParId::encoder1Position));
    auto input = oneCam(3);
    input.PositionSource = 2;
    auto& comp = block(input);
    enable(comp);
    EXPECT_EQ(parIdAt(secondToLast(ParId::curveInput)), ParId::encoder1Position);
    // The same table gives -2 over the set position; here 0.2 * 10 stays positive.
    EXPECT_NEAR(camValue(15, 200), 2.0, 1e-3);
    disable(comp);
}

// The backlash of 0.5 becomes 5 drive units, and the option decides where it goes: option 0 gives
// 0 and +5, option 3 gives -5 and 0.
TEST_F(CompensationTest, AConstantBacklashGoesToAVarInstanceWithoutTables)
{
    for (const auto& [option, positive, negative] : {std::tuple{u16{0}, 0.0F, 5.0F}, std::tuple{u16{3}, -5.0F, 0.0F}}) {
        auto& comp =
            block({.Mode = 2, .ModeOption = option, .NoiseLimit = 0.5F, .InertiaInBacklash = 0.25F, .Backlash = 0.5F});
        enable(comp);
        EXPECT_FLOAT_EQ(static_cast<f32>(drive.number(firstInstance(ParId::var0F32))), positive);
        EXPECT_FLOAT_EQ(static_cast<f32>(drive.number(firstInstance(ParId::var1F32))), negative);
        EXPECT_EQ(parIdAt(ParId::deviationPosSource), firstInstance(ParId::var0F32));
        EXPECT_EQ(parIdAt(ParId::deviationNegSource), firstInstance(ParId::var1F32));
        EXPECT_FLOAT_EQ(static_cast<f32>(drive.number(ParId::deviationInertia)), 0.25F);
        // Mode and option add up here too: 2 + 0 = 2 and 2 + 3 = 5.
        EXPECT_EQ(driveMode(), 2 + option);
        EXPECT_TRUE(drive.block(ParId::camData, 15).empty());
        disable(comp);
        machine.release(comp);
    }
}

TEST_F(CompensationTest, BadInputGivesItsErrorAndChangesNothing)
{
    auto noTerminator = twoCams();
    // Fills the whole name field, leaving no terminating zero.
    std::ranges::fill(noTerminator.DataObjectNamePos, 'x');
    auto notFinite = oneCam();
    notFinite.CompensationTime = NAN;
    static const f32 notFiniteDeviations[] = {0, INFINITY, 0.2F, 0.1F, 0};
    auto notFiniteTable = oneCam();
    notFiniteTable.Deviations = notFiniteDeviations;
    auto bigStart = twoCams();
    // At 10 drive units a unit this is 1e13, far outside the i32 that the curve's additive input
    // holds.
    bigStart.MasterStartPosition = 1e12F;
    const std::pair<MC_QV_MechPosDeviationComp_typ, Error> cases[] = {
        {twoCams(0), Error::invalidInput},
        {twoCams(6), Error::invalidInput},
        {[] {
             auto in = twoCams();
             in.PositionSource = 3;
             return in;
         }(),
         Error::invalidInput},
        {[] {
             auto in = twoCams();
             in.Backlash = -0.5F;
             return in;
         }(),
         Error::invalidInput},
        {[] {
             // A backlash is refused in this mode even when positive, whereas the case before is
             // refused for its sign.
             auto in = oneCam(3);
             in.Backlash = 0.5F;
             return in;
         }(),
         Error::invalidInput},
        {noTerminator, Error::invalidInput},
        {notFinite, Error::invalidInput},
        {notFiniteTable, Error::invalidInput},
        {bigStart, Error::invalidInput},
        {[] {
             auto in = oneCam();
             // The table has only 5 elements, so the count has to be refused before any point is
             // read.
             in.NumberOfPoints = 1001;
             return in;
         }(),
         Error::invalidInput},
        {[] {
             auto in = oneCam();
             in.NumberOfPoints = 1;
             return in;
         }(),
         Error::tooFewCamPoints},
        {[] {
             auto in = oneCam();
             in.Deviations = nullptr;
             return in;
         }(),
         Error::invalidDataAddress},
    };
    // Every case gets its own block on the same axis, so each must be idle again without a lock
    // before the next begins. The log isn't cleared in between, so a write by an earlier case
    // would show as well.
    for (const auto& [inputs, error] : cases) {
        auto& comp = block(inputs);
        machine.trigger(comp);
        EXPECT_EQ(machine.await(comp), error);
        EXPECT_FALSE(comp.Busy);
        EXPECT_THAT(drive.writes(), IsEmpty());
        EXPECT_THAT(heldLocks(axis), IsEmpty());
        machine.release(comp);
        EXPECT_EQ(machine.await(comp), idle);
    }
    auto& onVirtual = block(twoCams(), &machine.initialisedAxis("Virtual"));
    // The axis type is refused at once: the error is already there when trigger returns.
    EXPECT_EQ(machine.trigger(onVirtual), Error::wrongAxisType);
}

TEST_F(CompensationTest, OneRunAChannelAndTheNextOnceItHasEnded)
{
    auto& first = block(twoCams());
    auto& second = block(oneCam());
    enable(first);
    EXPECT_EQ(machine.trigger(second), Error::instanceAlreadyActive);
    // The refused block needs its Enable to fall before it can be started again, which happens
    // below once the first has ended.
    machine.release(second);
    disable(first);
    enable(second);
    disable(second);
}

// Without names, nothing reaches the drive, and Busy shows until Enable falls.
TEST_F(CompensationTest, CalculateOnlyCalculatesBothCamsAndLeavesTheDriveAlone)
{
    auto input = twoCams();
    input.CalculateOnly = 1;
    auto& comp = block(input);
    machine.trigger(comp);
    ASSERT_TRUE(machine.runUntil([&] { return comp.CompensationInfo.CamsCalculated == 1; }, 1s));
    // Gives a late write or a late Active time to appear before the checks that there is none.
    machine.runFor(100ms);
    EXPECT_TRUE(comp.Busy);
    EXPECT_FALSE(comp.Active);
    EXPECT_FLOAT_EQ(comp.CompensationInfo.MasterStartOffset, 5.0F);
    EXPECT_THAT(drive.writes(), IsEmpty());
    EXPECT_THAT(heldLocks(axis), IsEmpty());
    machine.release(comp);
    EXPECT_EQ(machine.await(comp), idle);
}

// Named cams are written as cam data objects, the negative one first, and downloaded as such. A later run finds them:
// it calculates nothing, reads no table, and begins the cams at MasterStartPosition.
TEST_F(CompensationTest, NamedCamsAreStoredAndFoundAgain)
{
    auto input = twoCams(5);
    copyText(input.DataObjectNamePos, "CompPos");
    copyText(input.DataObjectNameNeg, "CompNeg");
    auto& comp = block(input);
    enable(comp);
    const u16 positive = comp.CompensationInfo.DataObjectIdentPos;
    const u16 negative = comp.CompensationInfo.DataObjectIdentNeg;
    EXPECT_NE(positive, 0);
    EXPECT_NE(negative, 0);
    // Idents are compared because the negative cam's object is made first and so gets the lower
    // one.
    EXPECT_LT(negative, positive);
    EXPECT_NEAR(camValue(15, 200), 3.0, 1e-3);
    disable(comp);

    auto found = input;
    // Without master positions the tables can't be used, so this run succeeds only if the cams are
    // found by name.
    found.MasterPositionsPos = found.MasterPositionsNeg = nullptr;
    found.MasterStartPosition = 2.0F;
    auto& again = block(found);
    enable(again);
    // Nothing was calculated or stored this time, so ident and calculated offset stay 0. The
    // curve's start comes from MasterStartPosition instead: -2 * 10 = -20.
    EXPECT_EQ(again.CompensationInfo.DataObjectIdentPos, 0);
    EXPECT_FLOAT_EQ(again.CompensationInfo.MasterStartOffset, 0.0F);
    EXPECT_EQ(drive.value(secondToLast(ParId::curveAdditiveInput)).as<i32>(), -20);
    disable(again);

    // The same inputs were accepted a moment ago; with CalculateOnly they are refused.
    found.CalculateOnly = 1;
    auto& refused = block(found);
    machine.trigger(refused);
    EXPECT_EQ(machine.await(refused), Error::invalidInput);
}

TEST_F(CompensationTest, WithoutAFreeOrOwnEntryTheDownloadFails)
{
    auto& table = recordOf(axis).channel().cam_table;
    // Occupies entries 15 to 19 under a foreign name, which leaves the block none to download
    // into.
    for (u16 entry = 15; entry <= 19; ++entry)
        table[entry].holdObject("Other", false);
    auto& comp = block(oneCam());
    machine.trigger(comp);
    EXPECT_EQ(machine.await(comp), Error::camDownloadFailed);
    EXPECT_THAT(drive.writes(), IsEmpty());
    machine.release(comp);
    // Entry 17 is emptied and then held under the block's own name. The block has to recognise it
    // by that name, as the other four still belong to another object.
    table[17] = {};
    table[17].holdObject("pbc_pos", false);
    enable(comp);
    EXPECT_EQ(drive.value(secondToLast(ParId::curveCamIndex)).as<u16>(), 17);
    disable(comp);
}

// Once the drive has the switch-on list, Enable falling switches the compensation off, also before the drive has
// reported it on.
TEST_F(CompensationTest, EnableFallingBeforeTheDriveReportsItOnSwitchesItOff)
{
    auto& comp = block(twoCams());
    machine.trigger(comp);
    ASSERT_TRUE(machine.runUntil([&] { return driveMode() == 17; }, 2s));
    machine.runCycles(1);
    // Makes sure the run is still between the drive's new mode and its report. With Active already
    // set, the test would only repeat the ordinary switch-off.
    ASSERT_FALSE(comp.Active);
    // The disable helper doesn't fit here, since it expects Active to show right after the
    // release.
    machine.release(comp);
    EXPECT_EQ(machine.await(comp, 2s), idle);
    EXPECT_EQ(driveMode(), 0);
    EXPECT_EQ(drive.writesOf(ParId::deviationMode).back(), write(ParId::deviationMode, 0));
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

// An error leaves the compensation as it is.
TEST_F(CompensationTest, AFailureOfTheDriveEndsTheRunWithTheCompensationOn)
{
    auto& comp = block(twoCams(2));
    enable(comp);
    compensation().fail();
    EXPECT_EQ(machine.await(comp, 1s), Error::driveError);
    EXPECT_FALSE(comp.Active);
    // The mode is still 2 + 16 = 18: the block reports the error but writes no switch-off, so the
    // disable helper, which expects 0, can't end this test.
    EXPECT_EQ(driveMode(), 18);
    machine.release(comp);
    EXPECT_EQ(machine.await(comp), idle);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

TEST_F(CompensationTest, AFailedSwitchOnListEndsWithADriveError)
{
    // The refused parameter is one the switch-on needs, so the run fails after its cams are
    // prepared but before it becomes Active.
    drive.refuse(ParId::deviationPosSource);
    auto& comp = block(twoCams());
    machine.trigger(comp);
    EXPECT_EQ(machine.await(comp, 2s), Error::driveError);
    machine.release(comp);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

// The transfer record stays the block's until the NC manager has given up the download, and the block shows the lost
// drive only then.
TEST_F(CompensationTest, ALostDriveDuringTheDownloadKeepsTheTransferRecordUntilItsAnswer)
{
    auto& comp = block(oneCam());
    machine.trigger(comp);
    // Waits for the transfer record to be taken, so that the drive is lost during the download and
    // not before it.
    ASSERT_TRUE(machine.runUntil([&] { return recordOf(axis)->datbl_sema.isHeld(); }, 1s));
    drive.unplug();
    ASSERT_TRUE(machine.runUntil([&] { return axis.network.init == 0; }, 2s));
    machine.runCycles(2);
    EXPECT_TRUE(comp.Busy);
    EXPECT_THAT(heldLocks(axis), Contains("transfer record"));
    // The limit is much longer than elsewhere because the NC manager must first give up the
    // download by itself.
    ASSERT_TRUE(machine.runUntil([&] { return comp.Error; }, 10s));
    EXPECT_EQ(outcomeOf(comp), Error::communicationLost);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
    machine.release(comp);
    EXPECT_EQ(machine.await(comp, 1s), idle);
    drive.plugIn();
}

// A restarted drive has neither the cams nor the instances: the next run downloads and creates them anew.
TEST_F(CompensationTest, AfterADriveRestartTheCamsAndInstancesAreMadeAnew)
{
    auto& comp = block(twoCams());
    enable(comp);
    drive.powerCycle();
    ASSERT_TRUE(machine.runUntil([&] { return comp.Error; }, 2s));
    EXPECT_EQ(outcomeOf(comp), Error::communicationLost);
    machine.release(comp);
    // The network, the axis's error records and the initialisation come in this order before the
    // block is started again; a start without them would not meet a ready axis.
    ASSERT_TRUE(machine.runUntil([&] { return axis.network.init != 0; }));
    machine.takeErrorRecords(axis);
    ASSERT_TRUE(machine.runUntil([&] { return recordOf(axis)->init_done; }));
    EXPECT_EQ(outcomeOf(comp), idle);
    drive.clearLog();
    enable(comp);
    // Exactly these two writes in this order: the positive curve's instance is created first,
    // although the negative cam is the first to be downloaded.
    EXPECT_THAT(drive.writesOf(ParId::createInstance),
                ElementsAre(write(ParId::createInstance, Value::of(positiveCurve)),
                            write(ParId::createInstance, Value::of(negativeCurve))));
    EXPECT_NEAR(camValue(15, 200), 3.0, 1e-3);
    disable(comp);
    EXPECT_THAT(heldLocks(axis), IsEmpty());
}

// Same helpers on a periodic axis, to check how curves are set up when the master position wraps.
struct PeriodicCompensation : CompensationTest {
    PeriodicCompensation() : CompensationTest{withVirtualAxis(periodicAxis())} {}
};

// The cams repeat over the axis period, each from the start of the present period.
TEST_F(PeriodicCompensation, CurvesRepeatFromThePeriodsStart)
{
    // The masters span exactly one period, and the first and last deviations are equal, so the
    // correction doesn't jump where the cam repeats.
    const f32 periodMasters[] = {0, 90, 180, 270, 360};
    const f32 deviations[] = {0, 0.1F, 0, -0.1F, 0};
    auto& comp = block(
        {.Mode = 3, .MasterPositions = periodMasters, .Deviations = deviations, .NumberOfPoints = 5, .Periodic = 1});
    enable(comp);
    EXPECT_EQ(drive.value(secondToLast(ParId::curveMode)).as<u16>(), 2);
    // The offset comes from the axis's modulo data and not from the table's first master, which is
    // 0 here.
    EXPECT_EQ(drive.value(secondToLast(ParId::curveAdditiveInput)).as<i32>(), -recordOf(axis)->modulo.period_offset);
    EXPECT_FLOAT_EQ(comp.CompensationInfo.CamMasterPeriod, 360.0F);
    disable(comp);
}

} // namespace
} // namespace vrd7::host
