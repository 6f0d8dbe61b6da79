/*
 * Runs the offset velocity block on a simulated slave and checks both the motion and the writes
 * that the drive logs. The fixture gears the slave 1:1 to its master and clears the log, so travel
 * and writes come from the block under test. A test typically triggers a block, waits for Valid or
 * InVelocity, changes something, then lets Enable fall and waits for idle. That last wait matters,
 * as one block at a time may shift the offset. A speed given as an input reaches the drive through
 * the cyclic frame, which the log of list writes does not show.
 */
#include "mc_library/core/resources/drive_fb.h"
#include "tests/mc_library/coupling/fixture.h"

#include <vrd7/shift.h>

namespace vrd7::host {
namespace {

struct OffsetVelocity : CouplingTest {
    OffsetVelocity()
    {
        EXPECT_EQ(machine.execute(MC_GearIn, gear(1, 1)), done);
        drive.clearLog();
    }

    MC_QV_OffsetVelocity_typ& offset(MC_QV_OffsetVelocity_typ inputs = {})
    {
        inputs.Axis = &slave;
        // An acceleration left at 0 becomes 1000, so the tests below ramp up to 10 units a second
        // in a hundredth of a second.
        if (inputs.Acceleration == 0)
            inputs.Acceleration = 1000;
        return machine.block(MC_QV_OffsetVelocity, inputs);
    }

