// MC_QV_LimitLoad against the drive model's torque limiter and VAR instance.
#include "tests/mc_library/drive_fb_apps/fixture.h"

#include <cmath>

namespace vrd7::host {
namespace {

// In the order LimitT1Pos, LimitT2Pos, LimitT1Neg, LimitT2Neg. The expected lists below index into
// this array, so the order must stay as it is.
const ParId variable[] = {firstInstance(ParId::var0F32), firstInstance(ParId::var1F32), firstInstance(ParId::var2F32),
                          firstInstance(ParId::var3F32)};

// The complete switch-off: four sources back to the standard limits, then mode 1. The variables
// are not written, so they keep their last values.
const std::vector<Write> standardLinks = {
    write(ParId::accelTorqueLimitPosSource, raw(ParId::maxAccelTorquePos)),
    write(ParId::decelTorqueLimitPosSource, raw(ParId::maxDecelTorquePos)),
    write(ParId::accelTorqueLimitNegSource, raw(ParId::maxAccelTorqueNeg)),
    write(ParId::decelTorqueLimitNegSource, raw(ParId::maxDecelTorqueNeg)),
    write(ParId::torqueLimiterMode, 1),
};

// Takes the left operand by value, so the shared constants can be joined without being changed.
std::vector<Write> operator+(std::vector<Write> first, const std::vector<Write>& second)
{
    first.insert(first.end(), second.begin(), second.end());
    return first;
}

struct QvLimitLoadTest : LimiterTest {
    using LimiterTest::LimiterTest;

    // The default limits are all different, so a limit that lands on the wrong input shows up in
    // limitsInForce.
    MC_QV_LimitLoad_typ& limiter(MC_QV_LimitLoad_typ inputs = {
                                     .LimitT1Pos = 1, .LimitT2Pos = 2, .LimitT1Neg = 3, .LimitT2Neg = 4})
    {
        inputs.Axis = &axis;
        return machine.block(MC_QV_LimitLoad, inputs);
    }

