// The check of a compensation gear, which the slave's drive computes in a CURVE instance.
#include "mc_library/core/module/records.h"
#include "tests/mc_library/coupling/fixture.h"

namespace vrd7::host {
namespace {

// The first CURVE instance that a channel hands out.
constexpr unsigned firstSlot = 7;

ParId ofCurve(ParId parameter)
{
    return instanceParId(parameter, firstSlot);
}

// The master has a hundred drive units a unit and the slave ten, and each has a drive of its own. The master runs at
// 1000 drive units/s, the slave may run as fast and accelerate by 2000 drive units/s², and enters and leaves standing:
// over 1000 master drive units, one second, it covers at most 500.
struct CompensationCheck : testing::Test {
    void TearDown() override
    {
        EXPECT_THAT(heldLocks(master), IsEmpty());
        EXPECT_THAT(heldLocks(slave), IsEmpty());
    }

    MC_QV_CheckAutCompensation_typ& check(i16 mode, f32 masterDistance, f32 slaveDistance)
    {
        return machine.block(MC_QV_CheckAutCompensation, {.Master = &master,
                                                          .Slave = &slave,
                                                          .Mode = mode,
                                                          .MasterMaxVelocity = 10,
                                                          .MasterCompDistance = masterDistance,
                                                          .SlaveCompDistance = slaveDistance,
                                                          .SlaveMaxVelocity = 100,
                                                          .SlaveMaxAccel1 = 200,
                                                          .SlaveMaxAccel2 = 500});
    }

    Error awaitError(const MC_QV_CheckAutCompensation_typ& block)
    {
        machine.runUntil([&block] { return block.Error; }, 5s);
        return block.ErrorID;
    }

    // What went to the CURVE instance, in order.
    std::vector<Write> curveWrites() const
    {
        std::vector<Write> found;
        for (const Write& one : drive.writes())
            if (one.parId == ParId::createInstance || isReserved(one.parId))
                found.push_back(one);
        return found;
    }

    std::vector<ParId> curveReads() const
    {
        std::vector<ParId> found;
        for (const ParId id : drive.reads())
            if (isReserved(id))
                found.push_back(id);
        return found;
    }

    mc::KeyedLock& checksOf(VRD7AXIS_typ& axis) { return recordOf(axis).channel().compensation_sema; }

