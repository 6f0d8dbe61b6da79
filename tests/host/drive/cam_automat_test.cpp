#include "host/project/cam_module.h"
#include "tests/host/drive/bench.h"

namespace vrd7::host {
namespace {

constexpr u8 end = 255;
constexpr u8 atEnd = 12;
constexpr u16 line = 0xFFFF;
constexpr u16 compensationOnly = 0xFFFE;

enum EventType : u8 { startPosition = 10, endOfState = 12, leftBackwards = 13, started = 15, signal1 = 91, signal2 };

struct Event {
    EventType type;
    u8 next;
    u8 attribute = 0;
    i32 action = 0;
};

// The real axis follows the virtual one, which the test puts where it wants.
class DriveCamAutomat : public DriveBench {
protected:
    DriveCamAutomat()
    {
        boot();
        send(ParId::controllerCommand, 258);
        send(ParId::autMasterSource, toNumber(ParId::positionVirtual));
        // The master leaps, and the slave with it.
        for (const ParId limit : {ParId::maxSpeedPos, ParId::maxSpeedNeg})
            send(limit, 1e9);

        // Over 100 master units: 7 + x^2 / 50 up to 50, then straight on to 107.
        drive.setBlock(ParId::camData, camBytes({100, 100, {{50, {7, 0, 0.02F}}, {100, {57, 1}}}}), 3);
    }

    void program(u8 state, u16 cam, i32 masterFactor, i32 slaveFactor, const std::vector<Event>& events = {})
    {
        send(ParId::autStateIndex, state);
        send(ParId::autCamIndex, cam);
        send(ParId::autMasterFactor, masterFactor);
        send(ParId::autSlaveFactor, slaveFactor);
        for (u8 index = 0; const Event& event : events) {
            send(ParId::autEventIndex, index++);
            send(ParId::autEventType, event.type);
            send(ParId::autNextState, event.next);
            send(ParId::autEventAttribute, event.attribute);
            send(ParId::autEventAction, event.action);
        }
    }

    u16 startIn(u8 state)
    {
        send(ParId::autStartState, state);
        return send(ParId::autCommand, 260);
    }

    i32 slaveAt(i32 masterPosition)
    {
        drive.virtualAxis().definePosition(masterPosition);
        run();
        return drive.axis().position();
    }

    void runMaster(int cycles, i32 unitsPerCycle)
    {
        for (; cycles > 0; --cycles)
            slaveAt(drive.virtualAxis().position() + unitsPerCycle);
    }

    f64 state() { return drive.number(ParId::autActualState); }
    f64 status() { return drive.number(ParId::autStatus); }

