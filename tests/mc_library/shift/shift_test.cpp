#include "tests/mc_library/shift/fixture.h"

namespace vrd7::host {
namespace {

// The offset is in the slave's units, the phase in the master's; a phase of 10 units is 100 drive units of the master,
// which the gear turns into 150 of the slave.
TEST_F(ShiftTest, OffsetAndPhaseMoveTheCoupledSlave)
{
    couple();
    auto& offset = machine.block(MC_QV_Offset, shiftBy(slave, 10));
    auto& phase = machine.block(MC_QV_Phasing, shiftBy(slave, 4));
    ASSERT_EQ(enable(offset), done);
    ASSERT_EQ(enable(phase), done);
    EXPECT_EQ(offset.ActualShift, 0);

    ASSERT_TRUE(shift(offset));
    EXPECT_EQ(offset.ActualShift, 10);
    machine.runCycles(3);
    EXPECT_EQ(slaveOffset(), 100);
    ASSERT_TRUE(shift(phase));
    EXPECT_EQ(phase.ActualShift, 4);
    machine.runCycles(3);
    EXPECT_EQ(slaveOffset(), 100 + 60);
    moveMasterBy(20);
    EXPECT_EQ(slaveOffset(), 160) << "the shifts stay while the master moves";

    EXPECT_EQ(disable(offset), idle);
    EXPECT_EQ(disable(phase), idle);
    EXPECT_EQ(lastWrite(generator(ParId::mpgenMode)), 0);
    EXPECT_EQ(lastWrite(generator(ParId::mpgenMode, FbId::qvPhasing)), 0);
    EXPECT_EQ(recordOf(slave)->offset_shift.state, 0);
}

// A cam runs on the same automat: the phase moves along the cam, the offset adds to what it puts out.
TEST_F(ShiftTest, ShiftsACamAsWellAsAGear)
{
    auto& cam = machine.block(MC_CamIn, {&master, &slave, 0, 0, 1, 1, CamStartMode::direct, linearCamPeriodic});
    ASSERT_EQ(machine.execute(cam), done);
    const i32 start = slave.monitor.position;
    auto& offset = machine.block(MC_QV_Offset, shiftBy(slave, 10));
    auto& phase = machine.block(MC_QV_Phasing, shiftBy(slave, 4));
    ASSERT_EQ(enable(offset), done);
    ASSERT_EQ(enable(phase), done);
    ASSERT_TRUE(shift(offset));
    ASSERT_TRUE(shift(phase));
    machine.runCycles(3);
    EXPECT_EQ(slave.monitor.position - start, 100 + 40);
    EXPECT_EQ(disable(offset), idle);
    EXPECT_EQ(disable(phase), idle);
}

// Two edges of a relative shift of 10 units make 20; an absolute one after them goes back to 5.
TEST_F(ShiftTest, RelativeShiftsAddUp)
{
    couple();
    MC_QV_Shift_typ inputs = shiftBy(slave, 10);
    inputs.ShiftType = shiftRelative;
    auto& offset = machine.block(MC_QV_Offset, inputs);
    ASSERT_EQ(enable(offset), done);
    ASSERT_TRUE(shift(offset));
    ASSERT_TRUE(shift(offset));
    EXPECT_EQ(offset.ActualShift, 20);
    EXPECT_EQ(lastWrite(instanceOf(FbId::qvOffset, mc::ZknType::var, ParId::var0I32)), 200);
    EXPECT_EQ(disable(offset), idle);
    offset.ShiftType = 0;
    offset.ShiftValue = 5;
    EXPECT_EQ(enable(offset), done);
    EXPECT_EQ(offset.ActualShift, 20) << "a new start takes the generator where it stands";
    ASSERT_TRUE(shift(offset));
    EXPECT_EQ(offset.ActualShift, 5);
    EXPECT_EQ(disable(offset), idle);
}

TEST_F(ShiftTest, AStartWhileUncoupledIsConsumed)
{
    auto& offset = machine.block(MC_QV_Offset, shiftBy(slave, 10));
    offset.Enable = offset.StartShift = true;
    machine.runCycles(20);
    EXPECT_EQ(outcomeOf(offset), busy);
    couple();
    machine.runCycles(20);
    EXPECT_TRUE(offset.Valid);
    EXPECT_FALSE(offset.ShiftStarted);
    EXPECT_EQ(slaveOffset(), 0);
    ASSERT_TRUE(shift(offset));
    EXPECT_EQ(slaveOffset(), 100);
    EXPECT_EQ(disable(offset), idle);
}

// One block of a kind shifts the axis; the other kind runs beside it.
TEST_F(ShiftTest, OneBlockOfAKindAtATime)
{
    couple();
    auto& first = machine.block(MC_QV_Phasing, shiftBy(slave, 1));
    auto& second = machine.block(MC_QV_Phasing, shiftBy(slave, 1));
    auto& offset = machine.block(MC_QV_Offset, shiftBy(slave, 1));
    auto& secondOffset = machine.block(MC_QV_Offset, shiftBy(slave, 1));
    ASSERT_EQ(enable(first), done);
    EXPECT_EQ(enable(second), Error::phaseShiftInUse);
    EXPECT_EQ(enable(offset), done);
    EXPECT_EQ(enable(secondOffset), Error::offsetShiftInUse);
    EXPECT_TRUE(first.Valid);
    EXPECT_EQ(machine.execute(MC_Phasing, {&master, &slave, 1, 10, 100}), Error::phaseShiftInUse)
        << "MC_Phasing shifts the same phase";
    EXPECT_EQ(disable(first), idle);
    second.Enable = false;
    machine.runCycles(1);
    EXPECT_EQ(enable(second), done);
    for (MC_QV_Shift_typ* block : {&second, &offset, &secondOffset})
        EXPECT_NE(disable(*block), busy);
}

TEST_F(ShiftTest, RefusesModesAndTypesItDoesNotKnow)
{
    couple();
    struct Case {
        void (*block)(MC_QV_Shift_typ*);
        u16 mode;
        u16 type;
        Outcome outcome;
    };
    const Case cases[] = {
        {MC_QV_Phasing, 258, 0, Error::invalidInput},
        {MC_QV_Phasing, 5, 0, Error::invalidInput},
        {MC_QV_Offset, 258, 3, done},
        {MC_QV_Offset, 257, 0, Error::invalidInput},
        {MC_QV_Offset, 4, 4, Error::invalidInput},
        {MC_QV_Offset, 0, 0, Error::invalidInput},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mode);
        MC_QV_Shift_typ inputs = shiftBy(slave, 1, test.mode);
        inputs.ShiftType = test.type;
        auto& block = machine.block(test.block, inputs);
        EXPECT_EQ(enable(block), test.outcome);
        EXPECT_EQ(disable(block), idle);
    }
    EXPECT_THAT(drive.writesOf(ParId::createInstance), testing::SizeIs(2))
        << "only the good mode created its instances";
}

// A shift that is not kept goes back to 0 when the coupling ends; a kept one stays for the next.
TEST(Shift, TheEndOfTheCouplingTakesBackAShiftThatIsNotKept)
{
    for (const u16 type : {u16{0}, shiftKept}) {
        SCOPED_TRACE(type);
        ShiftRig rig;
        auto& coupling = rig.couple();
        MC_QV_Shift_typ inputs = shiftBy(rig.slave, 10);
        inputs.ShiftType = type;
        auto& offset = rig.machine.block(MC_QV_Offset, inputs);
        ASSERT_EQ(rig.enable(offset), done);
        ASSERT_TRUE(rig.shift(offset));
        rig.machine.release(coupling);
        ASSERT_EQ(rig.machine.execute(MC_Halt, {.Axis = &rig.slave}), done);
        rig.machine.runCycles(10);
        EXPECT_FALSE(offset.Valid);
        const f64 target = type == shiftKept ? 100 : 0;
        EXPECT_EQ(rig.lastWrite(rig.instanceOf(FbId::qvOffset, mc::ZknType::var, ParId::var0I32)), target);

        EXPECT_EQ(rig.machine.execute(coupling), done);
        rig.machine.runUntil([&offset] { return offset.Valid; }, 1s);
        rig.machine.runCycles(10);
        EXPECT_EQ(offset.ActualShift, target / 10);
        EXPECT_EQ(rig.disable(offset), idle);
    }
}

// A kept shift that a block starts while the axis is not coupled is taken back by the coupling that starts next: the
// generator then runs from 0, not from where an earlier shift has left it.
TEST(Shift, ACouplingThatStartsTakesBackAShiftStartedWhileUncoupled)
{
    ShiftRig rig;
    auto& coupling = rig.couple();
    MC_QV_Shift_typ inputs = shiftBy(rig.slave, 10);
    inputs.ShiftType = shiftKept;
    auto& offset = rig.machine.block(MC_QV_Offset, inputs);
    ASSERT_EQ(rig.enable(offset), done);
    ASSERT_TRUE(rig.shift(offset));
    ASSERT_EQ(rig.disable(offset), idle);
    rig.machine.release(coupling);
    ASSERT_EQ(rig.machine.execute(MC_Halt, {.Axis = &rig.slave}), done);
    EXPECT_EQ(rig.drive.number(rig.generator(ParId::mpgenOutput)), 100) << "the generator keeps its output";

    offset.Enable = true;
    rig.machine.runCycles(10);
    EXPECT_TRUE(recordOf(rig.slave)->offset_shift.unsynced);
    EXPECT_EQ(rig.machine.execute(coupling), done);
    ASSERT_TRUE(rig.machine.runUntil([&offset] { return offset.Valid; }, 1s));
    rig.machine.runCycles(10);
    EXPECT_EQ(offset.ActualShift, 0);
    EXPECT_EQ(rig.lastWrite(rig.instanceOf(FbId::qvOffset, mc::ZknType::var, ParId::var0I32)), 0);
    EXPECT_FALSE(recordOf(rig.slave)->offset_shift.reset);
    EXPECT_EQ(rig.disable(offset), idle);
}

} // namespace
} // namespace vrd7::host