    // The slave's travel, at a standing master, over a tenth of a second.
    i32 travel()
    {
        const i32 from = slaveModel.position();
        machine.runFor(1s);
        return slaveModel.position() - from;
    }
};

TEST_F(OffsetVelocity, RunsTheOffsetAtTheVelocityThatItWritesInEveryCycle)
{
    auto& block = offset({.Velocity = 10});
    EXPECT_EQ(machine.trigger(block), busy);
    machine.runUntil([&block] { return block.InVelocity; }, 1s);
    ASSERT_EQ(outcomeOf(block), done);
    // Velocity 10 at ten drive units to the unit makes 100 drive units in the one second that
    // travel() runs.
    EXPECT_NEAR(travel(), 100, 2);
    EXPECT_TRUE(block.Valid);

    drive.clearLog();
    block.Velocity = -5;
    machine.runCycles(30);
    EXPECT_NEAR(travel(), -50, 2);
    EXPECT_THAT(drive.writes(), IsEmpty()) << "the speed goes through the frame";

    block.Enable = false;
    machine.runUntil([&block] { return outcomeOf(block) == idle; }, 1s);
    EXPECT_THAT(drive.writes(), ElementsAreArray(writes({{0x8C07, 0}})));
    EXPECT_EQ(travel(), 0);
}

TEST_F(OffsetVelocity, TakesANewAccelerationByAListAndANegligibleChangeNotAtAll)
{
    auto& block = offset({.Velocity = 10});
    machine.trigger(block);
    machine.runUntil([&block] { return block.InVelocity; }, 1s);
    drive.clearLog();
    block.Acceleration += 1e-5F;
    machine.runCycles(20);
    EXPECT_THAT(drive.writes(), IsEmpty());
    block.Acceleration = 2000;
    machine.runCycles(20);
    EXPECT_THAT(drive.writes(), ElementsAreArray(writes({{0x8C4F, 20000}})));
    EXPECT_TRUE(block.InVelocity);
    block.Enable = false;
    machine.runUntil([&block] { return outcomeOf(block) == idle; }, 1s);
    machine.runCycles(10); // the frame after the stop
    EXPECT_EQ(drive.number(ParId{0x8827}), 0) << "the speed";
}

// The offset runs at the speed while the first trigger value is above 0, against it while the second is, and stands
// otherwise. A trigger of none is 0.
TEST_F(OffsetVelocity, LetsTheDriveChooseTheSpeedByTwoTriggers)
{
    struct Case {
        ParId first, second;
        f64 value;
        i32 travel;
    };
    // Covers the edge at 0 and a negative value, which both leave the offset standing, and a
    // positive one on either input, which gives opposite directions.
    for (const Case c : {Case{spareParameter, ParId::none, 0, 0}, Case{spareParameter, ParId::none, 5, 100},
                         Case{ParId::none, spareParameter, 5, -100}, Case{ParId::none, spareParameter, -5, 0}}) {
        SCOPED_TRACE(testing::Message() << "first " << toNumber(c.first) << " at " << c.value);
        drive.setValue(spareParameter, c.value);
        auto& block = offset({.Velocity = 10, .TriggerParID1 = c.first, .TriggerParID2 = c.second});
        machine.trigger(block);
        machine.runUntil([&block] { return block.Valid; }, 1s);
        // 200 ms is far longer than the ramp of 10 ms, so travel() measures a constant speed or a
        // standstill.
        machine.runFor(200ms);
        EXPECT_NEAR(travel(), c.travel, 2);
        EXPECT_EQ(machine.release(block), done);
        machine.runUntil([&block] { return outcomeOf(block) == idle; }, 1s);
    }
}

// The first list creates and wires the network in the order of its instances, the generator last, and starts it.
TEST_F(OffsetVelocity, WiresTheTriggerNetworkInOneList)
{
    auto& block = offset({.Velocity = 10, .TriggerParID1 = spareParameter});
    machine.trigger(block);
    machine.runUntil([&block] { return block.Valid; }, 1s);
    // Looks up the slots that the block claimed under its own id. The count is that of the claim,
    // 2 for the compare blocks and 1 for the others, and the index then picks the second of a
    // pair.
    const auto of = [this](mc::ZknType type, ParId parameter, u8 index = 0) {
        const u8 count = type == mc::ZknType::cmp ? 2 : 1;
        const mc::ZknSlots slots = mc::ZknFind(recordOf(slave), {FbId::qvOffsetVelocity}, type, count);
        EXPECT_TRUE(slots.found);
        return instanceParId(parameter, slots.first + index);
    };
    const auto id = [](ParId parId) { return static_cast<f64>(toNumber(parId)); };
    const ParId speed = of(mc::ZknType::var, ParId::var0F32);
    const ParId generator{0x8C07};
    // The speed is 10 times 10, its opposite comes from ARITH with the factor -1, and the
    // multiplexer offers 0, the speed, the opposite and 0 again on inputs 0 to 3. TriggerParID2 is
    // none, so the second compare input is wired to constant zero. The mode of a network block
    // follows its inputs. The generator gets 0 before its wiring and 4 at the very end, when its
    // output already feeds autAdditiveSlave; an earlier start would run on an unfinished network.
    const std::vector<Write> expected{
        write(ParId::createInstance, id(speed)),
        write(speed, 100),
        write(of(mc::ZknType::var, ParId::var0I16), -1),
        write(ParId::createInstance, id(of(mc::ZknType::cmp, ParId::cmpMode))),
        write(of(mc::ZknType::cmp, ParId::cmpInput), id(spareParameter)),
        write(of(mc::ZknType::cmp, ParId::cmpMode), 5),
        write(ParId::createInstance, id(of(mc::ZknType::cmp, ParId::cmpMode, 1))),
        write(of(mc::ZknType::cmp, ParId::cmpInput, 1), id(ParId::constantZero)),
        write(of(mc::ZknType::cmp, ParId::cmpMode, 1), 5),
        write(ParId::createInstance, id(of(mc::ZknType::bit, ParId::bitMode))),
        write(of(mc::ZknType::bit, ParId::bitOperandA1), 1),
        write(of(mc::ZknType::bit, ParId::bitOperandA2), 1),
        write(of(mc::ZknType::bit, ParId::bitOperandB1), 0),
        write(of(mc::ZknType::bit, ParId::bitOperandB2), 1),
        write(of(mc::ZknType::bit, ParId::bitInput1), id(of(mc::ZknType::cmp, ParId::cmpResult))),
        write(of(mc::ZknType::bit, ParId::bitInput2), id(of(mc::ZknType::cmp, ParId::cmpResult, 1))),
        write(of(mc::ZknType::bit, ParId::bitMode), 4),
        write(ParId::createInstance, id(of(mc::ZknType::arith, ParId::arithMode))),
        write(of(mc::ZknType::arith, ParId::arithInput1), id(speed)),
        write(of(mc::ZknType::arith, ParId::arithInput2), id(of(mc::ZknType::var, ParId::var0I16))),
        write(of(mc::ZknType::arith, ParId::arithMode), 3),
        write(ParId::createInstance, id(of(mc::ZknType::mux, ParId::muxMode))),
        write(of(mc::ZknType::mux, ParId::muxSelectorInput), id(of(mc::ZknType::bit, ParId::bitResult1))),
        write(of(mc::ZknType::mux, ParId::muxMaxSelector), 3),
        write(of(mc::ZknType::mux, ParId::muxInput0), id(ParId::constantZero)),
        write(of(mc::ZknType::mux, ParId::muxInput1), id(speed)),
        write(of(mc::ZknType::mux, ParId::muxInput2), id(of(mc::ZknType::arith, ParId::arithResultF32))),
        write(of(mc::ZknType::mux, ParId::muxInput3), id(ParId::constantZero)),
        write(of(mc::ZknType::mux, ParId::muxMode), 1),
        write(ParId::createInstance, toNumber(generator)),
        write(generator, 0),
        write(instanceParId(ParId::mpgenSpeedSource, 7), id(of(mc::ZknType::mux, ParId::muxOutputF32))),
        write(instanceParId(ParId::mpgenMasterSource, 7), 0),
        write(instanceParId(ParId::mpgenMaxAccel, 7), 10000),
        write(instanceParId(ParId::mpgenMaxSpeed, 7), mc::AxisView::of(&slave).dynamicLimits().speed_pos),
        write(ParId::autAdditiveSlave, id(instanceParId(ParId::mpgenOutput, 7))),
        write(generator, 4)};
    const std::vector<Write> sent = drive.writes();
    ASSERT_GE(sent.size(), expected.size());
    // Only the start of the log is compared, as the block may send further lists after this one.
    EXPECT_THAT(std::vector(sent.begin(), sent.begin() + static_cast<std::ptrdiff_t>(expected.size())),
                ElementsAreArray(expected));
    EXPECT_EQ(machine.release(block), done);
    machine.runUntil([&block] { return outcomeOf(block) == idle; }, 1s);
}

// Only the generator serves a speed from a drive parameter, and nothing is written in the frame.
TEST_F(OffsetVelocity, FollowsASpeedParameterWithTheGeneratorAlone)
{
    // The parameter holds drive units a second and is used unscaled, so the travel is 50; Velocity
    // 10 would give 100 and is not used.
    drive.setValue(spareParameter, 50);
    auto& block = offset({.Velocity = 10, .VelocityParID = spareParameter});
    machine.trigger(block);
    machine.runUntil([&block] { return block.InVelocity; }, 1s);
    EXPECT_NEAR(travel(), 50, 2);
    const std::vector<Write> sent = drive.writes();
    // The first instance created is already the generator, so no variable or compare block comes
    // before it, and the generator is wired straight to the given parameter.
    EXPECT_EQ(sent.front(), write(ParId::createInstance, 0x8C07));
    EXPECT_THAT(sent, Contains(write(ParId{0x8C6F}, toNumber(spareParameter))));
    EXPECT_THAT(sent, testing::Not(Contains(testing::Field(&Write::parId, ParId::cyclicWriteParId))));
    block.Enable = false;
    machine.runUntil([&block] { return outcomeOf(block) == idle; }, 1s);
}

TEST_F(OffsetVelocity, LetsOneBlockAtATimeShiftTheOffset)
{
    auto& first = offset({.Velocity = 10});
    auto& second = offset({.Velocity = 10});
    machine.trigger(first);
    EXPECT_EQ(machine.trigger(second), Error::offsetShiftInUse);
    EXPECT_EQ(machine.release(second), idle);
    first.Enable = false;
    machine.runUntil([&first] { return outcomeOf(first) == idle; }, 1s);
    EXPECT_EQ(machine.trigger(second), busy);
    second.Enable = false;
    machine.runUntil([&second] { return outcomeOf(second) == idle; }, 1s);
}

// A change that the block finds while its list is under way shows once that list has been answered and the generator,
// which the list has started, has been stopped again.
TEST_F(OffsetVelocity, StopsTheGeneratorItHasStartedBeforeItShowsAnError)
{
    auto& block = offset({.Velocity = 10});
    EXPECT_EQ(machine.trigger(block), busy);
    block.VelocityParID = spareParameter;
    // The error must come after the stop: the list still starts the generator with 4, and the last
    // write has to be 0.
    EXPECT_EQ(machine.await(block), Error::inputChangedWhileEnabled);
    const std::vector<Write> sent = drive.writes();
    EXPECT_THAT(sent, Contains(write(ParId{0x8C07}, 4)));
    EXPECT_EQ(sent.back(), write(ParId{0x8C07}, 0));
    EXPECT_THAT(heldLocks(slave), IsEmpty());
    EXPECT_EQ(travel(), 0);
    EXPECT_EQ(machine.release(block), idle);
}

// The same for a change that the block finds while it sets up its reads or its write: the set-up is given up, with its
// locks, and the generator that the first list started is stopped before the error shows.
TEST_F(OffsetVelocity, StopsTheGeneratorWhenACheckFailsDuringTheSetUp)
{
    for (const u8 setUp : {u8{6}, u8{9}}) {
        SCOPED_TRACE(static_cast<int>(setUp));
        auto& block = offset({.Velocity = 10});
        block.Enable = true;
        ASSERT_TRUE(machine.runUntil([&block, setUp] { return block.step == setUp; }, 1s));
        // Drops the start of the generator from the log, so that one write of 0 is the whole
        // expectation.
        drive.clearLog();
        block.VelocityParID = spareParameter;
        EXPECT_EQ(machine.await(block), Error::inputChangedWhileEnabled);
        EXPECT_THAT(drive.writesOf(ParId{0x8C07}), ElementsAreArray(writes({{0x8C07, 0}})));
        EXPECT_THAT(heldLocks(slave), IsEmpty());
        EXPECT_EQ(travel(), 0);
        EXPECT_EQ(machine.release(block), idle);
    }
}

// After a restart of the drive the block's write slot of its last enabling may be another's. Until it has set its slot
// up anew, the block leaves the frame alone: here the limit of the torque, which the frame carries, stays what it is.
TEST_F(OffsetVelocity, WritesOnlyTheSlotThatItHasSetUpSinceEnableRose)
{
    // The limit is not enabled yet, so in the first round the offset block gets its write slot
    // without it. After the restart the limit is enabled first and may be given that same slot,
    // which makes a write through the old slot visible as a changed torque limit.
    auto& limit = machine.block(MC_LimitLoad, {.Axis = &slave, .Load = 1.5, .Direction = LoadDirection::both});
    auto& block = offset({.Velocity = 10});
    block.Enable = true;
    machine.runUntil([&block] { return block.InVelocity; }, 1s);
    block.Enable = false;
    machine.runUntil([&block] { return outcomeOf(block) == idle; }, 1s);

    drive.powerCycle();
    // Waits for init to fall before waiting for it to rise, or the second wait could end at once
    // on the state from before the restart.
    machine.runUntil([this] { return slave.network.init == 0; }, 1s);
    machine.runUntil([this] { return slave.network.init != 0; }, 120s);
    machine.power(slave).Enable = false;
    machine.runCycles(2);
    ASSERT_EQ(machine.reset(slave), done);
    machine.readyAxis("Slave");
    ASSERT_EQ(machine.execute(MC_GearIn, gear(1, 1)), done);
    limit.Enable = true;
    machine.runUntil([&limit] { return limit.Active; }, 1s);
    // The limit source holds the ParID of the variable that carries the limit, so the value is
    // read through it and compared with Load.
    const auto variable = drive.value(ParId::accelTorqueLimitPosSource).as<ParId>();
    ASSERT_EQ(drive.number(variable), 1.5);

    block.Enable = true;
    bool isLimitKept = true;
    // Looks after each cycle, because the limit's own block could overwrite a stray value again
    // and a check at the end would miss it. The result stays false once it has been false, and 500
    // cycles bound the wait.
    for (int cycle = 0; cycle < 500 && !block.InVelocity; ++cycle) {
        machine.runCycles(1);
        isLimitKept = isLimitKept && drive.number(variable) == 1.5;
    }
    EXPECT_TRUE(block.InVelocity);
    EXPECT_TRUE(isLimitKept);
    block.Enable = limit.Enable = false;
    machine.runUntil([&] { return outcomeOf(block) == idle && outcomeOf(limit) == idle; }, 1s);
}

} // namespace
} // namespace vrd7::host
