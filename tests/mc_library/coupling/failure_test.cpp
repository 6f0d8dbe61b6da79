// What happens to each of the couplings when something goes wrong.
#include "tests/mc_library/coupling/fixture.h"

namespace vrd7::host {
namespace {

// An instance whose slave follows at the master's speed, once the master has come a few hundred units.
MC_GearIn_typ& make(Rig& rig, std::type_identity<MC_GearIn_typ>)
{
    return rig.machine.block(MC_GearIn, rig.gear(1, 1));
}

MC_GearInPos_typ& make(Rig& rig, std::type_identity<MC_GearInPos_typ>)
{
    const f32 syncPosition = static_cast<f32>(rig.master.monitor.position) / 10 + 900;
    return rig.machine.block(MC_GearInPos, {&rig.master, &rig.slave, 1, 1, syncPosition, 50, {}, 100, 9000, 90000});
}

// A single pass, but a long one.
MC_CamIn_typ& make(Rig& rig, std::type_identity<MC_CamIn_typ>)
{
    return rig.machine.block(MC_CamIn, {&rig.master, &rig.slave, 0, 0, 1e7, 1e7, CamStartMode::direct, linearCamOnce});
}

template <typename Instance>
struct AnyCoupling : CouplingTest {
    AnyCoupling() { runMasterAt(1000); }

    Instance& fresh() { return make(*this, std::type_identity<Instance>{}); }

    Instance& coupled()
    {
        Instance& block = fresh();
        EXPECT_EQ(machine.execute(block), done);
        machine.runCycles(20);
        EXPECT_NEAR(slaveModel.speed(), 10000, 400);
        drive.clearLog();
        return block;
    }