namespace vrd7::host {
namespace {

// An input that changes while the target's list is under way: the list is answered and its lock given back, then the
// generator is stopped, and only then does the error show.
TEST_F(ShiftTest, AChangeWhileAListIsUnderWayStopsTheGeneratorWhenTheListIsAnswered)
{
    couple();
    auto& offset = machine.block(MC_QV_Offset, shiftBy(slave, 10));
    ASSERT_EQ(enable(offset), done);
    drive.clearLog();
    offset.StartShift = true;
    machine.runCycles(1);
    offset.ShiftType = shiftKept;
    EXPECT_EQ(awaitError(offset), Error::inputChangedWhileEnabled);
    const ParId target = instanceOf(FbId::qvOffset, mc::ZknType::var, ParId::var0I32);
    const std::vector<Write> sent = drive.writes();
    ASSERT_FALSE(sent.empty());
    EXPECT_EQ(sent.back(), write(generator(ParId::mpgenMode), 0));
    EXPECT_THAT(sent, testing::Contains(write(target, 100))) << "the list was answered before the stop";
    EXPECT_THAT(heldLocks(slave), IsEmpty());
    EXPECT_EQ(recordOf(slave)->offset_shift.state, 0);
    offset.Enable = false;
}

// Nothing has been sent yet, so an error while the block waits to create the generator needs no stop.
TEST_F(ShiftTest, AChangeBeforeTheGeneratorIsCreatedEndsTheBlockAtOnce)
{
    couple();
    auto& offset = machine.block(MC_QV_Offset, shiftBy(slave, 10));
    Ticket list = Ticket::none;
    ASSERT_TRUE(recordOf(slave)->lockMcObjParArray.take(list));
    drive.clearLog();
    offset.Enable = true;
    machine.runCycles(3);
    EXPECT_EQ(outcomeOf(offset), busy);
    offset.ShiftMode = shiftAtVelocity;
    machine.runCycles(1);
    EXPECT_EQ(outcomeOf(offset), Error::inputChangedWhileEnabled);
    recordOf(slave)->lockMcObjParArray.release(list);
    machine.runCycles(5);
    EXPECT_THAT(drive.writes(), IsEmpty());
    EXPECT_THAT(heldLocks(slave), IsEmpty());
    offset.Enable = false;
}

// So too while its status and output are being set up to be read.
TEST_F(ShiftTest, AChangeBeforeTheReadsAreSetUpEndsTheBlockAtOnce)
{
    couple();
    auto& offset = machine.block(MC_QV_Offset, shiftBy(slave, 10));
    Ticket reads = Ticket::none;
    mc::KeyedLock& cyclicData = recordOf(slave).channel().lockCyclData;
    ASSERT_TRUE(cyclicData.take(reads));
    offset.Enable = true;
    ASSERT_TRUE(machine.runUntil([&] { return !drive.writesOf(ParId::autAdditiveSlave).empty(); }, 1s));
    machine.runCycles(5);
    drive.clearLog();
    offset.ShiftType = shiftRelative;
    machine.runCycles(1);
    EXPECT_EQ(outcomeOf(offset), Error::inputChangedWhileEnabled);
    cyclicData.release(reads);
    machine.runCycles(5);
    EXPECT_THAT(drive.writes(), IsEmpty());
    EXPECT_THAT(heldLocks(slave), IsEmpty());
    offset.Enable = false;
}

TEST_F(ShiftTest, AStopThatFailsShowsItsErrorAtOnce)
{
    couple();
    const auto refuseTheStop = [this](auto& block, FbId owner) {
        ASSERT_EQ(enable(block), done);
        drive.refuse(generator(ParId::mpgenMode, owner));
        block.Enable = false;
        EXPECT_EQ(awaitError(block), Error::invalidInput);
        drive.behave();
        EXPECT_THAT(heldLocks(slave), IsEmpty());
        machine.runCycles(1);
        EXPECT_EQ(outcomeOf(block), idle);
    };
    refuseTheStop(machine.block(MC_QV_Phasing, shiftBy(slave, 10)), FbId::qvPhasing);
    refuseTheStop(machine.block(MC_QV_OffsetZone, {.Axis = &slave, .ZoneEnd = 1, .ZoneInterval = 2}), FbId::qvOffset);
}

TEST_F(ShiftTest, AFailedTargetStopsTheGeneratorBeforeTheErrorShows)
{
    couple();
    auto& offset = machine.block(MC_QV_Offset, shiftBy(slave, 10));
    ASSERT_EQ(enable(offset), done);
    drive.refuse(Requests{instanceOf(FbId::qvOffset, mc::ZknType::var, ParId::var0I32)}.once());
    drive.clearLog();
    offset.StartShift = true;
    EXPECT_EQ(awaitError(offset), Error::invalidInput);
    EXPECT_EQ(drive.writes().back(), write(generator(ParId::mpgenMode), 0));
    EXPECT_THAT(heldLocks(slave), IsEmpty());
    offset.Enable = false;
}

// A generator that rests at a target of its parameter, or at speed 0, takes the next command.
TEST_F(ShiftTest, ARestingGeneratorTakesTheNextCommand)
{
    couple();
    MC_QV_Shift_typ inputs = shiftBy(slave, 0);
    inputs.ShiftParID = spareParameter;
    auto& offset = machine.block(MC_QV_Offset, inputs);
    drive.setValue(spareParameter, 200);
    ASSERT_EQ(enable(offset), done);
    ASSERT_TRUE(machine.runUntil([&] { return offset.ShiftDone; }, 1s));
    EXPECT_EQ(offset.ActualShift, 200) << "in units of the parameter";
    drive.clearLog();
    ASSERT_TRUE(shift(offset));
    EXPECT_THAT(drive.writesOf(generator(ParId::mpgenMaxSpeed)), testing::SizeIs(1)) << "the profile went out again";
    EXPECT_EQ(disable(offset), idle);

    auto& run = machine.block(MC_QV_Offset, shiftBy(slave, 0, shiftAtVelocity));
    run.Velocity = -50;
    ASSERT_EQ(enable(run), done);
    ASSERT_TRUE(machine.runUntil([&] { return run.ShiftDone; }, 1s));
    const f32 before = run.ActualShift;
    run.RunVelocity = true;
    ASSERT_TRUE(machine.runUntil([&] { return run.ActualShift < before - 5; }, 1s));
    run.RunVelocity = false;
    ASSERT_TRUE(machine.runUntil([&] { return run.ShiftDone; }, 1s));
    const f32 stopped = run.ActualShift;
    machine.runCycles(10);
    EXPECT_EQ(run.ActualShift, stopped);
    EXPECT_EQ(disable(run), idle);
}

// The automat's copy of the drive's data may be stale: then it does not keep the link to the generator from going out.
TEST_F(ShiftTest, AStaleAutomatCopyDoesNotHoldBackTheLink)
{
    couple();
    auto& offset = machine.block(MC_QV_Offset, shiftBy(slave, 10));
    auto& phase = machine.block(MC_QV_Phasing, shiftBy(slave, 4));
    for (MC_QV_Shift_typ* block : {&offset, &phase}) {
        ASSERT_EQ(enable(*block), done);
        ASSERT_EQ(disable(*block), idle);
    }
    // The drive holds neither link, while the copy, marked as stale, shows both.
    drive.setValue(ParId::autAdditiveSlave, 0);
    drive.setValue(ParId::autAdditiveMaster, 0);
    recordOf(slave)->coupling.aut_shadow_invalid = true;
    for (MC_QV_Shift_typ* block : {&offset, &phase}) {
        ASSERT_EQ(enable(*block), done);
        ASSERT_TRUE(shift(*block));
    }
    machine.runCycles(3);
    EXPECT_EQ(slaveOffset(), 100 + 60);
    EXPECT_EQ(drive.number(ParId::autAdditiveSlave), raw(generator(ParId::mpgenOutput)));
    for (MC_QV_Shift_typ* block : {&offset, &phase})
        EXPECT_EQ(disable(*block), idle);
}

// A generator that runs at the speed of a parameter gets its profile again at an edge of StartShift, as does one that
// runs to the target of a parameter.
TEST_F(ShiftTest, AnEdgeSendsTheProfileOfASpeedFromAParameterAgain)
{
    couple();
    MC_QV_Shift_typ inputs = shiftBy(slave, 0, shiftAtVelocity);
    inputs.ShiftParID = spareParameter;
    auto& offset = machine.block(MC_QV_Offset, inputs);
    drive.setValue(spareParameter, 0);
    ASSERT_EQ(enable(offset), done);
    EXPECT_EQ(lastWrite(generator(ParId::mpgenSpeedSource)), raw(spareParameter));
    ASSERT_TRUE(machine.runUntil([&] { return offset.ShiftDone; }, 1s));
    offset.Acceleration = 50;
    ASSERT_TRUE(shift(offset));
    EXPECT_EQ(lastWrite(generator(ParId::mpgenMaxAccel)), 50) << "in units of the parameter";
    EXPECT_EQ(disable(offset), idle);
}

// A profile over a master runs over the coupling master with 258, over the automat's own slave position with 2.
TEST_F(ShiftTest, AProfileOverTheMasterFollowsWhatTheModeNames)
{
    couple();
    const ParId followed = recordOf(slave)->coupling.aut_master_par_id;
    ASSERT_NE(followed, ParId::none);
    for (const auto& [mode, source] : {std::pair{u16{258}, followed}, std::pair{u16{2}, ParId::autSlavePosition}}) {
        SCOPED_TRACE(mode);
        auto& offset = machine.block(MC_QV_Offset, shiftBy(slave, 1, mode));
        ASSERT_EQ(enable(offset), done);
        EXPECT_EQ(lastWrite(generator(ParId::mpgenMasterSource)), raw(source));
        EXPECT_EQ(lastWrite(generator(ParId::mpgenMode)), 2);
        EXPECT_EQ(disable(offset), idle);
    }
}

} // namespace
} // namespace vrd7::host