    McMachine machine{{.drives = {{.node = 1, .axes = {{.name = "Master", .units = 100}}},
                                  {.node = 2, .axes = {{.name = "Slave", .units = 10}}}}}};
    VRD7AXIS_typ& master = machine.readyAxis("Master");
    VRD7AXIS_typ& slave = machine.readyAxis("Slave");
    Drive& drive = machine.drive(2);
};

TEST_F(CompensationCheck, EachModeWritesItsDistancesAndShowsTheDrivesResultInTheUnitsOfWhatItLeavesFree)
{
    const std::vector<Write> common = {
        write(ofCurve(ParId::curveCompEntryGradient), 0),     write(ofCurve(ParId::curveCompExitGradient), 0),
        write(ofCurve(ParId::curveCompMaxMasterSpeed), 1000), write(ofCurve(ParId::curveCompMaxSpeed), 1000),
        write(ofCurve(ParId::curveCompMinSpeed), 0),          write(ofCurve(ParId::curveCompMaxAccel1), 2000),
        write(ofCurve(ParId::curveCompMaxAccel2), 5000)};
    struct Case {
        i16 mode;
        f32 masterDistance;
        f32 slaveDistance;
        std::optional<i32> masterWritten;
        std::optional<i32> slaveWritten;
        f32 result; // a master distance for modes 1 and 2, a slave distance for 3 and 4
    };
    for (const Case& c : {Case{1, 20, 50, 2000, 500, 10}, Case{2, 20, 50, std::nullopt, 500, 10},
                          Case{3, 10, 50, 1000, std::nullopt, 50}, Case{4, 10, 50, 1000, std::nullopt, 0}}) {
        SCOPED_TRACE(c.mode);
        drive.clearLog();
        MC_QV_CheckAutCompensation_typ& block = check(c.mode, c.masterDistance, c.slaveDistance);
        ASSERT_EQ(machine.execute(block), done);
        EXPECT_FLOAT_EQ(block.Result, c.result);
        std::vector<Write> expected = {write(ParId::createInstance, toNumber(ofCurve(ParId::curveMode)))};
        if (c.masterWritten)
            expected.push_back(write(ofCurve(ParId::curveCompMasterDistance), *c.masterWritten));
        if (c.slaveWritten)
            expected.push_back(write(ofCurve(ParId::curveCompSlaveDistance), *c.slaveWritten));
        expected.insert(expected.end(), common.begin(), common.end());
        expected.push_back(write(ofCurve(ParId::curveCompCommand), c.mode));
        EXPECT_EQ(curveWrites(), expected);
        // The drive computes for some cycles, and the block asks again until it has its result.
        const std::vector<ParId> reads = curveReads();
        EXPECT_GE(reads.size(), 4U);
        EXPECT_EQ(reads.back(), ofCurve(ParId::curveCompResult));
        EXPECT_EQ(machine.release(block), idle);
        EXPECT_EQ(block.Result, 0);
    }
}

TEST_F(CompensationCheck, WithoutAMasterItsValuesAreDriveUnitsAndItsDistanceIsRoundedUpFromHalfAUnit)
{
    struct Case {
        f32 masterDistance;
        i32 written;
    };
    for (const Case& c : {Case{7.6F, 8}, Case{-7.6F, -7}, Case{2000, 2000}}) {
        drive.clearLog();
        MC_QV_CheckAutCompensation_typ& block = check(1, c.masterDistance, 50);
        block.Master = nullptr;
        block.MasterMaxVelocity = 1000;
        machine.execute(block);
        EXPECT_THAT(curveWrites(), Contains(write(ofCurve(ParId::curveCompMasterDistance), c.written)));
        EXPECT_THAT(curveWrites(), Contains(write(ofCurve(ParId::curveCompMaxMasterSpeed), 1000)));
        if (c.written == 2000) {
            ASSERT_TRUE(block.Done);
            EXPECT_EQ(block.Result, 1000); // drive units, as the drive gave it
        }
        machine.release(block);
    }
}

TEST_F(CompensationCheck, TheMasterDistanceGetsHalfAUnitAddedWhateverItsSignAndTheSlaveDistanceIsRoundedAwayFromZero)
{
    MC_QV_CheckAutCompensation_typ& block = check(1, -0.266F, -2.66F);
    machine.execute(block);
    // -26.1 and -27.1 drive units, each cut toward zero.
    EXPECT_THAT(curveWrites(), Contains(write(ofCurve(ParId::curveCompMasterDistance), -26)));
    EXPECT_THAT(curveWrites(), Contains(write(ofCurve(ParId::curveCompSlaveDistance), -27)));
    machine.release(block);
}

TEST_F(CompensationCheck, SlaveLimitsThatAreLeftOutAreTheAxisOwn)
{
    MC_QV_CheckAutCompensation_typ& block = check(3, 10, 0);
    block.SlaveMaxVelocity = 0.04F; // below half a drive unit/s
    block.SlaveMaxAccel1 = 0;
    block.SlaveMaxAccel2 = 0.005F;
    block.SlaveMinVelocity = 0;
    machine.execute(block);
    const AxisDynamics& limits = slave.limits.dynamics;
    EXPECT_THAT(curveWrites(), testing::IsSupersetOf({write(ofCurve(ParId::curveCompMaxSpeed), limits.speed_pos),
                                                      write(ofCurve(ParId::curveCompMinSpeed), 0),
                                                      write(ofCurve(ParId::curveCompMaxAccel1), limits.accel_pos),
                                                      write(ofCurve(ParId::curveCompMaxAccel2), limits.accel_pos)}));
    machine.release(block);
}

TEST_F(CompensationCheck, BadInputSendsNothing)
{
    struct Case {
        i16 mode;
        f32 slaveDistance;
    };
    for (const Case& c : {Case{0, 50}, Case{5, 50}, Case{-1, 50}, Case{1, std::nanf("")}, Case{1, 3e8F}}) {
        SCOPED_TRACE(c.mode);
        drive.clearLog();
        MC_QV_CheckAutCompensation_typ& block = check(c.mode, 20, c.slaveDistance);
        EXPECT_EQ(machine.execute(block), Error::invalidInput);
        EXPECT_THAT(curveWrites(), IsEmpty());
        EXPECT_EQ(machine.release(block), idle);
    }
}

TEST_F(CompensationCheck, ACompensationBeyondTheLimitsIsAnErrorAndTheNextCheckRunsAllTheSame)
{
    // 800 master drive units leave 0.8 s, in which the slave covers at most 320.
    MC_QV_CheckAutCompensation_typ& block = check(1, 8, 50);
    EXPECT_EQ(machine.execute(block), Error::compensationExceedsLimits);
    EXPECT_EQ(block.Result, 0);
    EXPECT_FALSE(checksOf(slave).isHeld());
    machine.release(block);
    block.MasterCompDistance = 20;
    EXPECT_EQ(machine.execute(block), done);
    EXPECT_FLOAT_EQ(block.Result, 10);
}

TEST_F(CompensationCheck, ARefusedParameterIsADriveErrorAndLeavesNoLock)
{
    for (const ParId refused : {ofCurve(ParId::curveCompCommand), ofCurve(ParId::curveCompResult)}) {
        drive.refuse(Requests{refused}.once());
        MC_QV_CheckAutCompensation_typ& block = check(3, 10, 0);
        EXPECT_EQ(machine.execute(block), Error::driveError);
        EXPECT_FALSE(checksOf(slave).isHeld());
        EXPECT_THAT(heldLocks(slave), IsEmpty());
        machine.release(block);
        machine.takeErrors(slave);
    }
}

// The drive may have taken the command whose answer was lost, or not. Once the drive does not compute, the command goes
// out once more, and its result shows; a second lost answer is the drive's error.
TEST_F(CompensationCheck, ACommandWhoseAnswerWasLostGoesOutAgainOnceTheDriveIsFree)
{
    const ParId command = ofCurve(ParId::curveCompCommand);
    for (const bool taken : {true, false}) {
        SCOPED_TRACE(taken ? "taken" : "not taken");
        drive.clearLog();
        const Requests start = Requests{command}.once();
        taken ? drive.dropAnswer(start) : drive.ignore(start);
        MC_QV_CheckAutCompensation_typ& block = check(3, 10, 0);
        ASSERT_EQ(machine.execute(block), done);
        EXPECT_FLOAT_EQ(block.Result, 50);
        EXPECT_EQ(drive.writesOf(command).size(), 2U);
        EXPECT_THAT(curveReads(), Contains(ofCurve(ParId::curveCompStatus)));
        machine.release(block);
        machine.takeErrors(slave);
    }

    drive.dropAnswer(Requests{command}.times(2));
    MC_QV_CheckAutCompensation_typ& block = check(3, 10, 0);
    EXPECT_EQ(machine.execute(block), Error::driveError);
    EXPECT_FALSE(checksOf(slave).isHeld());
    machine.release(block);
}

TEST_F(CompensationCheck, ACommandRunsToItsResultAlsoWhenExecuteFalls)
{
    MC_QV_CheckAutCompensation_typ& block = check(3, 10, 0);
    machine.trigger(block);
    EXPECT_EQ(machine.release(block), busy);
    EXPECT_EQ(machine.await(block), done);
    EXPECT_EQ(block.Result, 50);
    machine.runCycles(1);
    EXPECT_EQ(outcomeOf(block), idle);
}

TEST_F(CompensationCheck, ChecksOnOneChannelRunOneAfterTheOther)
{
    // Both have the one CURVE instance of the axis, and each must read the result of its own command.
    MC_QV_CheckAutCompensation_typ& longest = check(3, 10, 0);
    MC_QV_CheckAutCompensation_typ& shortest = check(1, 20, 50);
    longest.Execute = shortest.Execute = true;
    machine.runCycles(1);
    machine.runUntil([&] { return outcomeOf(longest) != busy && outcomeOf(shortest) != busy; });
    EXPECT_EQ(outcomeOf(longest), done);
    EXPECT_EQ(outcomeOf(shortest), done);
    EXPECT_EQ(longest.Result, 50);
    EXPECT_FLOAT_EQ(shortest.Result, 10);
    EXPECT_EQ(drive.writesOf(ofCurve(ParId::curveCompCommand)).size(), 2U);
}

TEST_F(CompensationCheck, ARestartOfTheDriveEndsTheCheckAndFreesTheChannelsChecks)
{
    // Somebody else holds the checks of the channel, as a block may that is no longer called.
    Ticket other = Ticket::none;
    ASSERT_TRUE(checksOf(slave).take(other));
    MC_QV_CheckAutCompensation_typ& block = check(3, 10, 0);
    machine.trigger(block);
    machine.runCycles(20);
    EXPECT_EQ(outcomeOf(block), busy);
    EXPECT_THAT(curveWrites(), IsEmpty());
    drive.powerCycle();
    EXPECT_EQ(awaitError(block), Error::communicationLost);
    machine.release(block);
    machine.release(machine.power(slave));
    ASSERT_TRUE(machine.runUntil([this] { return slave.network.init != 0; }));
    machine.takeErrors(slave);
    machine.runFor(500ms);
    machine.reset(slave);
    machine.readyAxis("Slave");
    // The old holder's ticket fits no more, and the instance is claimed and created anew.
    EXPECT_FALSE(checksOf(slave).release(other));
    drive.clearLog();
    EXPECT_EQ(machine.execute(block), done);
    EXPECT_EQ(block.Result, 50);
    EXPECT_THAT(drive.writesOf(ParId::createInstance), Not(IsEmpty()));
}

} // namespace
} // namespace vrd7::host
