#include "tests/mc_library/shift/fixture.h"

namespace vrd7::host {
namespace {

// Ten drive units a unit, on the slave and its master alike.
MC_QV_OffsetZone_typ zone(VRD7AXIS_typ& axis, f32 start, f32 end, f32 interval, u16 on = zoneOnAxis)
{
    return {.Axis = &axis,
            .ShiftValue = 10,
            .Velocity = 1000,
            .Acceleration = 100000,
            .ZoneStart = start,
            .ZoneEnd = end,
            .ZoneInterval = interval,
            .ShiftMode = on};
}

using OffsetZone = ShiftTest;

// A zone from 300 over the end of an interval of 360 ends at 460; one that starts beyond the interval is refused, once
// the generator has been stopped.
TEST_F(OffsetZone, AZoneMayRunOverTheEndOfItsInterval)
{
    couple();
    MC_QV_OffsetZone_typ inputs = zone(slave, 300, 100, 360);
    inputs.MasterMaxVelocity = 100;
    auto& block = machine.block(MC_QV_OffsetZone, inputs);
    ASSERT_EQ(enable(block), done);
    EXPECT_EQ(lastWrite(generator(ParId::mpgenZoneStart)), 3000);
    EXPECT_EQ(lastWrite(generator(ParId::mpgenZoneEnd)), 4600);
    EXPECT_EQ(lastWrite(generator(ParId::mpgenZoneInterval)), 3600);
    EXPECT_EQ(lastWrite(generator(ParId::mpgenMaxMasterSpeed)), 1000) << "in drive units of the zone's master";
    EXPECT_EQ(lastWrite(generator(ParId::mpgenMaxSpeed)), 10000);
    EXPECT_EQ(lastWrite(generator(ParId::mpgenMasterSource)), raw(ParId::autSlavePosition));
    EXPECT_EQ(lastWrite(generator(ParId::mpgenMode)), 5);
    EXPECT_EQ(disable(block), idle);

    block.ZoneStart = 400;
    block.Enable = true;
    EXPECT_EQ(awaitError(block), Error::invalidInput);
    EXPECT_EQ(lastWrite(generator(ParId::mpgenMode)), 0);
    EXPECT_THAT(heldLocks(slave), IsEmpty());
    block.Enable = false;
}

// Over the coupling master, whose period stands in for an interval of 0. The generator runs only while the master is
// within the zone.
TEST(OffsetZoneOverTheMaster, ShiftsOnlyWithinTheZone)
{
    ShiftRig rig{3600};
    rig.couple();
    auto& block = rig.machine.block(MC_QV_OffsetZone, zone(rig.slave, 100, 200, 0, zoneOnCouplingMaster));
    ASSERT_EQ(rig.enable(block), done);
    EXPECT_EQ(rig.lastWrite(rig.generator(ParId::mpgenZoneInterval)), 3600);
    EXPECT_EQ(rig.lastWrite(rig.generator(ParId::mpgenMasterSource)),
              raw(recordOf(rig.slave)->coupling.aut_master_par_id));
    block.StartShift = true;
    rig.machine.runCycles(30);
    EXPECT_EQ(block.ActualShift, 0) << "the master stands before the zone";
    EXPECT_FALSE(block.ShiftDone);
    rig.moveMasterBy(150);
    ASSERT_TRUE(rig.machine.runUntil([&] { return block.ShiftDone; }, 1s));
    EXPECT_EQ(block.ActualShift, 10);
    EXPECT_EQ(rig.disable(block), idle);
}

// Another offset block writes the limits of the same generator without the zone's shadows.
TEST_F(OffsetZone, SendsItsLimitsAgainAfterAnotherOffsetBlock)
{
    couple();
    auto& block = machine.block(MC_QV_OffsetZone, zone(slave, 350, 100, 360));
    ASSERT_EQ(enable(block), done);
    ASSERT_TRUE(shift(block));
    drive.clearLog();
    block.ShiftValue = 20;
    ASSERT_TRUE(shift(block));
    EXPECT_THAT(drive.writes(),
                ElementsAre(write(instanceOf(FbId::qvOffsetZone, mc::ZknType::var, ParId::var0I32), 200)))
        << "only the target has changed";
    EXPECT_EQ(disable(block), idle);

    MC_QV_Shift_typ inputs = shiftBy(slave, 1);
    inputs.Velocity = 2000;
    auto& offset = machine.block(MC_QV_Offset, inputs);
    ASSERT_EQ(enable(offset), done);
    EXPECT_EQ(lastWrite(generator(ParId::mpgenMaxSpeed)), 20000);
    EXPECT_EQ(disable(offset), idle);
    ASSERT_EQ(enable(block), done);
    EXPECT_EQ(lastWrite(generator(ParId::mpgenMaxSpeed)), 10000);
    EXPECT_EQ(disable(block), idle);
}

TEST_F(OffsetZone, SharesTheOffsetWithTheOtherOffsetBlocks)
{
    couple();
    auto& offset = machine.block(MC_QV_Offset, shiftBy(slave, 5));
    auto& block = machine.block(MC_QV_OffsetZone, zone(slave, 350, 100, 360));
    ASSERT_EQ(enable(offset), done);
    ASSERT_TRUE(shift(offset));
    EXPECT_EQ(enable(block), Error::offsetShiftInUse);
    block.Enable = false;
    EXPECT_EQ(disable(offset), idle);
    ASSERT_EQ(enable(block), done);
    EXPECT_EQ(block.ActualShift, 5) << "the one generator of the axis, where the other block left it";
    ASSERT_TRUE(shift(block));
    EXPECT_EQ(block.ActualShift, 10);
    EXPECT_EQ(disable(block), idle);
}

TEST_F(OffsetZone, RefusesModesAndTypesItDoesNotKnow)
{
    couple();
    for (const auto& [mode, type] : {std::pair<u16, u16>{1, 0}, {258, 0}, {0, 4}}) {
        MC_QV_OffsetZone_typ inputs = zone(slave, 0, 100, 360, mode);
        inputs.ShiftType = type;
        auto& block = machine.block(MC_QV_OffsetZone, inputs);
        EXPECT_EQ(enable(block), Error::invalidInput);
        block.Enable = false;
    }
    EXPECT_THAT(drive.writesOf(ParId::createInstance), IsEmpty());
}

// Over a coupling master that is no valid axis: a MasterMaxVelocity that is given wants its units, which are not to be
// had; one that is not given wants its speed.
TEST_F(OffsetZone, AnInvalidCouplingMasterFailsForWhatIsWantedOfIt)
{
    couple();
    recordOf(slave)->coupling.master = nullptr;
    for (const auto& [given, error] : {std::pair{100.0F, Error::invalidInput}, {0.0F, Error::invalidCouplingMaster}}) {
        SCOPED_TRACE(given);
        MC_QV_OffsetZone_typ inputs = zone(slave, 100, 200, 360, zoneOnCouplingMaster);
        inputs.MasterMaxVelocity = given;
        auto& block = machine.block(MC_QV_OffsetZone, inputs);
        block.Enable = true;
        EXPECT_EQ(awaitError(block), error);
        EXPECT_EQ(lastWrite(generator(ParId::mpgenMode)), 0);
        EXPECT_THAT(heldLocks(slave), IsEmpty());
        block.Enable = false;
        machine.runCycles(1);
    }
}

} // namespace
} // namespace vrd7::host
