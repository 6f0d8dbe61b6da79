/*
 * Builds small networks of function block instances in the drive and checks what they give for
 * known inputs. A test creates an instance in a slot, links its inputs by writing the number of a
 * source parameter into them, sets its mode and reads the results back. Variables stand for the
 * signals around a network, so a test can set them and see what is written to them. `send` takes a
 * cycle for its write, whereas `drive.setValue` changes a value without one; tests that count
 * cycles depend on that difference.
 */
#include "tests/host/drive/bench.h"

namespace vrd7::host {
namespace {

enum MpgenMode : u8 { off = 0, inTime = 1, overDistance = 3, atSpeed = 4, inZone = 5 };
constexpr f64 idle = 0;
constexpr f64 reached = 1;
constexpr f64 running = 2;
constexpr f64 atTargetSpeed = 3;

class DriveFunctionBlocks : public DriveBench {
protected:
    DriveFunctionBlocks() { boot(); }

    // Creates the instance in `slot` of the type that `parameter` belongs to, and returns that parameter of it.
    ParId create(ParId parameter, u8 slot = 1)
    {
        const ParId own = instanceParId(parameter, slot);
        // ASSERT_EQ cannot be used in a function that returns a value, so a refused creation is
        // recorded and the test runs on.
        EXPECT_EQ(send(ParId::createInstance, toNumber(own)), 0);
        return own;
    }
    // Reaches a parameter of an instance that exists already: after create(var0I32, 2), var0F32 of
    // slot 2 needs no creation of its own. Slots are counted for each type, so a CMP and an ARITH
    // can both have slot 0.
    ParId of(ParId parameter, u8 slot = 1) { return instanceParId(parameter, slot); }

    f64 output() { return drive.number(of(ParId::mpgenOutput)); }
    f64 status() { return drive.number(of(ParId::mpgenStatus)); }

    // Returns 0 if the status is there already and gives up after `most` cycles, so a result equal
    // to `most` does not prove that the status came.
    int cyclesUntil(f64 wanted, int most = 5000)
    {
        int cycles = 0;
        for (; status() != wanted && cycles < most; ++cycles)
            run();
        return cycles;
    }