    // The switch-on list for an axis that is not inverse and takes no limit from a ParID. The
    // values come first, then the links, then mode 2, so no input is linked to a variable that has
    // not received its value.
    std::vector<Write> switchOnOfAll(f32 t1Pos, f32 t2Pos, f32 t1Neg, f32 t2Neg) const
    {
        return {write(variable[0], t1Pos),
                write(variable[1], t2Pos),
                write(variable[2], t1Neg),
                write(variable[3], t2Neg),
                write(ParId::accelTorqueLimitPosSource, raw(variable[0])),
                write(ParId::decelTorqueLimitPosSource, raw(variable[1])),
                write(ParId::accelTorqueLimitNegSource, raw(variable[2])),
                write(ParId::decelTorqueLimitNegSource, raw(variable[3])),
                write(ParId::torqueLimiterMode, 2)};
    }
};

struct InverseQvLimitLoadTest : QvLimitLoadTest {
    // Hands the inverse flag to the inherited constructor. The block's inputs stay the same, and
    // only the links expected from it differ.
    InverseQvLimitLoadTest() : QvLimitLoadTest{true} {}
};

// One creation, named by the first variable, serves all four. This constant reads variable while
// it is initialised, so it must stay below that array.
const std::vector<Write> createVariables = {write(ParId::createInstance, raw(variable[0]))};
// Expected with Mode 1 only. The feed-forward current moves from the feed-forward source to the
// additive source, and feedForwardOff moves it back.
const std::vector<Write> feedForwardOn = {write(ParId::torqueLimiterFeedForwardSource, 0),
                                          write(ParId::torqueLimiterAdditiveSource, raw(ParId::feedForwardCurrent))};
const std::vector<Write> feedForwardOff = {write(ParId::torqueLimiterFeedForwardSource, raw(ParId::feedForwardCurrent)),
                                           write(ParId::torqueLimiterAdditiveSource, 0)};

TEST_F(QvLimitLoadTest, PutsItsFourLimitsInForceUntilEnableFalls)
{
    auto& block = limiter({.LimitT1Pos = 1, .LimitT2Pos = 2, .LimitT1Neg = 3, .LimitT2Neg = 4, .Mode = 1});
    enable(block);
    // Feed-forward is switched before the limits are written, both here and in the switch-off.
    EXPECT_THAT(takeLimiterWrites(), ElementsAreArray(createVariables + feedForwardOn + switchOnOfAll(1, 2, 3, 4)));
    EXPECT_THAT(limitsInForce(), ElementsAre(1, 2, 3, 4));
    EXPECT_EQ(recordOf(axis)->load_limit_mask, 15);

    // Positive torque is held against LimitT1Pos of 1, and reaching it exactly already counts as
    // limiting. Negative torque is held against LimitT1Neg of 3, so -3.5 limits and -2.5 does not.
    EXPECT_FALSE(limitsAtTorque(block, 0.5));
    EXPECT_TRUE(limitsAtTorque(block, 1.0));
    EXPECT_TRUE(limitsAtTorque(block, -3.5));
    EXPECT_FALSE(limitsAtTorque(block, -2.5));

    disable(block);
    EXPECT_FALSE(block.Limiting);
    EXPECT_THAT(takeLimiterWrites(), ElementsAreArray(feedForwardOff + standardLinks));
    expectStandardLimiter();
}

TEST_F(InverseQvLimitLoadTest, FeedsThePositiveLimitsIntoTheNegativeInputs)
{
    auto& block = limiter();
    enable(block);
    // The values go to the same variables as on a normal axis. The swap is in the links alone:
    // variables 2 and 3 feed the positive inputs, 0 and 1 the negative ones, which gives 3, 4, 1,
    // 2 in force.
    EXPECT_THAT(takeLimiterWrites(),
                ElementsAreArray(createVariables + std::vector<Write>{
                                                       write(variable[0], 1),
                                                       write(variable[1], 2),
                                                       write(variable[2], 3),
                                                       write(variable[3], 4),
                                                       write(ParId::accelTorqueLimitPosSource, raw(variable[2])),
                                                       write(ParId::decelTorqueLimitPosSource, raw(variable[3])),
                                                       write(ParId::accelTorqueLimitNegSource, raw(variable[0])),
                                                       write(ParId::decelTorqueLimitNegSource, raw(variable[1])),
                                                       write(ParId::torqueLimiterMode, 2),
                                                   }));
    EXPECT_THAT(limitsInForce(), ElementsAre(3, 4, 1, 2));

    // A ParID moves with its limit, and so does its link.
    block.LimitT2PosParID = ParId::constantOne;
    ASSERT_TRUE(update(block));
    // LimitT2Pos feeds the negative deceleration input on this axis, so the link to the ParID must
    // go there too. No value is sent, and no other link.
    EXPECT_THAT(takeLimiterWrites(), ElementsAre(write(ParId::decelTorqueLimitNegSource, raw(ParId::constantOne))));
    disable(block);
    EXPECT_THAT(takeLimiterWrites(), ElementsAreArray(standardLinks));
    expectStandardLimiter();
}

TEST_F(QvLimitLoadTest, AnUpdateSendsOnlyWhatHasChanged)
{
    // A ParID takes the place of the value beside it: variable 0 gets no write, and the input is
    // linked straight to constantOne.
    auto& block = limiter(
        {.LimitT1Pos = 1, .LimitT2Pos = 2, .LimitT1Neg = 3, .LimitT2Neg = 4, .LimitT1PosParID = ParId::constantOne});
    enable(block);
    EXPECT_THAT(takeLimiterWrites(),
                ElementsAreArray(createVariables + std::vector<Write>{
                                                       write(variable[1], 2),
                                                       write(variable[2], 3),
                                                       write(variable[3], 4),
                                                       write(ParId::accelTorqueLimitPosSource, raw(ParId::constantOne)),
                                                       write(ParId::decelTorqueLimitPosSource, raw(variable[1])),
                                                       write(ParId::accelTorqueLimitNegSource, raw(variable[2])),
                                                       write(ParId::decelTorqueLimitNegSource, raw(variable[3])),
                                                       write(ParId::torqueLimiterMode, 2),
                                                   }));
    EXPECT_EQ(limitInForce(Input::accelPos), 1);

    // Nothing changed: done in the same call.
    block.Update = true;
    // With nothing to send there is no list to wait for, so one cycle must be enough for
    // UpdateDone. The 50 ms afterwards would reveal a list sent late.
    machine.runCycles(1);
    EXPECT_TRUE(block.UpdateDone);
    machine.runFor(50ms);
    EXPECT_THAT(limiterWrites(), IsEmpty());

    block.LimitT2Neg = 8;
    block.LimitT1Pos = 9; // fed from its ParID still
    ASSERT_TRUE(update(block));
    // The 9 must not be sent while the ParID feeds this input, but the block has to take it up
    // once the ParID is gone.
    EXPECT_THAT(takeLimiterWrites(), ElementsAre(write(variable[3], 8)));

    // Back from the ParID to the value: both its value and its link.
    block.LimitT1PosParID = ParId::none;
    ASSERT_TRUE(update(block));
    // The value goes out before the link. In the other order the input would for a moment read a
    // variable that has not yet received the 9.
    EXPECT_THAT(takeLimiterWrites(),
                ElementsAre(write(variable[0], 9), write(ParId::accelTorqueLimitPosSource, raw(variable[0]))));
    EXPECT_THAT(limitsInForce(), ElementsAre(9, 2, 3, 8));

    // Held, Update takes nothing over, and UpdateDone stays until it falls.
    block.LimitT1Pos = 5;
    // Update is still true from the last update, so there is no new edge and the 5 must stay out
    // of the drive. When Update falls it clears UpdateDone and leaves the block active.
    machine.runFor(50ms);
    EXPECT_TRUE(block.UpdateDone);
    EXPECT_THAT(limiterWrites(), IsEmpty());
    block.Update = false;
    machine.runCycles(1);
    EXPECT_FALSE(block.UpdateDone);
    EXPECT_TRUE(block.Active);
    disable(block);
    expectStandardLimiter();
}

// Update takes over what has changed by its edge; the list may go out later.
TEST_F(QvLimitLoadTest, AnInputChangedAfterTheEdgeGoesWithTheNextUpdate)
{
    auto& block = limiter();
    enable(block);
    drive.clearLog();
    Ticket list{};
    // Holding this lock keeps the update list from leaving, which opens a gap between the edge of
    // Update and the sending.
    ASSERT_TRUE(recordOf(axis)->lockMcObjParArray.take(list));
    block.LimitT1Pos = 5;
    block.Update = true;
    // These cycles let the block see the edge with LimitT1Pos at 5, before LimitT2Pos changes.
    machine.runCycles(2);
    block.LimitT2Pos = 6;
    recordOf(axis)->lockMcObjParArray.release(list);
    ASSERT_TRUE(machine.runUntil([&] { return block.UpdateDone; }, 1s));
    // The 6 was already at the input when the list went out, but it came after the edge, so this
    // list must not contain it. Reading the inputs at the time of sending would break this.
    EXPECT_THAT(takeLimiterWrites(), ElementsAre(write(variable[0], 5)));
    ASSERT_TRUE(update(block));
    EXPECT_THAT(takeLimiterWrites(), ElementsAre(write(variable[1], 6)));
    EXPECT_THAT(limitsInForce(), ElementsAre(5, 6, 3, 4));
    disable(block);
}

TEST_F(QvLimitLoadTest, RefusesBadInputsAndChangesNothingInForce)
{
    struct Case {
        MC_QV_LimitLoad_typ inputs;
        Error error;
    };
    // NaN needs its own case because every ordered comparison with it is false, so a check for
    // values below 0 alone would let it through.
    const Case cases[] = {
        {{.LimitT1Pos = -1}, Error::invalidInput},
        {{.LimitT2Neg = std::nanf("")}, Error::invalidInput},
        {{.Mode = 2}, Error::invalidInput},
    };
    for (const Case& bad : cases) {
        EXPECT_EQ(machine.execute(limiter(bad.inputs)), bad.error);
        // Nothing may be sent here, not even a switch-off, since the bad input is found before the
        // block has changed anything.
        EXPECT_THAT(limiterWrites(), IsEmpty());
    }

    // While in force, a bad input switches off before it shows.
    auto& block = limiter();
    enable(block);
    drive.clearLog();
    block.LimitT1Neg = std::nanf("");
    block.Update = true;
    EXPECT_EQ(machine.await(block, 1s), Error::invalidInput);
    // The complete switch-off is in the log by the time the error shows, so whoever sees the error
    // finds the standard limits in force.
    EXPECT_THAT(takeLimiterWrites(), ElementsAreArray(standardLinks));
    expectStandardLimiter();
}

TEST_F(QvLimitLoadTest, SharesItsVariablesWithMcLimitLoadAndIsAloneInForce)
{
    auto& first = limiter();
    auto& second = limiter({.LimitT1Pos = 5, .LimitT2Pos = 6, .LimitT1Neg = 7, .LimitT2Neg = 8});
    auto& plain = machine.block(MC_LimitLoad, {&axis, 2.5F, LoadDirection::both});
    enable(first);
    // Refused although it is the same kind of block with valid inputs: one block at a time holds
    // the limiter. MC_LimitLoad is refused in the same way, and the lines below check the reverse.
    EXPECT_EQ(machine.trigger(second), Error::instanceAlreadyActive);
    EXPECT_EQ(machine.execute(plain, 1s), Error::instanceAlreadyActive);
    disable(first);
    // The refused blocks are released before the next round, so that they start again from a fresh
    // enable instead of their old error.
    machine.release(second);
    machine.release(plain);

    enable(plain);
    EXPECT_EQ(machine.trigger(first), Error::instanceAlreadyActive);
    disable(plain);
    machine.release(first);

    enable(second);
    EXPECT_THAT(limitsInForce(), ElementsAre(5, 6, 7, 8));
    disable(second);
    // Three blocks have used the variables by now, yet the whole test saw a single creation.
    EXPECT_THAT(drive.writesOf(ParId::createInstance), ElementsAre(write(ParId::createInstance, raw(variable[0]))));
    expectStandardLimiter();
}

// Each sees no limiter in force when it starts, since the axis' list is busy.
TEST_F(QvLimitLoadTest, OfBlocksEnabledTogetherOnlyOneSwitchesOn)
{
    auto& qv = limiter();
    auto& cam = machine.block(MC_QV_LimitLoadCam, {.Axis = &axis});
    auto& plain = machine.block(MC_LimitLoad, {&axis, 2.5F, LoadDirection::both});
    Ticket list{};
    // With the lock held, all three blocks start while no limiter is in force, so the check at the
    // start cannot tell them apart. The decision must fall later, when the lists can go.
    ASSERT_TRUE(recordOf(axis)->lockMcObjParArray.take(list));
    qv.Enable = cam.Enable = plain.Enable = true;
    machine.runCycles(2);
    recordOf(axis)->lockMcObjParArray.release(list);
    machine.runFor(300ms);
    // The flags are summed: exactly one block may be active and the other two must show an error.
    const int active = qv.Active + cam.Active + plain.Active;
    EXPECT_EQ(active, 1);
    EXPECT_EQ(qv.Error + cam.Error + plain.Error, 2);
    for (const Error error : {qv.ErrorID, cam.ErrorID, plain.ErrorID})
        EXPECT_TRUE(error == Error::none || error == Error::instanceAlreadyActive) << raw(error);
    // The winner is not fixed, so the limits are checked against whichever block got through. A
    // limit of the wrong block would mean that a loser still wrote to the drive.
    if (qv.Active) {
        EXPECT_THAT(limitsInForce(), ElementsAre(1, 2, 3, 4));
    }
    if (plain.Active) {
        EXPECT_EQ(limitInForce(Input::accelPos), 2.5);
    }
    machine.release(qv);
    machine.release(cam);
    machine.release(plain);
    // Time for the winner's switch-off, after which no trace of the three blocks may remain.
    machine.runFor(300ms);
    expectStandardLimiter();
}

// MC_LimitLoad leaves its write slot on the variable, and the drive goes on taking its last load from there.
TEST_F(QvLimitLoadTest, ItsLimitsOutlastAWriteSlotOfMcLimitLoad)
{
    auto& plain = machine.block(MC_LimitLoad, {&axis, 2.5F, LoadDirection::both});
    enable(plain);
    disable(plain);
    auto& block = limiter({.LimitT1Pos = 7, .LimitT2Pos = 2});
    enable(block);
    // Long enough for a load still arriving through the old write slot to overwrite the 7. The
    // same wait follows the update to 8.
    machine.runFor(50ms);
    EXPECT_EQ(drive.number(variable[0]), 7);
    block.LimitT1Pos = 8;
    ASSERT_TRUE(update(block));
    machine.runFor(50ms);
    // The two negative limits were left out of the inputs, so they are 0, and 0 is put in force as
    // a limit like any other value.
    EXPECT_THAT(limitsInForce(), ElementsAre(8, 2, 0, 0));
    disable(block);
}

// The switch-off that Enable falling sends ends with Update still held: the block is idle, with no update done.
TEST_F(QvLimitLoadTest, UpdateDoneEndsWithTheBlock)
{
    auto& block = limiter();
    enable(block);
    block.LimitT1Pos = 5;
    // Leaves Update true, which the rest of the test depends on.
    ASSERT_TRUE(update(block));
    machine.release(block);
    ASSERT_TRUE(machine.runUntil([&] { return !block.Busy; }, 1s));
    EXPECT_FALSE(block.UpdateDone);
    // Runs on in idle, so that an UpdateDone raised again by the held Update would be noticed.
    machine.runFor(50ms);
    EXPECT_FALSE(block.UpdateDone);
    expectStandardLimiter();
}

TEST(QvLimitLoad, GivesTheLimiterBackOnEveryWayOutAtAnyMoment)
{
    using Way = WayOut<MC_QV_LimitLoad_typ>;
    // Covers Enable falling, the axis being taken away and a bad input. The negative limit is set
    // together with Update, since a running block looks at new inputs on its edge.
    leaveAtAnyMoment<QvLimitLoadTest>(
        MC_QV_LimitLoad, {.LimitT1Pos = 1, .LimitT2Pos = 2, .LimitT1Neg = 3, .LimitT2Neg = 4},
        {Way{[](MC_QV_LimitLoad_typ& block) { block.Enable = false; }, idle},
         Way{[](MC_QV_LimitLoad_typ& block) { block.Axis = nullptr; }, Error::axisChanged},
         Way{[](MC_QV_LimitLoad_typ& block) { block.LimitT2Pos = -1, block.Update = true; }, Error::invalidInput}});
}

TEST_F(QvLimitLoadTest, AFailedListEndsAfterTheSwitchOffHasGoneThrough)
{
    auto& block = limiter();
    // The refused write is the last of the switch-on, so the links are already in the drive when
    // the list fails. The refusal holds once, and the switch-off's own mode write goes through.
    drive.refuse(Requests{ParId::torqueLimiterMode}.once());
    EXPECT_EQ(machine.execute(block, 1s), Error::listTransferFailed);
    expectStandardLimiter();
    machine.release(block);

    // A switch-off that fails is sent again until it is done, and the limiter is the block's until then.
    enable(block);
    // Three attempts at the switch-off stop at this link and the fourth succeeds, which makes four
    // writes of it. The mode comes after it in the list, so mode 1 is written once.
    drive.refuse(Requests{ParId::decelTorqueLimitNegSource}.times(3));
    drive.clearLog();
    machine.release(block);
    auto& other = limiter();
    // Started while the switch-off is being repeated. It must be refused, or its links would be
    // overwritten by the next attempt.
    other.Enable = true;
    // The error is reported even though the last attempt succeeded, and not before the standard
    // limiter is back.
    EXPECT_EQ(machine.await(block, 1s), Error::listTransferFailed);
    EXPECT_EQ(outcomeOf(other), Error::instanceAlreadyActive);
    EXPECT_EQ(std::ranges::count(limiterWrites(), write(ParId::torqueLimiterMode, 1)), 1);
    EXPECT_EQ(drive.writesOf(ParId::decelTorqueLimitNegSource).size(), 4U);
    expectStandardLimiter();
}

TEST_F(QvLimitLoadTest, AClaimThatThePoolsCannotServeSendsNothing)
{
    // Marks the channel's VAR pool as used up, so that the claim fails. The table index is the
    // type's number less one.
    recordOf(axis).channel().zkn.tables[raw(mc::ZknType::var) - 1].used = 8;
    EXPECT_EQ(machine.execute(limiter(), 1s), Error::zknTypeNotAvailable);
    EXPECT_THAT(limiterWrites(), IsEmpty());
    expectStandardLimiter();
}

TEST_F(QvLimitLoadTest, ALostDriveLeavesTheLimiterToTheChannel)
{
    auto& block = limiter();
    enable(block);
    drive.unplug();
    // The drive cannot be reached, so the block ends without a switch-off of its own.
    EXPECT_EQ(machine.await(block), Error::communicationLost);
    machine.release(block);
    drive.plugIn();
    // The network must be up, the error records taken and the axis initialised again, in this
    // order, before the drive is looked at.
    ASSERT_TRUE(machine.runUntil([&] { return axis.network.init != 0; }));
    machine.takeErrorRecords(axis);
    ASSERT_TRUE(machine.runUntil([&] { return recordOf(axis)->init_done; }));
    // The block has been released since the loss, so the standard limits are not its work. It can
    // then be enabled again and put its own limits in force.
    expectStandardLimiter();
    enable(block);
    EXPECT_THAT(limitsInForce(), ElementsAre(1, 2, 3, 4));
    disable(block);
}

TEST_F(QvLimitLoadTest, AfterADriveRestartTheVariablesAreClaimedAndCreatedAnew)
{
    auto& block = limiter();
    enable(block);
    disable(block);
    // The second enable must not create the variables again, which the single creation in the log
    // confirms.
    enable(block);
    EXPECT_THAT(drive.writesOf(ParId::createInstance), ElementsAre(write(ParId::createInstance, raw(variable[0]))));

    drive.powerCycle();
    EXPECT_EQ(machine.await(block), Error::communicationLost);
    machine.release(block);
    ASSERT_TRUE(machine.runUntil([&] { return axis.network.init != 0; }));
    machine.takeErrorRecords(axis);
    ASSERT_TRUE(machine.runUntil([&] { return recordOf(axis)->init_done; }));
    machine.power(axis).Enable = true;
    // Drops the creation from before the restart, so that the one found below can only be new.
    drive.clearLog();
    // Overwrites the whole block, Enable and outputs included, so that nothing remembered from
    // before the restart can carry over.
    block = {.Axis = &axis, .LimitT1Pos = 1, .LimitT2Pos = 2, .LimitT1Neg = 3, .LimitT2Neg = 4};
    enable(block);
    EXPECT_THAT(drive.writesOf(ParId::createInstance), ElementsAre(write(ParId::createInstance, raw(variable[0]))));
    EXPECT_THAT(limitsInForce(), ElementsAre(1, 2, 3, 4));
    disable(block);
}

} // namespace
} // namespace vrd7::host