    void haltFully()
    {
        send(ParId::halt, 1e6);
        for (int cycles = 0; shows(StatusBit::moving) && cycles < 1000; ++cycles)
            run();
    }
    f64 passStart() { return drive.number(ParId::autMasterCamOffset); }
};

TEST_F(DriveCamAutomat, StartsOnTheGridAndRepeatsAScaledCamBothWays)
{
    program(0, 0, 1, 1, {{startPosition, 1}});
    program(1, 3, 2, -3, {{signal1, end, atEnd}});
    send(ParId::autStartPosition, 100);
    send(ParId::autStartInterval, 1000);
    slaveAt(1500);
    EXPECT_EQ(state(), end);
    ASSERT_EQ(startIn(0), 0);

    EXPECT_EQ(slaveAt(2099), 0);
    EXPECT_EQ(state(), 0);
    EXPECT_TRUE(shows(StatusBit::moving));
    EXPECT_EQ(slaveAt(2100 + 2 * 20), -3 * 8);
    EXPECT_EQ(drive.number(ParId::autActualCamIndex), 3);
    EXPECT_EQ(slaveAt(2100 + 2 * 50070), -3 * 50070);
    EXPECT_EQ(passStart(), 2100 + 2 * 50000);
    EXPECT_EQ(slaveAt(2100 - 2 * 190), -3 * (-200 + 2));

    send(ParId::autSetSignal, 1);
    EXPECT_EQ(slaveAt(2100 - 2 * 101), -3 * -101);
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(slaveAt(5000), -3 * -100);
    EXPECT_EQ(state(), end);
    EXPECT_EQ(passStart(), 2100 - 2 * 100);
    EXPECT_FALSE(shows(StatusBit::moving));
}

// Unless the start waits for the first event source, the waiting state's start event comes with the first signal,
// which it takes; elsewhere the event does not come of a signal.
TEST_F(DriveCamAutomat, StartsFromTheWaitingStateOnTheFirstSignal)
{
    program(0, 0, 1, 1, {{started, 1}});
    program(1, line, 1, 1, {{started, 2}});
    program(2, line, 1, 1);
    slaveAt(500);
    ASSERT_EQ(startIn(0), 0);
    runMaster(5, 10);
    EXPECT_EQ(state(), 0);
    send(ParId::autSetSignal, 1);
    runMaster(2, 10);
    EXPECT_EQ(state(), 1);
    send(ParId::autSetSignal, 1);
    runMaster(5, 10);
    EXPECT_EQ(state(), 1);
}

TEST_F(DriveCamAutomat, StartsWithinACamAndReadsNewDataAtTheNextPassOverTheMastersWrap)
{
    program(1, 3, 1, 1, {{leftBackwards, 2}});
    program(2, line, 10, 50);
    send(ParId::autStartDistance, 30);
    slaveAt(INT32_MAX - 9);
    startIn(1);
    program(1, 3, 1, 2);
    EXPECT_EQ(slaveAt(INT32_MIN + 10), 50 - 18);
    EXPECT_EQ(slaveAt(INT32_MIN + 70), 100 - 18 + 2 * 2);
    EXPECT_EQ(slaveAt(INT32_MIN + 57), 100 - 18 - 3 * 5);
    EXPECT_EQ(state(), 2);
}

TEST_F(DriveCamAutomat, CompensatesOverExactDistancesAndEndsAtTheRatio)
{
    program(0, 0, 1, 1, {{endOfState, 1}});
    program(2, line, 1, 2);
    program(1, compensationOnly, 1, 2, {{endOfState, 2, atEnd}});
    send(ParId::autCompMode, 30);
    send(ParId::autCompMasterDistance, 1000);
    send(ParId::autCompSlaveDistance, 700);
    startIn(0);
    EXPECT_EQ(slaveAt(-50), 0);
    EXPECT_EQ(slaveAt(5), 0);
    EXPECT_EQ(slaveAt(995), 690);
    EXPECT_EQ(state(), 1);
    EXPECT_EQ(drive.number(ParId::autActualCamType), 1) << "compensating";
    EXPECT_EQ(slaveAt(1100), 900);
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(drive.number(ParId::autActualCamType), 0);
}

// A compensation over 500 master units into a line of 1000, entered 0, 400 or 1400 units into it.
TEST_F(DriveCamAutomat, ACompensationEntersItsCamAtTheEntryDistance)
{
    for (const auto& [entry, leavesAt] : {std::pair{0, 1500}, {400, 1100}, {1400, 1100}}) {
        program(1, line, 1000, 1000, {{endOfState, 2, atEnd}});
        send(ParId::autCompMode, 30);
        send(ParId::autCompMasterDistance, 500);
        send(ParId::autCompSlaveDistance, 500);
        send(ParId::autEntryDistance, entry);
        program(2, compensationOnly, 1, 0);
        slaveAt(0);
        ASSERT_EQ(startIn(1), 0);
        slaveAt(400);
        slaveAt(leavesAt - 10);
        EXPECT_EQ(state(), 1) << entry;
        slaveAt(leavesAt + 10);
        EXPECT_EQ(state(), 2) << entry;
        haltFully();
    }
}

TEST_F(DriveCamAutomat, RampsInTimeAndChangesItsRatioOnlyAtTheMarkedTransition)
{
    program(1, compensationOnly, 2, 1, {{endOfState, 2, atEnd}});
    send(ParId::autCompMode, 39);
    send(ParId::autCompMaxAccel1, 20000);
    program(2, line, 2, 1, {{signal1, 1, 0, 1}});
    startIn(1);
    runMaster(99, 4);
    EXPECT_EQ(state(), 1);
    runMaster(101, 4);
    EXPECT_EQ(state(), 2);
    EXPECT_NEAR(drive.axis().position(), 100 + 200, 1);

    for (const Write& change :
         {write(ParId::autParLock, 2), write(ParId::autSlaveFactor, 3), write(ParId::autStateIndex, 1),
          write(ParId::autSlaveFactor, 3), write(ParId::autParLock, 0)})
        drive.command(change);
    runMaster(20, 4);
    EXPECT_FLOAT_EQ(drive.axis().speed(), 2000);
    drive.command(write(ParId::autSetSignal, 1));
    runMaster(101, 4);
    EXPECT_NEAR(drive.axis().speed(), 4000, 1);
    runMaster(110, 4);
    EXPECT_FLOAT_EQ(drive.axis().speed(), 6000);
    EXPECT_EQ(state(), 2);
}

TEST_F(DriveCamAutomat, ResetsOnePartAtATime)
{
    program(1, 3, 5, 6, {{signal1, 2}, {signal2, 3}});
    program(2, 4, 7, 8);
    send(ParId::maxAccelPos, 1234);
    send(ParId::autReset, 1);
    send(ParId::maxAccelPos, 1);
    EXPECT_EQ(drive.number(ParId::autMasterFactor), 7);
    send(ParId::autStateIndex, 1);
    EXPECT_EQ(drive.number(ParId::autMasterFactor), 1);
    EXPECT_EQ(drive.number(ParId::autEventType), 0);
    EXPECT_EQ(drive.number(ParId::autCompMaxAccel2), 1234);
    send(ParId::autReset, 255);
    for (const ParId id : {ParId::autStateIndex, ParId::autEventIndex, ParId::autMasterSource})
        EXPECT_EQ(drive.number(id), 0) << toString(id);
    EXPECT_NE(send(ParId::autStateIndex, 15), 0);
}

TEST_F(DriveCamAutomat, EndsByItsCommandByAStopOrForWantOfACam)
{
    program(1, line, 100, 100, {{endOfState, 2}});
    program(2, 9, 1, 1);
    // A halt leaves it standing by in its state, the end command leaves it idle.
    for (const Write& stop : {write(ParId::autCommand, 261), write(ParId::halt, 1000)}) {
        startIn(1);
        EXPECT_EQ(state(), 1);
        EXPECT_EQ(send(stop), 0);
        EXPECT_EQ(state(), stop.parId == ParId::halt ? 1 : end);
    }
    EXPECT_EQ(send(ParId::autCommand, 261), 0);
    EXPECT_EQ(startIn(2), raw(driveError::invalidCamState));
    startIn(1);
    EXPECT_EQ(slaveAt(150), 100);
    EXPECT_THAT(drive.axis().messages(), ElementsAre(DriveMessage{driveError::invalidCamState, 2}));
    EXPECT_FALSE(drive.axis().isControllerOn());
}

TEST_F(DriveCamAutomat, KeepsTheSlaveToItsSpeedLimitAndFaultsWhenItCannotFollow)
{
    // At most 1000 units a cycle, for a slave that is to run twice as fast as its master.
    for (const ParId limit : {ParId::maxSpeedPos, ParId::maxSpeedNeg})
        send(limit, 1e6);
    program(1, line, 1, 2);
    const auto runMasterUntilFault = [this](int cycles, i32 unitsPerCycle) {
        for (; cycles > 0 && !shows(StatusBit::errorQueued); --cycles) {
            const i32 before = drive.axis().position();
            EXPECT_LE(slaveAt(drive.virtualAxis().position() + unitsPerCycle) - before, 1000);
            EXPECT_LE(drive.axis().speed(), 1e6F);
        }
        return cycles;
    };

    // It falls behind by 200 units a cycle.
    send(ParId::lagErrorStop, 1000);
    ASSERT_EQ(startIn(1), 0);
    EXPECT_EQ(runMasterUntilFault(5, 600), 0);
    EXPECT_EQ(drive.axis().position(), 5000);
    EXPECT_FLOAT_EQ(drive.axis().speed(), 1e6F);
    EXPECT_GT(runMasterUntilFault(100, 600), 0);
    EXPECT_EQ(drive.axis().position(), 5000 + 1000);
    EXPECT_EQ(state(), end);
    EXPECT_THAT(drive.axis().messages(), ElementsAre(DriveMessage{driveError::lagErrorStop}));
    for (int cycles = 0; shows(StatusBit::stoppingAfterFault) && cycles < 1000; ++cycles)
        run();
    EXPECT_FALSE(shows(StatusBit::moving) || shows(StatusBit::controllerOn) || shows(StatusBit::stoppingAfterFault));

    // Without a lag limit, a set speed 80,000 units a second too fast is still within the speed error limit.
    drive.axis().takeMessage();
    send(ParId::lagErrorStop, 0);
    send(ParId::speedErrorStop, 100000);
    send(ParId::controllerCommand, 258);
    ASSERT_EQ(startIn(1), 0);
    EXPECT_EQ(runMasterUntilFault(50, 540), 0);
    EXPECT_GT(runMasterUntilFault(50, 600), 0);
    EXPECT_THAT(drive.axis().messages(), ElementsAre(DriveMessage{driveError::speedErrorStop}));
    EXPECT_TRUE(shows(StatusBit::stoppingAfterFault));
}

TEST_F(DriveCamAutomat, StandsByWhenProgrammedOrHaltedAndRestartsInItsState)
{
    constexpr f64 idle = 0;
    constexpr f64 standby = 1;
    constexpr f64 active = 3;
    EXPECT_EQ(status(), idle);
    program(1, line, 1, 1, {{signal1, 2}});
    program(2, 3, 1, 1);
    EXPECT_EQ(status(), standby) << "programmed, not started";
    EXPECT_EQ(state(), end);
    send(ParId::autStartState, 1);
    EXPECT_EQ(send(ParId::autCommand, 273), 0);
    EXPECT_EQ(status(), active);
    EXPECT_EQ(drive.number(ParId::autActualCamType), 0);
    send(ParId::autSetSignal, 1);
    slaveAt(40);
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(drive.number(ParId::autActualCamType), 0) << "on its cam";

    haltFully();
    EXPECT_EQ(status(), standby);
    EXPECT_EQ(state(), 2);
    EXPECT_EQ(drive.number(ParId::autActualCamIndex), 3);
    EXPECT_EQ(drive.number(ParId::autActualCamType), 0);
    const i32 halted = drive.axis().position();

    // Again from the start of state 2, where master and slave now are.
    EXPECT_EQ(send(ParId::autCommand, 273), 0);
    EXPECT_EQ(status(), active);
    EXPECT_EQ(state(), 2);
    EXPECT_NEAR(slaveAt(drive.virtualAxis().position() + 20), halted + 8, 1);
    EXPECT_EQ(drive.number(ParId::autSetPosition), drive.axis().position());

    haltFully();
    EXPECT_EQ(send(ParId::autCommand, 261), 0);
    EXPECT_EQ(status(), idle);
    EXPECT_EQ(state(), end);
    EXPECT_EQ(drive.number(ParId::autActualCamType), 0);

    // Another movement ends the standby.
    startIn(1);
    haltFully();
    EXPECT_EQ(status(), standby);
    for (const ParId dynamics : {ParId::moveSpeedPos, ParId::moveAccelPos, ParId::moveDecelPos})
        send(dynamics, 1000);
    ASSERT_EQ(send(ParId::startRelative, 100), 0);
    EXPECT_EQ(status(), idle);
}

TEST_F(DriveCamAutomat, ABitInstancePacksStatusStateAndCamTypeIntoOneWord)
{
    const auto own = [](ParId id) { return instanceParId(id, 2); };
    send(ParId::createInstance, toNumber(own(ParId::bitMode)));
    const ParId sources[] = {ParId::autStatus, ParId::autActualState, ParId::autActualCamType};
    const ParId inputs[] = {ParId::bitInput1, ParId::bitInput2, ParId::bitInput3};
    const ParId masks[] = {ParId::bitOperandA1, ParId::bitOperandA2, ParId::bitOperandA3};
    const ParId shifts[] = {ParId::bitOperandB1, ParId::bitOperandB2, ParId::bitOperandB3};
    for (std::size_t at = 0; at < 3; ++at) {
        send(own(inputs[at]), toNumber(sources[at]));
        send(own(masks[at]), 0xFF);
        send(own(shifts[at]), 8.0 * static_cast<f64>(at));
    }
    send(own(ParId::bitMode), 4);
    EXPECT_EQ(drive.number(own(ParId::bitResult1)), 255 << 8);

    program(1, 3, 1, 1);
    startIn(1);
    EXPECT_EQ(drive.number(own(ParId::bitResult1)), 3 | 1 << 8);
    EXPECT_EQ(drive.number(own(ParId::bitResultU8)), 3);
}

TEST_F(DriveCamAutomat, AddsTheAdditiveMasterAndSlaveToWhatItSeesAndPutsOut)
{
    for (const ParId variable : {ParId::var0I32, ParId::var1I32})
        send(ParId::createInstance, toNumber(instanceParId(variable, 0)));
    const ParId toMaster = instanceParId(ParId::var0I32, 0);
    const ParId toSlave = instanceParId(ParId::var1I32, 0);
    send(ParId::autAdditiveMaster, toNumber(toMaster));
    send(ParId::autAdditiveSlave, toNumber(toSlave));
    program(1, line, 1, 2);
    slaveAt(1000);
    startIn(1);
    EXPECT_EQ(slaveAt(1100), 200);

    send(toMaster, 30);
    EXPECT_EQ(slaveAt(1100), 260);
    send(toSlave, -5);
    EXPECT_EQ(slaveAt(1200), 460 - 5);
    EXPECT_EQ(drive.number(ParId::autSlavePosition), 460);
    EXPECT_EQ(drive.number(ParId::autSetPosition), 455);
}

} // namespace
} // namespace vrd7::host