    void masterAt(i32 position)
    {
        drive.virtualAxis().definePosition(position);
        run();
    }
};

TEST_F(DriveFunctionBlocks, AGeneratorRunsToItsTargetAndKeepsItsOutputWhenSwitchedOff)
{
    create(ParId::mpgenMode);
    send(of(ParId::mpgenMaxSpeed), 1000);
    send(of(ParId::mpgenMaxAccel), 10000);
    EXPECT_EQ(status(), idle);
    // With the generator still off, this puts the output at 0, from where the profile to 200
    // starts.
    send(of(ParId::mpgenTarget), 0);
    send(of(ParId::mpgenMode), inTime);
    send(of(ParId::mpgenTarget), 200);
    run();
    EXPECT_EQ(status(), running);
    // 100 ms to full speed, 100 ms at it and 100 ms to rest.
    EXPECT_NEAR(cyclesUntil(reached), 300, 2);
    EXPECT_EQ(output(), 200);

    // Switched off, the generator makes no profile: the output takes 500 and then 0 straight from
    // the target.
    send(of(ParId::mpgenMode), off);
    send(of(ParId::mpgenTarget), 500);
    run(10);
    EXPECT_EQ(status(), idle);
    EXPECT_EQ(output(), 500);
    send(of(ParId::mpgenTarget), 0);
    EXPECT_EQ(output(), 0);
}

TEST_F(DriveFunctionBlocks, AGeneratorTakesItsTargetOrSpeedFromTheParameterNamed)
{
    const ParId target = create(ParId::var0I32, 2);
    const ParId speed = of(ParId::var0F32, 2);
    create(ParId::mpgenMode);
    send(of(ParId::mpgenTargetSource), toNumber(target));
    send(of(ParId::mpgenSpeedSource), toNumber(speed));
    send(of(ParId::mpgenMaxSpeed), 1e6);
    send(of(ParId::mpgenMaxAccel), 1e6);
    send(target, -30);
    send(of(ParId::mpgenMode), inTime);
    cyclesUntil(reached);
    EXPECT_EQ(output(), -30);

    // At 2000 units a second after 2 ms of ramp, and at rest where the speed fell to 0.
    send(speed, 2000);
    send(of(ParId::mpgenMode), atSpeed);
    EXPECT_LE(cyclesUntil(atTargetSpeed), 3);
    const f64 before = output();
    run(10);
    // 10 cycles of 1 ms at 2000 units/s are 20 units.
    EXPECT_NEAR(output() - before, 20, 1);
    send(speed, 0);
    EXPECT_LE(cyclesUntil(reached), 3);
    const f64 rested = output();
    run(10);
    EXPECT_EQ(output(), rested);
}

TEST_F(DriveFunctionBlocks, AGeneratorRunsOverAMasterDistanceOrOnlyWithinAZone)
{
    create(ParId::mpgenMode);
    send(of(ParId::mpgenMasterSource), toNumber(ParId::positionVirtual));
    send(of(ParId::mpgenMasterDistance), 1000);
    send(of(ParId::mpgenMode), overDistance);
    masterAt(0);
    send(of(ParId::mpgenTarget), 300);
    run(50);
    EXPECT_EQ(output(), 0);
    // Half of the master distance of 1000 gives half of 300, and travelling backwards counts the
    // same. At -1200 the distance is used up and the output stays at the target.
    masterAt(-500);
    EXPECT_EQ(output(), 150);
    EXPECT_EQ(status(), running);
    masterAt(-1200);
    EXPECT_EQ(output(), 300);
    EXPECT_EQ(status(), reached);

    // A zone from 300 over the end of an interval of 360 to 460 - 360.
    send(of(ParId::mpgenMode), off);
    send(of(ParId::mpgenZoneStart), 300);
    send(of(ParId::mpgenZoneEnd), 460);
    send(of(ParId::mpgenZoneInterval), 360);
    send(of(ParId::mpgenMaxSpeed), 1000);
    send(of(ParId::mpgenTarget), 0);
    // 920 is 200 within the interval of 360, outside the zone; 770 below is 50, in the part after
    // the wrap, and 1050 is 330, in the part before it.
    masterAt(720 + 200);
    send(of(ParId::mpgenMode), inZone);
    send(of(ParId::mpgenTarget), 50);
    run(20);
    EXPECT_EQ(output(), 0);
    EXPECT_EQ(status(), running);
    masterAt(720 + 50);
    run(20);
    // masterAt runs one cycle itself, so 21 cycles of 1 ms at 1000 units/s give 21 units.
    EXPECT_NEAR(output(), 21, 1);
    masterAt(720 + 330);
    EXPECT_EQ(cyclesUntil(reached, 100) < 100, true);
    EXPECT_EQ(output(), 50);
}

// Two comparators on the triggers choose, through BIT and MUX, between no speed, the speed and the speed turned round.
TEST_F(DriveFunctionBlocks, ATriggerNetworkChoosesASpeed)
{
    const ParId speed = create(ParId::var0F32, 0);
    const ParId minusOne = of(ParId::var0I16, 0);
    const ParId trigger1 = create(ParId::var0I32, 3);
    const ParId trigger2 = of(ParId::var1I32, 3);
    send(speed, 7.5);
    send(minusOne, -1);
    const ParId triggers[] = {trigger1, trigger2};
    const ParId bitInputs[] = {ParId::bitInput1, ParId::bitInput2};
    const ParId bitShifts[] = {ParId::bitOperandB1, ParId::bitOperandB2};
    const ParId bitMasks[] = {ParId::bitOperandA1, ParId::bitOperandA2};
    create(ParId::bitMode, 4);
    // Comparator k delivers bit k of the selector: BIT masks its result with 1 and shifts it by k.
    // Triggers of 1 and 0 give 1, 0 and 1 give 2, and 1 and 1 give 3.
    for (u8 k = 0; k < 2; ++k) {
        create(ParId::cmpMode, k);
        send(of(ParId::cmpInput, k), toNumber(triggers[k]));
        send(of(ParId::cmpMode, k), 5);
        send(of(bitMasks[k], 4), 1);
        send(of(bitShifts[k], 4), k);
        send(of(bitInputs[k], 4), toNumber(of(ParId::cmpResult, k)));
    }
    send(of(ParId::bitMode, 4), 4);
    create(ParId::arithMode, 5);
    send(of(ParId::arithInput1, 5), toNumber(speed));
    send(of(ParId::arithInput2, 5), toNumber(minusOne));
    // Mode 3 multiplies: 7.5 * -1 = -7.5.
    send(of(ParId::arithMode, 5), 3);
    create(ParId::muxMode, 6);
    send(of(ParId::muxSelectorInput, 6), toNumber(of(ParId::bitResult1, 4)));
    send(of(ParId::muxMaxSelector, 6), 3);
    const ParId muxInputs[] = {ParId::muxInput0, ParId::muxInput1, ParId::muxInput2, ParId::muxInput3};
    // Indexed by the selector, so both triggers together (3) choose 0 just as none (0) does.
    const ParId chosen[] = {ParId::constantZero, speed, of(ParId::arithResultF32, 5), ParId::constantZero};
    for (u8 k = 0; k < 4; ++k)
        send(of(muxInputs[k], 6), toNumber(chosen[k]));
    send(of(ParId::muxMode, 6), 1);

    struct Case {
        i32 first;
        i32 second;
        f64 speed;
    };
    for (const Case& c : {Case{0, 0, 0}, Case{1, 0, 7.5}, Case{0, 1, -7.5}, Case{1, 1, 0}, Case{-4, 0, 0}}) {
        send(trigger1, c.first);
        send(trigger2, c.second);
        EXPECT_EQ(drive.number(of(ParId::muxOutputF32, 6)), c.speed) << c.first << " " << c.second;
    }
}

// A LATCH takes its input at the events of its trigger that it accepts: an edge, or a pulse whose width fits, and,
// unless the mode says "no window", only within the window around the nearest window position. It counts the results
// and the events it does not accept.
TEST_F(DriveFunctionBlocks, ALatchCountsWhatItTakesAndWhatFallsOutsideItsWindowOrWidths)
{
    const ParId trigger = create(ParId::var0I32, 0);
    const ParId latched = of(ParId::var1I32, 0);
    const ParId mode = create(ParId::latchMode, 3);
    send(of(ParId::latchTriggerInput, 3), toNumber(trigger));
    send(of(ParId::latchInput, 3), toNumber(latched));
    const auto counts = [&] {
        return std::pair{drive.number(of(ParId::latchStatusCount, 3)), drive.number(of(ParId::latchErrorCount, 3))};
    };
    // A pulse of so many cycles of 1 ms at the value; the trigger ends at `rest`.
    const auto pulse = [&](i32 value, int cycles, bool rest = false) {
        send(latched, value);
        send(trigger, rest ? 0 : 1);
        // The send that changed the trigger has already taken one cycle of the pulse.
        run(cycles - 1);
        send(trigger, rest ? 1 : 0);
        run(2);
    };

    struct Case {
        const char* what;
        u8 type;
        i32 minWidth, maxWidth; // microseconds
        int cycles;
        bool low;
        std::pair<f64, f64> counted; // results, errors
    };
    // The widths of 3000 to 5000 are 3 to 5 cycles: 4 fits, 2 is too short and 7 too long. Type 4
    // has only a lower bound, so 9 cycles pass with a maxWidth of 0.
    const Case cases[] = {
        {"a rising edge", 0, 0, 0, 1, false, {1, 0}},
        {"a falling edge", 1, 0, 0, 1, false, {1, 0}},
        {"a high pulse that fits", 2, 3000, 5000, 4, false, {1, 0}},
        {"a high pulse too short", 2, 3000, 5000, 2, false, {0, 1}},
        {"a high pulse too long", 2, 3000, 5000, 7, false, {0, 1}},
        {"a low pulse that fits", 3, 3000, 5000, 4, true, {1, 0}},
        {"a high pulse long enough", 4, 3000, 0, 9, false, {1, 0}},
        {"a high pulse not long enough", 4, 3000, 0, 2, false, {0, 1}},
        {"a low pulse of either level", 5, 3000, 5000, 4, true, {1, 0}},
    };
    send(mode, 4); // no window
    for (const Case& given : cases) {
        SCOPED_TRACE(given.what);
        // Bringing the trigger to its rest level can itself count as a rising edge under type 0,
        // so the counters and the result are reset only afterwards.
        send(of(ParId::latchTriggerType, 3), 0);
        send(trigger, given.low ? 1 : 0);
        send(of(ParId::latchTriggerType, 3), given.type);
        send(of(ParId::latchMinWidth, 3), given.minWidth);
        send(of(ParId::latchMaxWidth, 3), given.maxWidth);
        send(of(ParId::latchStatusCount, 3), 0);
        send(of(ParId::latchErrorCount, 3), 0);
        send(of(ParId::latchResult, 3), -1);
        pulse(77, given.cycles, given.low);
        EXPECT_EQ(counts(), given.counted);
        EXPECT_EQ(drive.number(of(ParId::latchResult, 3)), given.counted.first == 1 ? 77 : -1);
    }

    // Windows 100 apart around 30, from 5 before to 10 after.
    send(trigger, 0);
    send(of(ParId::latchTriggerType, 3), 0);
    send(of(ParId::latchWindowPosition, 3), 30);
    send(of(ParId::latchInterval, 3), 100);
    send(of(ParId::latchWindow1, 3), 5);
    send(of(ParId::latchWindow2, 3), 10);
    send(mode, 0);
    send(of(ParId::latchStatusCount, 3), 255);
    send(of(ParId::latchErrorCount, 3), 0);
    // The window positions are -70, 30, 130 and so on. 125 lies 5 before 130 and is taken, 124
    // lies 6 before it and is an error; -60 lies 10 after -70 and is taken, 41 lies 11 after 30
    // and is not. The largest i32 ends in 47, which is 17 after its position. The difference is
    // the window position less the value, and it changes only when a value is taken.
    for (const auto& [value, counted, difference] : {std::tuple{125, std::pair{0.0, 0.0}, 5},
                                                     {124, std::pair{0.0, 1.0}, 5},
                                                     {-60, std::pair{1.0, 1.0}, -10},
                                                     {41, std::pair{1.0, 2.0}, -10},
                                                     {0x7FFFFFFF, std::pair{1.0, 3.0}, -10}}) {
        SCOPED_TRACE(value);
        pulse(value, 1);
        EXPECT_EQ(counts(), counted); // the status counter wraps from 255 to 0
        EXPECT_EQ(drive.number(of(ParId::latchDifference, 3)), difference);
    }
    EXPECT_EQ(drive.number(of(ParId::latchResult, 3)), -60);
}

TEST_F(DriveFunctionBlocks, ComparatorsAndArithmeticWorkInEachOfTheirModes)
{
    const ParId first = create(ParId::var0F32, 0);
    const ParId second = of(ParId::var1F32, 0);
    create(ParId::arithMode, 1);
    send(of(ParId::arithInput1, 1), toNumber(first));
    send(of(ParId::arithInput2, 1), toNumber(second));
    send(of(ParId::arithFactor1, 1), 2.0);
    send(of(ParId::arithFactor2, 1), -0.5);
    create(ParId::cmpMode, 2);
    send(of(ParId::cmpInput, 2), toNumber(first));
    send(of(ParId::cmpThreshold, 2), 3.0);

    struct Case {
        u16 arithMode;
        u16 cmpMode;
        f32 first;
        f32 second;
        f64 arithmetic;
        f64 compared;
    };
    // With the factors 2 and -0.5, arithmetic mode 4 gives 2 * 3.5 - 0.5 * 5 = 4.5, while modes 1,
    // 2 and 3 add, subtract and multiply without them. Against the threshold 3, comparator mode 4
    // gives 0 at 3 and 1 at 3.5, and mode 6 gives 1 at 3 and 0 at 2.5. Mode 7 gives 0 in both
    // blocks.
    for (const Case& c :
         {Case{2, 4, 3, 5, -2, 0}, Case{2, 6, 3, 5, -2, 1}, Case{4, 4, 3.5F, 5, 4.5, 1}, Case{4, 6, 2.5F, 1, 4.5, 0},
          Case{3, 5, 3, 2, 6, 0}, Case{1, 6, 2.5F, -4, -1.5, 0}, Case{7, 7, 9, 1, 0, 0}}) {
        send(of(ParId::arithMode, 1), c.arithMode);
        send(of(ParId::cmpMode, 2), c.cmpMode);
        send(first, c.first);
        send(second, c.second);
        EXPECT_EQ(drive.number(of(ParId::arithResultF32, 1)), c.arithmetic) << c.arithMode;
        // The integer result rounds halves away from zero: 4.5 becomes 5 and -1.5 becomes -2.
        EXPECT_EQ(drive.number(of(ParId::arithResultI32, 1)), std::round(c.arithmetic)) << c.arithMode;
        EXPECT_EQ(drive.number(of(ParId::cmpResult, 2)), c.compared) << c.cmpMode << " " << c.first;
    }
}

// The exit of a cam coupling: once requested, the master's position within the cam, less the lead-in distance while
// the automat compensates, reaching the exit position sets a signal once and drops the request. The automat's values
// stand in variables here.
TEST_F(DriveFunctionBlocks, ALogicAndTwoEventWritersTurnARequestIntoOneSignal)
{
    const ParId master = create(ParId::var0I32, 0);
    const ParId camOffset = of(ParId::var1I32, 0);
    const ParId camType = create(ParId::var0I32, 1);
    const ParId stateIndex = of(ParId::var1I32, 1);
    const ParId request = create(ParId::var0I32, 2);
    const ParId signalNumber = of(ParId::var0U8, 2);
    const ParId setSignal = create(ParId::var0U8, 3);
    send(signalNumber, 4);

    create(ParId::arithMode, 0);
    send(of(ParId::arithInput1, 0), toNumber(master));
    send(of(ParId::arithInput2, 0), toNumber(camOffset));
    send(of(ParId::arithMode, 0), 2);
    create(ParId::arithMode, 1);
    send(of(ParId::arithInput1, 1), toNumber(of(ParId::arithResultI32, 0)));
    send(of(ParId::arithFactor1, 1), 1.0);
    send(of(ParId::arithInput2, 1), toNumber(camType));
    send(of(ParId::arithFactor2, 1), -50.0);
    // The first ARITH gives the position within the cam, 1340 - 1000 = 340; this one takes 50 off
    // while camType is 1, which leaves 290.
    send(of(ParId::arithMode, 1), 4);
    create(ParId::cmpMode, 0);
    send(of(ParId::cmpInput, 0), toNumber(of(ParId::arithResultF32, 1)));
    send(of(ParId::cmpThreshold, 0), 300.0);
    send(of(ParId::cmpMode, 0), 6);
    create(ParId::muxMode, 0);
    // States 1 and 2 give 1. State 0 selects input 0, which is left unlinked, and keeps the gate
    // shut.
    send(of(ParId::muxSelectorInput, 0), toNumber(stateIndex));
    send(of(ParId::muxMaxSelector, 0), 2);
    send(of(ParId::muxInput1, 0), toNumber(ParId::constantOne));
    send(of(ParId::muxInput2, 0), toNumber(ParId::constantOne));
    send(of(ParId::muxMode, 0), 1);
    create(ParId::logicMode, 0);
    const ParId logicSources[] = {of(ParId::cmpResult, 0), of(ParId::muxOutputI32, 0), request, ParId::constantOne};
    const ParId logicInputs[] = {ParId::logicInput1, ParId::logicInput2, ParId::logicInput3, ParId::logicInput4};
    for (u8 k = 0; k < 4; ++k)
        send(of(logicInputs[k], 0), toNumber(logicSources[k]));
    // The mode is a truth table whose bit 15 stands for all four inputs set, so the exit position,
    // the state and the request are needed together. The fourth input is tied to 1 and so never
    // blocks.
    send(of(ParId::logicMode, 0), 0x8000);
    // Both writers act on the same event. The second one clears the request, which is itself an
    // input of LOGIC, so the event ends itself and cannot come back before a new request.
    const ParId writes[][2] = {{signalNumber, setSignal}, {ParId::constantZero, request}};
    for (u8 k = 0; k < 2; ++k) {
        create(ParId::evwrMode, k);
        send(of(ParId::evwrEventInput, k), toNumber(of(ParId::logicResult, 0)));
        send(of(ParId::evwrInput, k), toNumber(writes[k][0]));
        send(of(ParId::evwrOutput, k), toNumber(writes[k][1]));
    }
    const ParId logic = of(ParId::logicResult, 0);

    send(camOffset, 1000);
    send(stateIndex, 1);
    send(camType, 1);
    send(master, 1340);
    run(3);
    EXPECT_EQ(drive.number(logic), 0) << "no request yet";
    send(request, 1);
    EXPECT_EQ(drive.number(logic), 0) << "340 into the cam, less 50 of lead-in";
    send(stateIndex, 0);
    send(camType, 0);
    EXPECT_EQ(drive.number(logic), 0) << "waiting";
    // Each write takes a cycle: the state comes last.
    send(master, 1349);
    // 1349 - 1000 - 50 = 299 stays one short of the threshold; with camType still 0 it would be
    // 349, and an active state would let it through.
    send(camType, 1);
    send(stateIndex, 1);
    run(3);
    EXPECT_EQ(drive.number(setSignal), 0);
    send(master, 1350);
    EXPECT_EQ(drive.number(logic), 1);
    run();
    EXPECT_EQ(drive.number(setSignal), 4);
    EXPECT_EQ(drive.number(request), 0);
    EXPECT_EQ(drive.number(logic), 0);

    // Only a new request writes again: in the main cam, where nothing is taken off.
    send(setSignal, 0);
    // With camType 0 nothing is taken off, so 1299 gives 299 and 1300 is the first position to
    // reach 300.
    send(stateIndex, 2);
    send(camType, 0);
    send(master, 1299);
    run(3);
    EXPECT_EQ(drive.number(setSignal), 0);
    send(request, 1);
    run(3);
    EXPECT_EQ(drive.number(setSignal), 0);
    send(master, 1300);
    run();
    EXPECT_EQ(drive.number(setSignal), 4);
    EXPECT_EQ(drive.number(request), 0);
}

// A COUNT that compares a value with its DELAY has one event a change of the value, and the event writers that it
// drives write, in the order in which they were created, once each.
TEST_F(DriveFunctionBlocks, ADelayAndACountGiveOneEventAChange)
{
    const ParId value = create(ParId::var0I32, 0);
    const ParId first = of(ParId::var1I32, 0);
    const ParId second = of(ParId::var2I32, 0);
    create(ParId::countMode, 0);
    send(of(ParId::countEventInput2, 0), toNumber(value));
    // In mode 5 the event stands while the value and its delayed copy differ.
    send(of(ParId::countMode, 0), 5);
    create(ParId::delayInput, 0);
    send(of(ParId::countEventInput1, 0), toNumber(of(ParId::delayResult, 0)));
    send(of(ParId::delayTime, 0), 0.0);
    send(of(ParId::delayInput, 0), toNumber(value));
    // The second writer doubles what the first has written.
    create(ParId::arithMode, 0);
    send(of(ParId::arithInput1, 0), toNumber(first));
    send(of(ParId::arithInput2, 0), toNumber(first));
    send(of(ParId::arithMode, 0), 1);
    // Writer 1 reads the ARITH that doubles `first`, so it has to write after writer 0: 700, then
    // 1400. Created the other way round, it would write the double of the old value.
    const ParId writes[][2] = {{value, first}, {of(ParId::arithResultI32, 0), second}};
    for (u8 k = 0; k < 2; ++k) {
        create(ParId::evwrMode, k);
        send(of(ParId::evwrEventInput, k), toNumber(of(ParId::countEventStatus, 0)));
        send(of(ParId::evwrInput, k), toNumber(writes[k][0]));
        send(of(ParId::evwrOutput, k), toNumber(writes[k][1]));
        send(of(ParId::evwrMode, k), 2);
    }
    run(3);
    const ParId event = of(ParId::countEventStatus, 0);
    EXPECT_EQ(drive.number(event), 0);

    // The rises of the event, and the cycles in which it is raised.
    const auto watch = [&](int cycles) {
        std::pair<int, int> seen{0, 0};
        // `before` starts as false because the send ahead of this takes a cycle and the event may
        // be up already; it then still counts as a rise. The event is looked at before each cycle
        // runs.
        for (bool before = false; cycles > 0; --cycles, run()) {
            const bool raised = drive.number(event) != 0;
            seen.first += raised && !before ? 1 : 0;
            seen.second += raised ? 1 : 0;
            before = raised;
        }
        return seen;
    };
    send(value, 700);
    const auto [rises, raised] = watch(5);
    EXPECT_EQ(rises, 1);
    EXPECT_EQ(drive.number(of(ParId::delayResult, 0)), 700);
    EXPECT_EQ(drive.number(first), 700);
    EXPECT_EQ(drive.number(second), 1400);

    // No event while the value stays, and a longer delay holds it longer.
    send(first, 0);
    run(5);
    EXPECT_EQ(drive.number(first), 0);
    // With 4.5 ms instead of 0 the delayed copy lags by more cycles, so the event is raised for
    // longer but still rises once.
    send(of(ParId::delayTime, 0), 0.0045);
    run(5);
    send(value, -20);
    const auto [laterRises, longer] = watch(10);
    EXPECT_EQ(laterRises, 1);
    EXPECT_GT(longer, raised);
    EXPECT_EQ(drive.number(first), -20);
}

// The derivative part of a PID measures the speed of a position, across its wrap, and only while enabled.
TEST_F(DriveFunctionBlocks, APidsDerivativePartGivesTheSpeedOfItsInput)
{
    const ParId position = create(ParId::var0I32, 0);
    const ParId enable = of(ParId::var1I32, 0);
    create(ParId::pidInput, 2);
    send(of(ParId::pidInput, 2), toNumber(position));
    send(of(ParId::pidGain, 2), 1.0);
    // With gain and derivative time at 1 and no delay, the result is the plain speed: 5 units in a
    // cycle of 1 ms are 5000 a second.
    send(of(ParId::pidDerivativeTime, 2), 1.0);
    send(of(ParId::pidDelayTime, 2), 0.0);
    send(of(ParId::pidEnableInput, 2), toNumber(enable));
    const ParId speed = of(ParId::pidDerivativeResult, 2);
    const auto advanceBy = [&](i32 step, int cycles) {
        for (int k = 0; k < cycles; ++k) {
            // Unsigned arithmetic wraps at the end of the range, where adding as i32 would
            // overflow, which C++ leaves undefined. setValue followed by run makes exactly one
            // step a cycle.
            const auto now = static_cast<u32>(static_cast<i32>(drive.number(position)));
            drive.setValue(position, Value::of(static_cast<i32>(now + static_cast<u32>(step))));
            run();
        }
    };
    advanceBy(5, 3);
    EXPECT_EQ(drive.number(speed), 0) << "not enabled";
    send(enable, 1);
    advanceBy(5, 3);
    EXPECT_NEAR(drive.number(speed), 5000, 1e-3);
    drive.setValue(position, Value::of(i32{INT32_MAX - 2}));
    // Lets the jump to the new position pass, so that it does not show up as speed below.
    run(2);
    advanceBy(-4, 2);
    EXPECT_NEAR(drive.number(speed), -4000, 1e-3);
    // From INT32_MAX - 10 the first step reaches INT32_MAX - 2 and the second wraps to INT32_MIN +
    // 5.
    advanceBy(8, 2);
    EXPECT_NEAR(drive.number(speed), 8000, 1e-3) << "over the wrap";

    // With a delay constant the result creeps up to the speed; and a doubled gain doubles it.
    send(of(ParId::pidDelayTime, 2), 0.01);
    send(of(ParId::pidGain, 2), 2.0);
    advanceBy(8, 1);
    EXPECT_GT(drive.number(speed), 0);
    EXPECT_LT(drive.number(speed), 8000);
    // 200 cycles are 20 times the delay constant of 10 ms, enough to come within 1 of 2 * 8000.
    advanceBy(8, 200);
    EXPECT_NEAR(drive.number(speed), 16000, 1);
    send(enable, 0);
    EXPECT_EQ(drive.number(speed), 0);
}

// 1 s of master travel at 1000 units a second; the slave enters and leaves at rest and runs at 1000 at most.
TEST_F(DriveFunctionBlocks, ACurveComputesACompensationAndThenGivesItsResultOrRefuses)
{
    constexpr f64 done = 0;
    constexpr f64 computing = 1;
    create(ParId::curveMode);
    for (const auto& [parameter, value] :
         std::initializer_list<std::pair<ParId, f64>>{{ParId::curveCompMaxMasterSpeed, 1000},
                                                      {ParId::curveCompMaxSpeed, 1000},
                                                      {ParId::curveCompMaxAccel1, 2000},
                                                      {ParId::curveCompMaxAccel2, 5000}})
        send(of(parameter), value);

    // An empty result means a refusal, which shows as status 2 and a curveCompResult of 0.
    struct Case {
        u16 command;
        i32 masterDistance;
        i32 slaveDistance;
        std::optional<f64> result;
    };
    // Command 3 gives the longest slave distance: in 1 s the slave speeds up for 0.5 s at 2000 and
    // brakes for 0.5 s, 250 + 250 = 500; over 400 of master travel, 0.2 s each way give 40 + 40 =
    // 80. Command 2 gives the shortest master travel for a slave distance of 500, which is 1000,
    // so command 1 refuses 800.
    for (const Case& c : {Case{3, 1000, 0, 500}, Case{4, 1000, 0, 0}, Case{2, 0, 500, 1000}, Case{1, 2000, 500, 1000},
                          Case{1, 800, 500, std::nullopt}, Case{3, 400, 0, 80}}) {
        send(of(ParId::curveCompMasterDistance), c.masterDistance);
        send(of(ParId::curveCompSlaveDistance), c.slaveDistance);
        // Written last, because it starts the computation with the distances as they stand.
        send(of(ParId::curveCompCommand), c.command);
        EXPECT_EQ(drive.number(of(ParId::curveCompStatus)), computing);
        run(5);
        EXPECT_EQ(drive.number(of(ParId::curveCompStatus)), c.result ? done : 2) << c.command;
        EXPECT_EQ(drive.number(of(ParId::curveCompResult)), c.result.value_or(0)) << c.command;
    }

    // The slave cannot leave at twice the master's speed when it may run only as fast as the master.
    send(of(ParId::curveCompExitGradient), 2 * 65536);
    // 65536 is a gradient of 1, so the exit asks for 2000 units/s where curveCompMaxSpeed allows
    // 1000.
    send(of(ParId::curveCompCommand), 3);
    run(5);
    EXPECT_EQ(drive.number(of(ParId::curveCompStatus)), 2);
}

TEST_F(DriveFunctionBlocks, TheTorqueLimiterTakesItsLimitsFromItsModeAndShowsTheOneReached)
{
    const ParId variable = create(ParId::var0F32);
    EXPECT_EQ(read(ParId::accelTorqueLimitPosSource).as<ParId>(), ParId::maxAccelTorquePos);
    send(ParId::maxAccelTorquePos, 4);
    send(ParId::maxAccelTorqueNeg, 6);
    drive.setValue(ParId::actualTorque, 5);
    EXPECT_EQ(read(ParId::torqueLimiterStatus).as<u16>(), 0) << "off";
    send(ParId::torqueLimiterMode, 1);
    // 5 is over the positive limit of 4, which sets bit 0; the -5 below stays within the negative
    // limit of 6.
    EXPECT_EQ(read(ParId::torqueLimiterStatus).as<u16>(), 0b0001);
    drive.setValue(ParId::actualTorque, -5);
    EXPECT_EQ(read(ParId::torqueLimiterStatus).as<u16>(), 0);

    // Linked, the negative input follows the variable.
    send(ParId::accelTorqueLimitNegSource, raw(variable));
    // Mode 2 reads the limits through their sources. The torque of -5 reaches the limit in the
    // variable before that is written, which sets bit 1; with 5.5 in it the limit is out of reach
    // again.
    send(ParId::torqueLimiterMode, 2);
    EXPECT_EQ(read(ParId::torqueLimiterStatus).as<u16>(), 0b0010);
    send(variable, 5.5);
    EXPECT_EQ(read(ParId::torqueLimiterStatus).as<u16>(), 0);
}

} // namespace
} // namespace vrd7::host
