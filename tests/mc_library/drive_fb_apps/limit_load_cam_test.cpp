// MC_QV_LimitLoadCam against the drive model's torque limiter and CURVE instances.
#include "host/project/cam_module.h"
#include "tests/mc_library/drive_fb_apps/fixture.h"

namespace vrd7::host {
namespace {

// The positive cam's instance and the negative one's.
ParId positive(ParId parameter)
{
    // Positive and negative cams use different instances of the same parameters, so a write built
    // for one cam cannot match a write expected for the other.
    return secondToLast(parameter);
}

ParId negative(ParId parameter)
{
    return firstInstance(parameter);
}

// Over a period of 1000, from 0 by a tenth of the master's distance.
const CamDescription ramp{1000, 100, {{1000, {0, 0.1F}}}};

// The mode that ends an expected programming: single on the plain motor axis, periodic on an axis
// with a period.
constexpr u16 single = 1;
constexpr u16 periodic = 2;

// Builds the writes expected for one cam's instance, in order. An empty optional means that the
// value must not be sent, while 0 means that a write of 0 must be. So {} and 0 are different
// expectations for a factor.
std::vector<Write> programming(ParId (*instance)(ParId), u16 mode, std::optional<u16> index,
                               std::optional<i32> inputFactor, std::optional<i32> outputFactor)
{
    // Mode 0 comes first and the wanted mode last, so the index and factors change in between. The
    // input source is expected on each programming, even when a single factor has changed.
    std::vector<Write> writes{write(instance(ParId::curveMode), 0),
                              write(instance(ParId::curveInput), raw(ParId::actualPosition))};
    if (index)
        writes.push_back(write(instance(ParId::curveCamIndex), *index));
    if (inputFactor)
        writes.push_back(write(instance(ParId::curveInputFactor), *inputFactor));
    if (outputFactor)
        writes.push_back(write(instance(ParId::curveOutputFactor), *outputFactor));
    writes.push_back(write(instance(ParId::curveMode), mode));
    return writes;
}

// The left operand is a copy, so a shared constant such as createCurves stays unchanged when a
// test appends to it.
std::vector<Write> operator+(std::vector<Write> first, const std::vector<Write>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

// Expected with the first switch-on of a test, the positive instance before the negative one.
// Later switch-ons find both instances in the drive and create nothing.
const std::vector<Write> createCurves = {write(ParId::createInstance, raw(positive(ParId::curveMode))),
                                         write(ParId::createInstance, raw(negative(ParId::curveMode)))};
const Write linkPositive = write(ParId::accelTorqueLimitPosSource, raw(positive(ParId::curveResultInInterval)));
const Write linkNegative = write(ParId::accelTorqueLimitNegSource, raw(negative(ParId::curveResultInInterval)));
// Mode 2 ends a switch-on, after the sources are linked. Switching off puts the sources back first
// and ends with mode 1.
const Write linksByInputs = write(ParId::torqueLimiterMode, 2);
const Write standardPositive = write(ParId::accelTorqueLimitPosSource, raw(ParId::maxAccelTorquePos));
const Write standardNegative = write(ParId::accelTorqueLimitNegSource, raw(ParId::maxAccelTorqueNeg));
const Write standardMode = write(ParId::torqueLimiterMode, 1);

struct LimitCamTest : LimiterTest {
    // Delegates to the constructor below, so the cam data are loaded by one piece of code
    // whichever description a derived fixture hands in.
    explicit LimitCamTest(bool inverse = false) : LimitCamTest{motorAxis(inverse)} {}

    explicit LimitCamTest(MachineDescription description) : LimiterTest{std::move(description)}
    {
        // Index 3 holds the ramp, which reaches 100 at 1000. Index 4 is twice as steep and reaches
        // 200, so a mix-up of the two cams changes the expected limits.
        drive.setBlock(ParId::camData, camBytes(ramp), 3);
        drive.setBlock(ParId::camData, camBytes({1000, 200, {{1000, {0, 0.2F}}}}), 4);
    }

    MC_QV_LimitLoadCam_typ& limiter(MC_QV_LimitLoadCam_typ inputs)
    {
        // Sets the axis on the local copy of the inputs. Enable stays false unless a test passes
        // it, so the test decides when the block starts.
        inputs.Axis = &axis;
        return machine.block(MC_QV_LimitLoadCam, inputs);
    }

    // Where the limit cams are read.
    void standAt(i32 position)
    {
        // displace takes a distance, so the target becomes a difference: from 500 to 1500 it moves
        // by 1000. Two cycles then pass before a test reads the limits.
        driveAxis().displace(position - driveAxis().position());
        machine.runCycles(2);
    }
};

struct InverseLimitCamTest : LimitCamTest {
    InverseLimitCamTest() : LimitCamTest{true} {}
};

TEST_F(LimitCamTest, LimitsEachDirectionByItsCamOverTheActualPosition)
{
    auto& block = limiter({.CamIndexPos = 3,
                           .InputFactorPos = 2,
                           .OutputFactorPos = 3,
                           .CamIndexNeg = 4,
                           .InputFactorNeg = 1,
                           .OutputFactorNeg = 2});
    enable(block);
    EXPECT_THAT(takeLimiterWrites(), ElementsAreArray(createCurves + programming(positive, single, 3, 2, 3) +
                                                      programming(negative, single, 4, 1, 2) +
                                                      std::vector{linkPositive, linkNegative, linksByInputs}));
    // Over 2000 drive units the positive cam rises by 3 x 100.
    standAt(500);
    // The master distance is divided by the input factor and the cam value multiplied by the
    // output factor: 500 / 2 = 250, a tenth is 25, times 3 is 75. For the negative cam it is 500 x
    // 0.2 x 2 = 200.
    EXPECT_NEAR(*limitInForce(Input::accelPos), 75, 1e-3);
    EXPECT_NEAR(*limitInForce(Input::accelNeg), 200, 1e-3);
    // The block links the two acceleration inputs and no others, so the deceleration limit keeps
    // its standard value.
    EXPECT_EQ(limitInForce(Input::decelPos), 13);
    standAt(1500);
    // 1500 / 2 x 0.1 x 3 = 225. The negative cam ended at 1000 with 200, and its output factor of
    // 2 makes that 400.
    EXPECT_NEAR(*limitInForce(Input::accelPos), 225, 1e-3);
    EXPECT_NEAR(*limitInForce(Input::accelNeg), 400, 1e-3); // held at the cam's end
    // The torques lie on both sides of the 225 in force.
    EXPECT_TRUE(limitsAtTorque(block, 230));
    EXPECT_FALSE(limitsAtTorque(block, 220));

    // Only what has changed, and the links again.
    block.OutputFactorPos = 1;
    ASSERT_TRUE(update(block));
    // The index and input factor are unchanged and must be absent. The negative cam is not
    // programmed again, yet its link is repeated. At 1500 the new limit is 750 x 0.1 x 1 = 75.
    EXPECT_THAT(takeLimiterWrites(),
                ElementsAreArray(programming(positive, single, {}, {}, 1) + std::vector{linkPositive, linkNegative}));
    EXPECT_NEAR(*limitInForce(Input::accelPos), 75, 1e-3);

    disable(block);
    EXPECT_THAT(takeLimiterWrites(), ElementsAre(standardPositive, standardNegative, standardMode));
    expectStandardLimiter();
}

TEST_F(InverseLimitCamTest, LinksThePositiveCamToTheNegativeInput)
{
    auto& block = limiter({.CamIndexPos = 3, .InputFactorPos = 1, .OutputFactorPos = 1, .Mode = 1});
    enable(block);
    // On the inverse axis the positive cam keeps its own instance, and only the link moves to the
    // negative input. Mode 1 adds the two feed-forward writes before the cam is programmed.
    EXPECT_THAT(takeLimiterWrites(),
                ElementsAreArray(
                    createCurves +
                    std::vector{write(ParId::torqueLimiterFeedForwardSource, 0),
                                write(ParId::torqueLimiterAdditiveSource, raw(ParId::feedForwardCurrent))} +
                    programming(positive, single, 3, 1, 1) +
                    std::vector{write(ParId::accelTorqueLimitNegSource, raw(positive(ParId::curveResultInInterval))),
                                linksByInputs}));
    disable(block);
    // Only what the switch-on changed is put back: the feed-forward sources, the negative input
    // and the mode. The positive input was never linked, so no write for it is expected.
    EXPECT_THAT(takeLimiterWrites(),
                ElementsAre(write(ParId::torqueLimiterFeedForwardSource, raw(ParId::feedForwardCurrent)),
                            write(ParId::torqueLimiterAdditiveSource, 0), standardNegative, standardMode));
    expectStandardLimiter();
}

TEST_F(LimitCamTest, WithoutCamsItOnlyCreatesAndSwitchesTheLimiter)
{
    auto& block = limiter({.InputFactorPos = 5});
    enable(block);
    // A cam index of 0 means no cam. Both instances are still created and the limiter still goes
    // to mode 2, but no input is linked.
    EXPECT_THAT(takeLimiterWrites(), ElementsAreArray(createCurves + std::vector{linksByInputs}));

    // A factor that changed while its cam was not in use reaches the instance with the cam.
    block.CamIndexPos = 3;
    ASSERT_TRUE(update(block));
    EXPECT_THAT(takeLimiterWrites(),
                ElementsAreArray(programming(positive, single, 3, 5, 0) + std::vector{linkPositive}));

    // A removed cam gives the input back and leaves its instance as it is.
    block.CamIndexPos = 0;
    // Changed together with the removal, so the 7 must not be sent yet. It appears in the
    // programming when the cam comes back.
    block.InputFactorPos = 7;
    ASSERT_TRUE(update(block));
    EXPECT_THAT(takeLimiterWrites(), ElementsAre(standardPositive));
    EXPECT_EQ(limitInForce(Input::accelPos), 11);

    block.CamIndexPos = 3;
    ASSERT_TRUE(update(block));
    // The output factor is still the 0 sent earlier, so it is left out. The index is sent, since
    // it went from 3 to 0 and back.
    EXPECT_THAT(takeLimiterWrites(),
                ElementsAreArray(programming(positive, single, 3, 7, {}) + std::vector{linkPositive}));
    disable(block);
    expectStandardLimiter();
}

// A new switch-on knows nothing of what the instances hold.
TEST_F(LimitCamTest, EverySwitchOnProgrammesItsCamsWhole)
{
    auto& block = limiter({.CamIndexPos = 3, .InputFactorPos = 2, .OutputFactorPos = 3});
    enable(block);
    disable(block);
    drive.clearLog();
    // The instance still holds 2 and 3 from the first run. If the block skipped factors of 0 as
    // unchanged, those old values would stay in force.
    block.InputFactorPos = 0;
    block.OutputFactorPos = 0;
    enable(block);
    EXPECT_THAT(takeLimiterWrites(),
                ElementsAreArray(programming(positive, single, 3, 0, 0) + std::vector{linkPositive, linksByInputs}));
    EXPECT_EQ(limitInForce(Input::accelPos), 0);
    disable(block);
}

struct PeriodicLimitCamTest : LimitCamTest {
    PeriodicLimitCamTest() : LimitCamTest{periodicAxis()} {}
};

TEST_F(PeriodicLimitCamTest, RepeatsTheCamOnAnAxisWithAPeriod)
{
    auto& block = limiter({.CamIndexPos = 3, .InputFactorPos = 1, .OutputFactorPos = 1});
    enable(block);
    EXPECT_THAT(takeLimiterWrites(), ElementsAreArray(createCurves + programming(positive, periodic, 3, 1, 1) +
                                                      std::vector{linkPositive, linksByInputs}));
    // The cam repeats every 1000 units: 2250 is read at 250, giving 25, and -100 at 900, giving
    // 90.
    standAt(2250);
    EXPECT_NEAR(*limitInForce(Input::accelPos), 25, 1e-3);
    standAt(-100);
    EXPECT_NEAR(*limitInForce(Input::accelPos), 90, 1e-3);
    disable(block);
}

TEST_F(LimitCamTest, RefusesBadInputsAfterASwitchOff)
{
    struct Case {
        MC_QV_LimitLoadCam_typ inputs;
        Error error;
        // Only the input of the cam that was asked for is given back, followed by the mode.
        std::vector<Write> switchOff;
    };
    const Case cases[] = {
        {{.CamIndexPos = 21}, Error::invalidDataObjectIndex, {standardPositive, standardMode}},
        {{.CamIndexNeg = 1, .InputFactorNeg = -1}, Error::invalidInput, {standardNegative, standardMode}},
    };
    for (const Case& bad : cases) {
        EXPECT_EQ(machine.execute(limiter(bad.inputs), 1s), bad.error);
        EXPECT_THAT(takeLimiterWrites(), ElementsAreArray(bad.switchOff));
        expectStandardLimiter();
    }
    // A bad Mode is refused without any write, unlike the bad cam inputs above, which send a
    // switch-off first.
    EXPECT_EQ(machine.execute(limiter({.Mode = 2}), 1s), Error::invalidInput);
    EXPECT_THAT(limiterWrites(), IsEmpty());

    // Started together with another limiter, while the axis' list is busy: its switch-off would undo that one.
    auto& plain = machine.block(MC_LimitLoad, {&axis, 2.5F, LoadDirection::both});
    auto& bad = limiter({.CamIndexPos = 21});
    Ticket list{};
    // While the test holds this lock neither block can send its list, so both get past their start
    // before one of them wins.
    ASSERT_TRUE(recordOf(axis)->lockMcObjParArray.take(list));
    plain.Enable = bad.Enable = true;
    machine.runCycles(2);
    recordOf(axis)->lockMcObjParArray.release(list);
    // The error is that of the lost claim, not of the bad index. The limit of 2.5 below shows that
    // no switch-off was sent over the winner.
    EXPECT_EQ(machine.await(bad, 1s), Error::instanceAlreadyActive);
    ASSERT_TRUE(machine.runUntil([&] { return plain.Active; }, 1s));
    EXPECT_EQ(limitInForce(Input::accelPos), 2.5);
    disable(plain);
}

TEST(QvLimitLoadCam, GivesTheLimiterBackOnEveryWayOutAtAnyMoment)
{
    using Way = WayOut<MC_QV_LimitLoadCam_typ>;
    // Each way pairs a change to the block with the outcome it must end in. The bad index is set
    // together with Update, because a running block takes new inputs over with it.
    leaveAtAnyMoment<LimitCamTest>(
        MC_QV_LimitLoadCam,
        {.CamIndexPos = 3, .InputFactorPos = 1, .OutputFactorPos = 1, .CamIndexNeg = 4, .InputFactorNeg = 1},
        {Way{[](MC_QV_LimitLoadCam_typ& block) { block.Enable = false; }, idle},
         Way{[](MC_QV_LimitLoadCam_typ& block) { block.Axis = nullptr; }, Error::axisChanged},
         Way{[](MC_QV_LimitLoadCam_typ& block) { block.CamIndexNeg = 21, block.Update = true; },
             Error::invalidDataObjectIndex}});
}

TEST_F(LimitCamTest, ClaimsTwoCurvesOnceForAllItsInstanceRecords)
{
    auto& first = limiter({.CamIndexPos = 3, .InputFactorPos = 1, .OutputFactorPos = 1});
    auto& second = limiter({.CamIndexNeg = 4, .InputFactorNeg = 1, .OutputFactorNeg = 1});
    enable(first);
    // The two blocks use different cams, but the limiter has one owner at a time, so the second is
    // refused until the first has switched off.
    EXPECT_EQ(machine.trigger(second), Error::instanceAlreadyActive);
    disable(first);
    machine.release(second);
    drive.clearLog();
    enable(second);
    // No creation is expected: the first block already created both curves, including the negative
    // one that it never programmed.
    EXPECT_THAT(takeLimiterWrites(),
                ElementsAreArray(programming(negative, single, 4, 1, 1) + std::vector{linkNegative, linksByInputs}));
    disable(second);
}

} // namespace
} // namespace vrd7::host