    void expectStoppedWith(const Instance& block, Error error)
    {
        EXPECT_EQ(awaitError(block), error);
        EXPECT_FALSE(slaveModel.isMoving());
        EXPECT_EQ(stateOf(slave), AxisState::standstill);
    }
};

using Couplings = testing::Types<MC_GearIn_typ, MC_GearInPos_typ, MC_CamIn_typ>;
TYPED_TEST_SUITE(AnyCoupling, Couplings);

TYPED_TEST(AnyCoupling, StopsTheSlaveBeforeItReportsALostMasterPosition)
{
    auto& block = this->coupled();
    this->masterModel.queueMessage(Error{1008}, 1);
    this->expectStoppedWith(block, Error::positionTransferAborted);
    const bool resetsSignals = !std::is_same_v<TypeParam, MC_GearInPos_typ>;
    EXPECT_EQ(this->drive.writes(), resetsSignals ? writes({{518, 15}, {1009, 1e6}}) : writes({{1009, 1e6}}));
    EXPECT_THAT(this->machine.takeErrors(this->slave), ElementsAre(Error::positionTransferAborted));
}

TYPED_TEST(AnyCoupling, StopsTheSlaveBeforeItReportsALostMasterDrive)
{
    auto& block = this->coupled();
    this->machine.drive(1).unplug();
    this->expectStoppedWith(block, Error::communicationLost);
    EXPECT_EQ(this->drive.writesOf(ParId::halt).size(), 1U);
}

TYPED_TEST(AnyCoupling, FinishesItsStopWhateverExecuteDoes)
{
    auto& block = this->coupled();
    block.MasterParID = ParId::actualPosition;
    this->machine.runCycles(1);
    EXPECT_EQ(this->machine.trigger(block), busy);
    this->expectStoppedWith(block, Error::masterParIdChanged);
    block.Execute = false;
}

TYPED_TEST(AnyCoupling, StopsWhatAListStartsThatWasUnderWayWhenAnInputChanged)
{
    auto& block = this->fresh();
    this->machine.trigger(block);
    this->machine.runUntil([this] { return !this->drive.writesOf(ParId::autReset).empty(); });
    block.Master = &this->machine.axis("Other");
    this->expectStoppedWith(block, Error::axisChanged);
    EXPECT_THAT(this->drive.writes(), Contains(write(ParId::autCommand, 260)));
}

TYPED_TEST(AnyCoupling, DoesNotHaltTheMoveThatHasTakenItsSlave)
{
    auto& move = this->machine.block(MC_MoveAdditive, moveBy(this->slave, 500));
    auto& block = this->coupled();
    this->machine.trigger(move);
    block.MasterParID = ParId::actualPosition;
    EXPECT_EQ(this->awaitError(block), Error::masterParIdChanged);
    EXPECT_EQ(this->machine.await(move), done);
    EXPECT_THAT(this->drive.writesOf(ParId::halt), IsEmpty());
}

// A new edge while a move is on its way to the slave: that move ends the coupling in the drive, so the block must start
// it anew rather than change it.
template <typename Instance>
using ChangeableCoupling = AnyCoupling<Instance>;
using ChangeableCouplings = testing::Types<MC_GearIn_typ, MC_CamIn_typ>;
TYPED_TEST_SUITE(ChangeableCoupling, ChangeableCouplings);

TYPED_TEST(ChangeableCoupling, StartsAgainBehindAMoveThatIsOnItsWayToTheSlave)
{
    auto& block = this->coupled();
    auto& move = this->machine.block(MC_MoveAdditive, moveBy(this->slave, 500));
    for (u32 cycles = 0; cycles < 8; ++cycles) {
        SCOPED_TRACE(cycles);
        this->machine.trigger(move);
        this->machine.runCycles(cycles);
        this->machine.release(block);
        ASSERT_EQ(this->machine.trigger(block), busy);
        ASSERT_EQ(this->machine.await(block, 2s), done);
        this->machine.runCycles(30);
        EXPECT_EQ(mc::plcopenState(stateOf(this->slave)), AxisState::synchronizedMotion);
        EXPECT_NEAR(this->slaveModel.speed(), 10000, 400);
        this->machine.release(move);
    }
}

// A move that the drive refused has claimed the slave since, so a new edge starts the coupling anew, and the head of
// its program ends the run that the block had. When the drive then refuses the start, the slave halts: once it stands,
// nothing couples it.
TYPED_TEST(ChangeableCoupling, WhoseNewStartTheDriveRefusesGivesTheSlaveBackWhenItStands)
{
    auto& block = this->coupled();
    this->drive.refuse(Requests{ParId::startPositive}.once());
    EXPECT_EQ(this->machine.execute(MC_MoveVelocity, moveAt(this->slave, 500)).kind, Outcome::failed);
    this->machine.release(block);
    this->drive.clearLog();
    this->drive.refuse(Requests{ParId::autCommand}.after(1).once());
    this->machine.trigger(block);
    EXPECT_EQ(this->awaitError(block), Error::invalidInput);
    EXPECT_EQ(this->drive.writesOf(ParId::autCommand), writes({{502, 261}, {502, 260}}));
    this->machine.runFor(300ms);
    EXPECT_FALSE(this->slaveModel.isMoving());
    EXPECT_EQ(stateOf(this->slave), AxisState::standstill);
    this->coupled();
}

// Whether the move that it was to take over had ended or not when the drive refused the list.
TYPED_TEST(AnyCoupling, AFailedStartLeavesTheSlaveInTheStateOfItsDrive)
{
    auto& move = this->machine.block(MC_MoveAdditive, moveBy(this->slave, 20));
    for (u32 cycles = 0; cycles < 40; cycles += 4) {
        SCOPED_TRACE(cycles);
        auto& block = this->fresh();
        this->machine.trigger(move);
        this->machine.runCycles(cycles);
        this->drive.refuse(Requests{ParId::autCommand}.once());
        this->machine.execute(block);
        ASSERT_TRUE(block.Error);
        this->machine.runFor(200ms);
        EXPECT_NE(outcomeOf(move), busy);
        EXPECT_FALSE(this->slaveModel.isMoving());
        EXPECT_EQ(stateOf(this->slave), AxisState::standstill);
        this->machine.release(move);
        this->machine.release(block);
    }
}

// The drive has started the coupling and its answer is lost: the slave that follows the master stops before the
// block shows that its list has failed.
TYPED_TEST(AnyCoupling, WhoseStartWentUnansweredStopsTheSlaveBeforeItFails)
{
    auto& block = this->fresh();
    this->drive.dropAnswer(Requests{ParId::autCommand}.once());
    this->machine.trigger(block);
    ASSERT_TRUE(this->machine.runUntil([&block] { return !block.Busy; }, 5s));
    EXPECT_EQ(block.ErrorID, Error::invalidInput);
    EXPECT_FALSE(this->slaveModel.isMoving());
    EXPECT_EQ(stateOf(this->slave), AxisState::standstill);
    this->machine.release(block);
}

TYPED_TEST(AnyCoupling, ReportsAHaltThatTheDriveRefuses)
{
    auto& block = this->coupled();
    this->drive.refuse(ParId::halt);
    block.MasterParID = ParId::actualPosition;
    EXPECT_EQ(this->awaitError(block), Error::listTransferFailed);
}

TYPED_TEST(AnyCoupling, ReportsAFaultOfTheSlave)
{
    auto& block = this->coupled();
    this->slaveModel.raiseFault();
    EXPECT_EQ(this->awaitError(block), Error::syncMoveNotPossible);
    EXPECT_EQ(stateOf(this->slave), AxisState::errorStop);
}

TYPED_TEST(AnyCoupling, IsAbortedByAStopAtAnyMomentOfItsStart)
{
    auto& stop = this->machine.block(MC_Stop, {.Axis = &this->slave});
    for (u32 cycles = 0; cycles < 90; cycles += 3) {
        SCOPED_TRACE(cycles);
        auto& block = this->fresh();
        this->machine.trigger(block);
        this->machine.runCycles(cycles);
        ASSERT_EQ(this->machine.execute(stop), done);
        this->machine.runCycles(80);
        ASSERT_EQ(outcomeOf(block), aborted);
        ASSERT_FALSE(this->slaveModel.isMoving());
        this->machine.release(stop);
        ASSERT_EQ(stateOf(this->slave), AxisState::standstill);
    }
    this->coupled();
}

TYPED_TEST(AnyCoupling, ReportsALostDriveAndCouplesAgainWhenItIsBack)
{
    auto& block = this->coupled();
    this->drive.powerCycle();
    EXPECT_EQ(this->awaitError(block), Error::communicationLost);
    this->machine.release(block);
    this->machine.release(this->machine.power(this->slave));
    ASSERT_TRUE(this->machine.runUntil([this] { return this->slave.network.init != 0; }));
    this->machine.takeErrors(this->slave);
    this->machine.runFor(500ms);
    this->machine.reset(this->slave);
    this->machine.readyAxis("Slave");
    this->coupled();
}

} // namespace
} // namespace vrd7::host
